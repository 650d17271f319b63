// The simple encoder page and the profile's general page, driven through their real controls in the editor.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/editor_host.h"

namespace {

using test::ComPtr;
using test::EditorHost;

class SimpleEncoderPage : public ::testing::Test {
protected:
    void SetUp() override { host.Open(false); }

    // Loads `profile` and selects the method with the mode value on the simple page.
    void LoadWithMethod(IProfile* profile, uint32_t mode) {
        // The method is found by its item data and not by its position, because the list differs
        // between codecs and mask bits. If the mode is not offered, the selection stays on another
        // entry and the assertion below fails. That assertion leaves only this helper, so the
        // calling test would run on.
        host.Load(profile);
        HWND methods = host.Control(IDC_ENCODING_METHOD);
        int count = static_cast<int>(SendMessageW(methods, CB_GETCOUNT, 0, 0));
        for (int index = 0; index < count; ++index)
            if (SendMessageW(methods, CB_GETITEMDATA, index, 0) == static_cast<LRESULT>(mode))
                test::ChooseComboItem(methods, index, false);
        ASSERT_EQ(static_cast<LRESULT>(mode),
                  SendMessageW(methods, CB_GETITEMDATA, SendMessageW(methods, CB_GETCURSEL, 0, 0), 0));
    }

    // The codecs keep their rate in different structures, both in bits per second, so one expected
    // value serves either.
    static LONG StoredBitrate(IProfile* profile) {
        return test::IsH264(profile) ? test::AvcParams(profile).nBitRate : test::Mpeg4Params(profile).dwBitRate;
    }

    EditorHost host;
};

TEST_F(SimpleEncoderPage, ReadsTypedRatesExactlyAndClampsThemAsNumbers) {
    ComPtr<IProfile> profile = test::TemplateNamed(L"Standard - AVC");
    ConstraintsBlock limits = test::LimitsOf(profile.Get());
    // Taken from the template itself, so the clamped results follow its limits and not numbers
    // written down here.
    const LONG minimum = limits.avc.lMinBitrate, maximum = limits.avc.lMaxBitrate;
    // Rates are typed in thousands of bits per second. In mode 1, 123.4 means 123400, which is
    // 308.5 times 400 and goes down to 308 * 400 = 123200; 516800 is 1292 * 400 and stays as it
    // is. Text without a number gives the minimum, as does 0.5, which is only 500 bit/s.
    struct Case {
        uint32_t mode;
        const char* typed;
        LONG stored;
    } cases[] = {
        {3, "128.2", 128200},                           // not 128199: the binary fraction falls short
        {3, "516.8", 516800},    {1, "123.4", 123200},  // variable bit rate keeps multiples of 400
        {1, "516.8", 516800},    {3, "abc", minimum},
        {3, "-5", minimum},       // a negative rate is the lowest, not a huge unsigned one
        {3, "4294968", maximum},  // 4294968000 bit/s would wrap to 704 in 32 bits
        {3, "0.5", minimum},     {3, "99999999", maximum},
    };
    for (const Case& c : cases) {
        LoadWithMethod(profile.Get(), c.mode);
        test::Type(host.Control(IDC_BITRATE_EDIT), c.typed);
        EXPECT_EQ(c.stored, StoredBitrate(host.Read().Get())) << c.typed << " in mode " << c.mode;
    }
}

TEST_F(SimpleEncoderPage, KeepsAnUntouchedRateAndTakesOneTypedWithoutLeavingTheEdit) {
    ComPtr<IProfile> profile = test::TemplateNamed(L"Standard - AVC");
    orbu_params params = test::AvcParams(profile.Get());
    params.RateMode = 3;
    params.nBitRate = 123456;
    test::PutAvcParams(profile.Get(), params);
    host.Load(profile.Get());
    HWND edit = host.Control(IDC_BITRATE_EDIT);
    // The edit shows one decimal: 123456 becomes 123.456 and then "123.5". Reading that text back
    // as a number would store 123500, so the page must notice that it has not changed.
    EXPECT_EQ("123.5", test::Text(edit));
    // Tabbing through the edit reads nothing new.
    test::Type(edit, "123.5");
    EXPECT_EQ(123456, StoredBitrate(host.Read().Get()));
    // The caret may still be in the edit when the host reads the profile.
    SetWindowTextA(edit, "777");
    EXPECT_EQ(777000, StoredBitrate(host.Read().Get()));
}

TEST_F(SimpleEncoderPage, StoresTheMaximumFromTheRightEndOfTheTrackBarAndReportsAKeyboardMove) {
    ComPtr<IProfile> profile = test::TemplateNamed(L"High Definition TV");
    // The rest of the test rests on this value, so a template with another maximum stops it here.
    ASSERT_EQ(30000000, test::LimitsOf(profile.Get()).video.lMaxBitrate);
    host.Load(profile.Get());
    // Handles what loading has posted before the counter is connected, so that only the key press
    // is counted.
    test::PumpMessages();
    HWND track = host.Control(IDC_BITRATE_TRACK);
    // TBM_SETRANGE packs both ends into 16-bit words, too narrow for 30000000, so the full value
    // here shows that the range was set with wider messages.
    EXPECT_EQ(30000000, SendMessageW(track, TBM_GETRANGEMAX, 0, 0));

    ComPtr<IConnectionPointContainer> points =
        test::Query<IConnectionPointContainer>(host.editor.Get(), IID_IConnectionPointContainer);
    ASSERT_TRUE(points);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(S_OK, points->FindConnectionPoint(DIID_IProfilePageEvents, point.GetAddressOf()));
    struct Counter final : IDispatch {
        int changes = 0;
        STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
            *object = (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID_IProfilePageEvents) ? this : nullptr;
            return *object ? S_OK : E_NOINTERFACE;
        }
        // Fixed counts, as the object is a local variable; Unadvise at the end breaks the
        // connection before it goes out of scope.
        STDMETHODIMP_(ULONG) AddRef() override { return 2; }
        STDMETHODIMP_(ULONG) Release() override { return 1; }
        STDMETHODIMP GetTypeInfoCount(UINT* count) override { return *count = 0, S_OK; }
        STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
        STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
        STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
            if (id == 1) ++changes;
            return S_OK;
        }
    } counter;
    DWORD cookie = 0;
    ASSERT_EQ(S_OK, point->Advise(&counter, &cookie));

    SetFocus(track);
    // End moves the thumb to the range maximum. The key down and key up must give one event, the
    // edit must show 30000000 / 1000 with one decimal, and the stored rate must be the exact
    // maximum.
    SendMessageW(track, WM_KEYDOWN, VK_END, 0);
    SendMessageW(track, WM_KEYUP, VK_END, 0);
    test::PumpMessages();
    EXPECT_EQ(1, counter.changes);
    EXPECT_EQ("30000.0", test::Text(host.Control(IDC_BITRATE_EDIT)));
    EXPECT_EQ(30000000, StoredBitrate(host.Read().Get()));
    point->Unadvise(cookie);
}

TEST_F(SimpleEncoderPage, OffersTheMethodsOfTheCodecAndTheModeListBits) {
    // With bits 30 and 31 both clear or both set the list is full. Bit 31 alone leaves modes 4 and
    // 6, bit 30 alone leaves 1, 2 and 3, and mode 5 is in neither short list. Mode 2 is missing
    // from each H.264 list.
    struct Case {
        bool h264;
        LONG bits;
        std::vector<LRESULT> modes;
    } cases[] = {
        {true, 0, {1, 3, 4, 5, 6}},        {true, LONG(0xC0000000), {1, 3, 4, 5, 6}},
        {true, LONG(0x80000000), {4, 6}},  {true, 0x40000000, {1, 3}},
        {false, 0, {1, 2, 3, 4, 5, 6}},    {false, LONG(0xC0000000), {1, 2, 3, 4, 5, 6}},
        {false, LONG(0x80000000), {4, 6}}, {false, 0x40000000, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        // The base mask has bits 30 and 31 clear, so the OR adds just the bits of the case: with
        // 0x40000000 it becomes 0x7FFFF7FF.
        ASSERT_EQ(S_OK, host.editor->put_Pages(0x3FFFF7FF | c.bits));
        host.Load(test::TemplateNamed(c.h264 ? L"Standard - AVC" : L"Portable").Get());
        HWND methods = host.Control(IDC_ENCODING_METHOD);
        const LRESULT count = SendMessageW(methods, CB_GETCOUNT, 0, 0);
        std::vector<LRESULT> modes;
        modes.reserve(size_t(count));
        // Collected in list order, so the comparison checks the order of the methods as well as
        // their presence.
        for (int index = 0; index < count; ++index) modes.push_back(SendMessageW(methods, CB_GETITEMDATA, index, 0));
        EXPECT_EQ(c.modes, modes) << c.h264 << " " << std::hex << c.bits;
    }
}

TEST_F(SimpleEncoderPage, HidesTheBitrateRowWithoutShowBitrateAlsoOnAPageAlreadyShown) {
    ComPtr<IProfile> profile = test::TemplateNamed(L"Portable");
    host.Load(profile.Get());
    EXPECT_TRUE(test::Shown(host.Control(IDC_BITRATE_TRACK)));
    // Changed while the page is already up. The same profile is then loaded again, which must hide
    // the whole row on that page.
    ASSERT_EQ(S_OK, host.editor->put_ShowBitrate(VARIANT_FALSE));
    host.Load(profile.Get());
    for (int control : {IDC_BITRATE_MIN, IDC_BITRATE_EDIT, IDC_BITRATE_UNIT, IDC_BITRATE_MAX, IDC_BITRATE_TRACK})
        EXPECT_FALSE(test::Shown(host.Control(control))) << control;
}

TEST_F(SimpleEncoderPage, ShowsTheDeblockingChoiceOnlyForAutomaticDeblocking) {
    ComPtr<IProfile> profile = test::TemplateNamed(L"Standard - AVC");
    orbu_params params = test::AvcParams(profile.Get());
    params.Feature |= 0x20;
    test::PutAvcParams(profile.Get(), params);
    OrbuExtraParams extra = {2, {}};
    auto encoder = test::Query<IProfileEncoderParams>(profile.Get(), IID_IProfileEncoderParams);
    encoder->SetEncoderParam(ENCODER_PARAM_EXTRA, &extra);
    host.Load(profile.Get());
    HWND choice = host.Control(IDC_DEBLOCKING_MODE);
    ASSERT_TRUE(test::Shown(choice));
    // The first entry stores 1. The profile was loaded with 2, so a 1 read back comes from this
    // choice and not from the old value.
    test::ChooseComboItem(choice, 0, false);
    EXPECT_EQ(1, test::AvcExtra(host.Read().Get()).lAutoDeblocking);

    // A manual strength is left alone.
    extra.lAutoDeblocking = 0;
    encoder->SetEncoderParam(ENCODER_PARAM_EXTRA, &extra);
    host.Load(profile.Get());
    EXPECT_FALSE(test::Shown(host.Control(IDC_DEBLOCKING_MODE)));
    EXPECT_EQ(0, test::AvcExtra(host.Read().Get()).lAutoDeblocking);
}

// Opens the host with true, unlike the fixture above, because these tests change pages through the
// tree items "Profile" and "Preprocessor".
class GeneralPage : public ::testing::Test {
protected:
    void SetUp() override { host.Open(true); }
    EditorHost host;
};

// A getter that leaves the pointer null yields an empty string. The text is copied before it is
// freed, and SysFreeString accepts null.
std::wstring NameOf(IProfile* profile, bool description = false) {
    BSTR text = nullptr;
    if (description) {
        profile->get_description(&text);
    } else {
        profile->get_name(&text);
    }
    std::wstring copy = text ? text : L"";
    SysFreeString(text);
    return copy;
}

TEST_F(GeneralPage, GivesBackNamesThatEightBitTextCannotHoldUnlessTheyAreEdited) {
    ComPtr<IProfile> profile = test::TemplateNamed(L"Portable");
    // Seven Cyrillic letters, which a Western eight-bit code page can't represent. The description
    // is plain ASCII and tests length instead, with 300 characters.
    const std::wstring cyrillic = L"\x041F\x0440\x043E\x0444\x0438\x043B\x044C";
    const std::wstring long_description(300, L'd');
    BSTR name = SysAllocString(cyrillic.c_str()), description = SysAllocString(long_description.c_str());
    profile->put_name(name);
    profile->put_description(description);
    SysFreeString(name);
    SysFreeString(description);

    host.Load(profile.Get());
    // Leaving the page makes it store its fields. Nothing was typed, so the name and description
    // must not be rewritten from what the controls hold.
    host.Show("Preprocessor");
    ComPtr<IProfile> read = host.Read();
    EXPECT_EQ(cyrillic, NameOf(read.Get()));
    EXPECT_EQ(long_description, NameOf(read.Get(), true));

    host.Show("Profile");
    test::Type(host.Control(IDC_GENERAL_NAME), "Renamed");
    test::Type(host.Control(IDC_GENERAL_DESCRIPTION), "Short");
    host.Show("Preprocessor");
    // Looks at the loaded profile itself and not at a result of Read: leaving the page has written
    // the edits into it.
    EXPECT_EQ(L"Renamed", NameOf(profile.Get()));
    EXPECT_EQ(L"Short", NameOf(profile.Get(), true));
}

TEST_F(GeneralPage, ShowsTheTypeInHiddenControlsAndResetsTheProfileWithDefault) {
    ComPtr<IProfile> profile = test::TemplateNamed(L"High Definition TV");
    OLE_IVRA_PARAMS original = test::Mpeg4Params(profile.Get());
    OLE_IVRA_PARAMS changed = original;
    // Halved so that the reset has a difference to undo; otherwise the later comparison with the
    // original rate would pass even if the button did nothing.
    changed.dwBitRate = original.dwBitRate / 2;
    test::PutMpeg4Params(profile.Get(), changed);
    host.Load(profile.Get());
    EXPECT_FALSE(test::Shown(host.Control(IDC_READ_ONLY)));
    EXPECT_FALSE(test::Shown(host.Control(IDC_PROFILE_TYPE)));
    // The text of a hidden control can still be read, so the type is checked although the user
    // does not see it.
    EXPECT_EQ("High Definition TV", test::Text(host.Control(IDC_PROFILE_TYPE)));

    HWND reset = host.Control(IDC_DEFAULT);
    SendMessageW(reset, BM_CLICK, 0, 0);
    test::PumpMessages();
    // The button is disabled after its click and enabled again once the page has been left and
    // shown anew, which the last lines check.
    EXPECT_FALSE(test::Enabled(reset));
    EXPECT_EQ(original.dwBitRate, test::Mpeg4Params(host.Read().Get()).dwBitRate);
    host.Show("Preprocessor");
    host.Show("Profile");
    EXPECT_TRUE(test::Enabled(reset));
}

// The type text: translated names for the MPEG-4 types and Sony's, fixed names for the H.264 ones, "Unknown" for
// the rest.
TEST_F(GeneralPage, NamesEveryProfileType) {
    // Type 2 lies between named types and -1 below them, so the text has to be chosen value by
    // value and not by range.
    const struct {
        LONG type;
        const char* text;
    } cases[] = {
        {1, "Handheld"},
        {2, "Unknown"},
        {3, "Portable"},
        {4, "Home theater"},
        {5, "High Definition TV"},
        {6, "Sony HMP series"},
        {7, "Maximum definition AVC"},
        {8, "Mobile AVC"},
        {12, "HDTV AVC"},
        {13, "Unknown"},
        {14, "Unknown"},
        {-1, "Unknown"},
    };
    ComPtr<IProfile> profile = test::TemplateNamed(L"Portable");
    for (const auto& c : cases) {
        // Set before the load, which fills the page. The same profile serves for each case and is
        // an MPEG-4 template, so the AVC names must follow from the type number alone, not from
        // the codec.
        profile->put_type(c.type);
        host.Load(profile.Get());
        EXPECT_EQ(c.text, test::Text(host.Control(IDC_PROFILE_TYPE))) << c.type;
    }
}

}  // namespace
