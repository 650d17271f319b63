// The six preprocessor pages, driven through their real controls in the editor's expert tree.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/editor_host.h"

namespace {

using test::Cap;
using test::ComPtr;
using test::EditorHost;
using test::PutCap;

// Checks that edits in the preprocessor pages reach the profile and that the pages enable, hide
// and limit their controls as they should. A test takes a copy of a template, sets its fields with
// PutCap, loads it into the editor, shows a section, acts on its controls with window messages and
// compares the profile that Read returns. Fields are set before Load, and a section is shown
// before its controls are looked up. Switches are stored as -1 for on and 0 for off.
class PreprocessorPages : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each one starts with its own editor,
    // opened with the expert tree.
    void SetUp() override { host.Open(true); }

    // A copy of `name` with the automatic mode off, so that the pages can be edited.
    ComPtr<IProfile> Editable(const wchar_t* name) {
        ComPtr<IProfile> profile = test::TemplateNamed(name);
        // While this is on the pages disable their controls, and typing or clicking would test
        // nothing.
        PutCap(profile.Get(), PREPROC_AUTO, 0);
        return profile;
    }

    EditorHost host;
};

TEST_F(PreprocessorPages, ClampNonsenseInTheirNumberFields) {
    // Empty text gives the field's lower bound, 0 for a crop margin and 1 for an aspect number,
    // and too large a number gives the upper one, 1024 or 255. Sizes are rounded down to a step:
    // 300 - 300 % 16 = 288 and 232 - 232 % 16 = 224, while 232 is 29 * 8 and stays where the step
    // is 8.
    struct Case {
        const wchar_t* profile;
        const char* section;
        int edit;
        tagPREPROC_CAPS field;
        const char* typed;
        double stored;
    } cases[] = {
        {L"Portable", "Crop", IDC_CROP_TOP, PREPROC_CROP_UP, "2000", 1024},
        {L"Portable", "Crop", IDC_CROP_LEFT, PREPROC_CROP_LEFT, "", 0},
        {L"Portable", "Crop", IDC_CROP_RIGHT, PREPROC_CROP_RIGHT, "17", 17},
        {L"Portable", "Aspect Ratio", IDC_DISPLAY_ASPECT_WIDTH, PREPROC_ASPECT_WIDTH, "0", 1},
        {L"Portable", "Aspect Ratio", IDC_DISPLAY_ASPECT_HEIGHT, PREPROC_ASPECT_HEIGHT, "300", 255},
        {L"Portable", "Aspect Ratio", IDC_PIXEL_ASPECT_WIDTH, PREPROC_PIXEL_WIDTH, "", 1},
        {L"Portable", "Resize", IDC_RESIZE_WIDTH, PREPROC_WIDTH, "300", 288},
        {L"Portable", "Resize", IDC_RESIZE_HEIGHT, PREPROC_HEIGHT, "232", 224},        // MPEG-4: whole macroblocks
        {L"Standard - AVC", "Resize", IDC_RESIZE_HEIGHT, PREPROC_HEIGHT, "232", 232},  // H.264: steps of 8
        {L"Portable", "Resize", IDC_RESIZE_WIDTH, PREPROC_WIDTH, "99999", -1},         // -1: the codec's maximum
    };
    for (const Case& c : cases) {
        ComPtr<IProfile> profile = Editable(c.profile);
        host.Load(profile.Get());
        host.Show(c.section);
        HWND edit = host.Control(c.edit);
        test::Type(edit, c.typed);
        double expected = c.stored;
        // The maximum depends on the profile, so it is worked out here and rounded down to 16 like
        // a typed width; a limit of 360 would give 352.
        if (expected < 0) {
            ConstraintsBlock limits = test::LimitsOf(profile.Get());
            expected = limits.video.lMaxWidth - limits.video.lMaxWidth % 16;
        }
        // The profile that Read returns is a temporary that lives until the end of the full
        // expression, so the raw pointer stays valid for the call to Cap.
        EXPECT_EQ(expected, Cap(host.Read().Get(), c.field)) << c.section << " " << c.typed;
    }
}

TEST_F(PreprocessorPages, DisableEveryControlInAutomaticModeButTheAutomaticSwitch) {
    ComPtr<IProfile> profile = test::TemplateNamed(L"Portable");
    PutCap(profile.Get(), PREPROC_AUTO, -1);
    host.Load(profile.Get());
    host.Show("Preprocessor");
    // This switch has to stay usable, or the user could not leave the automatic mode.
    EXPECT_TRUE(test::Enabled(host.Control(IDC_PREPROCESSOR_AUTO)));
    struct Page {
        const char* section;
        std::vector<int> controls;
    } pages[] = {
        {"Deinterlace", {IDC_DEINTERLACE, IDC_DEINTERLACE_METHOD}},
        {"Crop", {IDC_CROP, IDC_CROP_TOP, IDC_CROP_BOTTOM, IDC_CROP_LEFT, IDC_CROP_RIGHT}},
        {"Resize", {IDC_RESIZE, IDC_RESIZE_METHOD, IDC_RESIZE_WIDTH, IDC_RESIZE_HEIGHT}},
        {"Aspect Ratio",
         {IDC_ASPECT_AUTO, IDC_PIXEL_ASPECT, IDC_DISPLAY_ASPECT, IDC_PIXEL_ASPECT_WIDTH, IDC_PIXEL_ASPECT_HEIGHT,
          IDC_DISPLAY_ASPECT_WIDTH, IDC_DISPLAY_ASPECT_HEIGHT}},
        {"Frame Rate", {IDC_CHANGE_FRAME_RATE, IDC_FRAME_RATE}},
    };
    for (const Page& page : pages) {
        host.Show(page.section);
        for (int control : page.controls) EXPECT_FALSE(test::Enabled(host.Control(control))) << page.section << control;
    }
    // Switching the automatic mode off shows on the other pages at their next load.
    host.Show("Preprocessor");
    // BM_CLICK toggles the box and notifies its parent as a real click does; BM_SETCHECK would
    // change the mark without the page hearing of it.
    SendMessageW(host.Control(IDC_PREPROCESSOR_AUTO), BM_CLICK, 0, 0);
    host.Show("Crop");
    EXPECT_TRUE(test::Enabled(host.Control(IDC_CROP)));
}

TEST_F(PreprocessorPages, LockTheFixedPictureOfTheMemoryStickTemplatesAndEnableFieldsWithTheirSwitch) {
    ComPtr<IProfile> profile = Editable(L"Memory Stick Video");
    host.Load(profile.Get());
    for (const char* section : {"Resize", "Frame Rate"}) {
        host.Show(section);
        // The first letter picks the switch: "Resize" gives IDC_RESIZE, "Frame Rate" gives
        // IDC_CHANGE_FRAME_RATE.
        EXPECT_FALSE(test::Enabled(host.Control(section[0] == 'R' ? IDC_RESIZE : IDC_CHANGE_FRAME_RATE)));
    }
    host.Show("Aspect Ratio");
    EXPECT_FALSE(test::Enabled(host.Control(IDC_ASPECT_AUTO)));
    host.Show("Crop");
    HWND crop = host.Control(IDC_CROP);
    ASSERT_TRUE(test::Enabled(crop));
    // The template's own crop setting is not assumed. The margin field must agree with the switch
    // as found, and with its opposite after one click.
    bool on = SendMessageW(crop, BM_GETCHECK, 0, 0) == BST_CHECKED;
    EXPECT_EQ(on, test::Enabled(host.Control(IDC_CROP_TOP)));
    SendMessageW(crop, BM_CLICK, 0, 0);
    EXPECT_EQ(!on, test::Enabled(host.Control(IDC_CROP_TOP)));
}

TEST_F(PreprocessorPages, KeepOneAspectAndLetAutoBeChosenInAReadOnlyProfile) {
    ComPtr<IProfile> profile = Editable(L"Portable");
    // The two aspect modes exclude each other, but a profile can carry both. The page settles on
    // the pixel aspect, and reading back must show the display aspect switched off.
    PutCap(profile.Get(), PREPROC_ASPECT_RATIO, -1);
    PutCap(profile.Get(), PREPROC_PIXEL_RATIO, -1);
    host.Load(profile.Get());
    host.Show("Aspect Ratio");
    EXPECT_EQ(BST_CHECKED, SendMessageW(host.Control(IDC_PIXEL_ASPECT), BM_GETCHECK, 0, 0));
    ComPtr<IProfile> read = host.Read();
    EXPECT_EQ(-1, Cap(read.Get(), PREPROC_PIXEL_RATIO));
    EXPECT_EQ(0, Cap(read.Get(), PREPROC_ASPECT_RATIO));

    // The flag is set on the profile held here, so it is loaded again before the page is examined.
    profile->put_read_only(VARIANT_TRUE);
    host.Load(profile.Get());
    host.Show("Aspect Ratio");
    EXPECT_TRUE(test::Enabled(host.Control(IDC_ASPECT_AUTO)));
    EXPECT_FALSE(test::Enabled(host.Control(IDC_PIXEL_ASPECT)));
    EXPECT_FALSE(test::Enabled(host.Control(IDC_PIXEL_ASPECT_WIDTH)));
}

TEST_F(PreprocessorPages, KeepEveryDigitOfAnUntouchedFrameRateAndIgnoreTextThatIsNoRate) {
    struct Case {
        const char* typed;  // null: left as the page showed it
        // The typed rows that keep 23.976 are no number, negative, zero, or too large for a
        // double, as 1e400 is; only 29.97 replaces the old rate.
        double stored;
    } cases[] = {{nullptr, 23.976}, {"abc", 23.976},  {"-5", 23.976},
                 {"0", 23.976},     {"29.97", 29.97}, {"1e400", 23.976}};
    for (const Case& c : cases) {
        ComPtr<IProfile> profile = Editable(L"Portable");
        PutCap(profile.Get(), PREPROC_FRAME_RATE, -1);
        PutCap(profile.Get(), PREPROC_FRAME_RATE_VAL, 23.976);
        host.Load(profile.Get());
        host.Show("Frame Rate");
        // The page shows two decimals, so storing its text back unasked would turn 23.976 into
        // 23.98. The untouched row catches that, which is why the values are compared exactly.
        EXPECT_EQ("23.98", test::Text(host.Control(IDC_FRAME_RATE)));
        if (c.typed) test::Type(host.Control(IDC_FRAME_RATE), c.typed);
        EXPECT_EQ(c.stored, Cap(host.Read().Get(), PREPROC_FRAME_RATE_VAL)) << (c.typed ? c.typed : "untouched");
    }
    // A huge rate still fits the page's text.
    ComPtr<IProfile> profile = Editable(L"Portable");
    // Written out with two decimals this number takes 301 digits, a point and two more digits, 304
    // characters in all.
    PutCap(profile.Get(), PREPROC_FRAME_RATE_VAL, 1e300);
    host.Load(profile.Get());
    host.Show("Frame Rate");
    EXPECT_EQ(1e300, Cap(host.Read().Get(), PREPROC_FRAME_RATE_VAL));
}

TEST_F(PreprocessorPages, KeepAHiddenDeinterlaceMethodThatTheListDoesNotHold) {
    // Neither value can be selected in the list, so what is read back must come from the loaded
    // profile and not from the combo's selection.
    for (double method : {2.0, 5.0}) {
        ComPtr<IProfile> profile = Editable(L"Portable");
        PutCap(profile.Get(), PREPROC_DEINTERLACE_METHOD, method);
        host.Load(profile.Get());
        host.Show("Deinterlace");
        EXPECT_FALSE(test::Shown(host.Control(IDC_DEINTERLACE_METHOD)));
        EXPECT_EQ(method, Cap(host.Read().Get(), PREPROC_DEINTERLACE_METHOD));
    }
}

TEST_F(PreprocessorPages, StoreTheResizeMethodOfTheList) {
    ComPtr<IProfile> profile = Editable(L"Portable");
    host.Load(profile.Get());
    host.Show("Resize");
    HWND resize = host.Control(IDC_RESIZE);
    // A click toggles, so it is sent only when the box is off; either way resizing is on before
    // the method is chosen.
    if (SendMessageW(resize, BM_GETCHECK, 0, 0) != BST_CHECKED) SendMessageW(resize, BM_CLICK, 0, 0);
    // The position in the list is not the stored number: entry 5 is stored as 7.
    test::ChooseComboItem(host.Control(IDC_RESIZE_METHOD), 5, false);
    ComPtr<IProfile> read = host.Read();
    EXPECT_EQ(7, Cap(read.Get(), PREPROC_RESIZE_METHOD));  // Lanczos
    EXPECT_EQ(-1, Cap(read.Get(), PREPROC_RESIZE));
}

TEST_F(PreprocessorPages, KeepATypedMarginAndTheirHiddenControlsThroughALanguageSwitch) {
    ComPtr<IProfile> profile = Editable(L"Portable");
    host.Load(profile.Get());
    host.Show("Crop");
    // No other section is shown and nothing is read before the language changes, so the switch
    // itself has to carry the typed 12 over.
    test::Type(host.Control(IDC_CROP_TOP), "12");
    auto language = test::Query<IProfilePageLanguage>(host.editor.Get(), IID_IProfilePageLanguage);
    ASSERT_TRUE(language);
    // The strings belong to this test, which frees them after the last call that uses them.
    BSTR german = SysAllocString(L"DEU"), english = SysAllocString(L"ENG");
    EXPECT_EQ(S_OK, language->SetCurrentLanguage(german));
    // Lets window messages still waiting after the switch be handled before the profile is read.
    test::PumpMessages();
    EXPECT_EQ(12, Cap(host.Read().Get(), PREPROC_CROP_UP));
    // Sections are found by their displayed titles, so the German names are needed from here on.
    host.Show("Zuschneiden");
    EXPECT_EQ("Zuschneiden", test::Text(host.Control(IDC_CROP)));
    EXPECT_EQ("12", test::Text(host.Control(IDC_CROP_TOP)));
    host.Show("Deinterlacing");
    EXPECT_FALSE(test::Shown(host.Control(IDC_DEINTERLACE_METHOD)));
    EXPECT_EQ(S_OK, language->SetCurrentLanguage(english));
    SysFreeString(german);
    SysFreeString(english);
}

}  // namespace
