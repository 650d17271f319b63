// The H.264 pages and the rate-control mode pages, driven through their real controls in the editor's expert tree.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "tests/support/editor_host.h"

namespace {

using test::ComPtr;
using test::EditorHost;

// Each test gets its own host, opened in the expert mode, so page masks and switches set through
// host.editor do not carry over. The usual course is Load, Show, act on a control, and then Read,
// which gives the profile to check.
class AvcPages : public ::testing::Test {
protected:
    void SetUp() override { host.Open(true); }

    // Gives the template, with its H.264 parameters passed through change when there is one.
    // change is a plain function pointer, so only a lambda without captures fits; tests that need
    // a loop value set the parameters by hand.
    ComPtr<IProfile> Standard(void (*change)(orbu_params&) = nullptr) {
        ComPtr<IProfile> profile = test::TemplateNamed(L"Standard - AVC");
        if (change) {
            orbu_params params = test::AvcParams(profile.Get());
            change(params);
            test::PutAvcParams(profile.Get(), params);
        }
        return profile;
    }

    // Collects the item data of a combo box in list order. The position in the result is therefore
    // the item index, which ChooseMode relies on.
    std::vector<LRESULT> ListData(HWND combo) const {
        const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
        std::vector<LRESULT> data;
        data.reserve(size_t(count));
        for (int index = 0; index < count; ++index) data.push_back(SendMessageW(combo, CB_GETITEMDATA, index, 0));
        return data;
    }

    // Finds the item by its mode number, because the index moves with the list: mode 4 is item 2
    // of {1, 3, 4, 5, 6} but item 0 of {4, 6}.
    void ChooseMode(LRESULT mode) {
        HWND list = host.Control(IDC_AVC_RATE_CONTROL);
        std::vector<LRESULT> modes = ListData(list);
        auto found = std::find(modes.begin(), modes.end(), mode);
        // An unlisted mode ends only this helper, not the calling test; the end iterator would
        // otherwise be turned into an index past the list.
        ASSERT_NE(found, modes.end()) << mode;
        test::ChooseComboItem(list, static_cast<int>(found - modes.begin()), false);
    }

    // Which of the five mode pages (in creation order) is shown, and how many are.
    std::pair<int, int> ShownModePages() const {
        HWND frame = host.Control(IDC_AVC_MODE_FRAME);
        // index counts hidden pages too, so it names the page whatever is shown. No shown page
        // gives {-1, 0}; with several, shown is the last one and count tells that there were more.
        int shown = -1, count = 0, index = 0;
        for (HWND child = GetWindow(frame, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT), ++index) {
            if (test::Shown(child)) shown = index, ++count;
        }
        return {shown, count};
    }

    EditorHost host;
};

TEST_F(AvcPages, OfferTheModeListOfTheMaskBitsAndShowExactlyOneModePageWithItsFileRow) {
    // Neither bit acts like both: the whole list. 0x80000000 alone leaves modes 4 and 6 without
    // their file rows, 0x40000000 alone leaves modes 1 and 3.
    struct Case {
        LONG bits;
        std::vector<LRESULT> modes;
        bool file_rows;
    } cases[] = {
        {0, {1, 3, 4, 5, 6}, true},
        {LONG(0xC0000000), {1, 3, 4, 5, 6}, true},
        {LONG(0x80000000), {4, 6}, false},
        {0x40000000, {1, 3}, true},
    };
    // The mode page of each mode, by creation order, and a control that only its statistics-file row has.
    auto page_of = [](LRESULT mode) { return mode == 1 ? 0 : mode == 3 ? 1 : mode == 4 ? 2 : mode == 5 ? 3 : 4; };
    for (const Case& c : cases) {
        ASSERT_EQ(S_OK, host.editor->put_Pages(0x3FFFF7FF | c.bits));
        host.Load(Standard().Get());
        host.Show("Rate Control");
        EXPECT_EQ(c.modes, ListData(host.Control(IDC_AVC_RATE_CONTROL))) << std::hex << c.bits;
        for (LRESULT mode : c.modes) {
            ChooseMode(mode);
            EXPECT_EQ(std::make_pair(page_of(mode), 1), ShownModePages()) << std::hex << c.bits << " mode " << mode;
            // Modes 4 and 5 have a file to write, mode 6 one to read; 0 skips modes 1 and 3, which
            // have no file row.
            int file_edit = mode == 6 ? IDC_AVC_READ_FILE : mode >= 4 ? IDC_AVC_WRITE_FILE : 0;
            if (file_edit) {
                EXPECT_EQ(c.file_rows, test::Shown(host.ModeControl(file_edit))) << mode;
            }
            EXPECT_EQ(mode, test::AvcParams(host.Read().Get()).RateMode);
        }
    }
}

TEST_F(AvcPages, LetTheTabKeyEnterAndLeaveTheModePageAlsoWhenItShowsNoControl) {
    // In the last case the mask hides the file row of mode 6, and nothing on its page is left for
    // the tab key; 0 then asks only that the walk gets past the page.
    struct Case {
        LONG bits, mode;
        int inside;  // a control of the mode page that the tab key reaches, or 0
    } cases[] = {{0, 1, IDC_AVC_QUANTIZER}, {0, 6, IDC_AVC_READ_BROWSE}, {LONG(0x80000000), 6, 0}};
    for (const Case& c : cases) {
        ASSERT_EQ(S_OK, host.editor->put_Pages(0x3FFFF7FF | c.bits));
        // Mode 6 is in the list under each mask of the cases, so the loaded mode is kept and
        // ChooseMode makes the change to the mode under test.
        host.Load(Standard([](orbu_params& p) { p.RateMode = 6; }).Get());
        host.Show("Rate Control");
        ChooseMode(c.mode);
        HWND list = host.Control(IDC_AVC_RATE_CONTROL);
        HWND next = GetNextDlgTabItem(host.EditorWindow(), list, FALSE);
        bool entered = false;
        // Around the editor's whole tab order and back to the list.
        for (int step = 0; step < 40 && next != list; ++step) {
            ASSERT_TRUE(next);
            entered = entered || (c.inside && next == host.ModeControl(c.inside));
            next = GetNextDlgTabItem(host.EditorWindow(), next, FALSE);
        }
        // Fails when the walk used up its 40 steps, which is how a tab order that circles without
        // reaching the list shows up instead of hanging the test.
        EXPECT_EQ(list, next) << c.mode;
        EXPECT_EQ(c.inside != 0, entered) << c.mode;
    }
}

TEST_F(AvcPages, TakeTheFirstListedModeForOneTheListDoesNotHold) {
    // Modes 2 and 7 are in no list. Mode 1 is known but not in {4, 6}, so 4 is stored; mode 5 is
    // not in {1, 3}, so 1 is.
    struct Case {
        LONG bits, mode, stored;
    } cases[] = {{0, 2, 1}, {0, 7, 1}, {LONG(0x80000000), 1, 4}, {0x40000000, 5, 1}};
    for (const Case& c : cases) {
        ASSERT_EQ(S_OK, host.editor->put_Pages(0x3FFFF7FF | c.bits));
        LONG mode = c.mode;
        ComPtr<IProfile> profile = test::TemplateNamed(L"Standard - AVC");
        orbu_params params = test::AvcParams(profile.Get());
        params.RateMode = mode;
        test::PutAvcParams(profile.Get(), params);
        host.Load(profile.Get());
        host.Show("Rate Control");
        EXPECT_EQ(c.stored, test::AvcParams(host.Read().Get()).RateMode) << c.mode;
    }
}

TEST_F(AvcPages, KeepAnEditAcrossAModeSwitchAndClampTheQuantisers) {
    host.Load(Standard([](orbu_params& p) { p.RateMode = 1; }).Get());
    host.Show("Rate Control");
    test::Type(host.ModeControl(IDC_AVC_QUANTIZER), "30");
    ChooseMode(3);
    ChooseMode(1);
    // The page of mode 1 was hidden in between and has to come back with the typed text.
    EXPECT_EQ("30", test::Text(host.ModeControl(IDC_AVC_QUANTIZER)));
    EXPECT_EQ(30, test::AvcParams(host.Read().Get()).nQuantizer);

    test::Type(host.ModeControl(IDC_AVC_QUANTIZER), "60");
    EXPECT_EQ("51", test::Text(host.ModeControl(IDC_AVC_QUANTIZER)));
    test::Type(host.ModeControl(IDC_AVC_QUANTIZER), "");
    EXPECT_EQ(0, test::AvcParams(host.Read().Get()).nQuantizer);

    for (LRESULT mode : {4, 5}) {
        ChooseMode(mode);
        // The maximum goes in first because it bounds the minimum: 40 typed under a maximum of 30
        // is stored as 30.
        test::Type(host.ModeControl(IDC_AVC_MAX_QUANTIZER), "30");
        test::Type(host.ModeControl(IDC_AVC_MIN_QUANTIZER), "40");
        orbu_params stored = test::AvcParams(host.Read().Get());
        EXPECT_EQ(30, stored.nMinQuantizer) << mode;
        EXPECT_EQ(30, stored.nMaxQuantizer) << mode;
        test::Type(host.ModeControl(IDC_AVC_MAX_QUANTIZER), "60");
        EXPECT_EQ(51, test::AvcParams(host.Read().Get()).nMaxQuantizer) << mode;
    }
}

TEST_F(AvcPages, ClampTheTypedBitRateToTheLimitsAndStoreItWithTheModePage) {
    ComPtr<IProfile> profile = Standard([](orbu_params& p) { p.RateMode = 3; });
    ConstraintsBlock limits = test::LimitsOf(profile.Get());
    host.Load(profile.Get());
    host.Show("Rate Control");
    // Rates are typed in kbit/s and stored in bit/s, so 516.8 gives 516800 and 0.5 gives 500,
    // which is below the minimum. 4294968 gives 4294968000, which is 704 above 2^32: cut to 32
    // bits it would be 704 and end at the minimum, where the maximum is expected.
    struct Case {
        const char* typed;
        LONG stored;
    } cases[] = {{"0.5", limits.avc.lMinBitrate},
                 {"-5", limits.avc.lMinBitrate},
                 {"4294968", limits.avc.lMaxBitrate},
                 {"516.8", 516800},
                 {"1234.5", 1234500}};
    for (const Case& c : cases) {
        test::Type(host.ModeControl(IDC_BITRATE_EDIT), c.typed);
        EXPECT_EQ(c.stored, test::AvcParams(host.Read().Get()).nBitRate) << c.typed;
    }
    // Without leaving the edit, and after a switch to another mode.
    SetWindowTextA(host.ModeControl(IDC_BITRATE_EDIT), "600");
    // Mode 1 has no bit-rate row, so the 600000 read back must have been stored when the page of
    // mode 3 was left.
    ChooseMode(1);
    EXPECT_EQ(600000, test::AvcParams(host.Read().Get()).nBitRate);
}

// The bit-rate row of the three modes that have one spans the H.264 limits, shown as the unit texts write them, in
// steps of 400 bit/s a page, and keeps a typed rate to the bit; the other two modes have no row.
TEST_F(AvcPages, SpanTheBitRateRowOfEachModeOverTheH264Limits) {
    struct Case {
        const wchar_t* profile;
        LONG mode;
        const char *minimum, *maximum;  // the texts beside the track bar
        LONG low, high;                 // the H.264 limits
        const char* typed;
        LONG stored;
    } cases[] = {
        // iPod Video - AVC allows 12000..2500000 bit/s in MPEG-4 but 16000..768000 in H.264.
        {L"iPod Video - AVC", 3, "16.00 kbps", "768.00 kbps", 16000, 768000, "123.4", 123400},
        {L"iPod Video - AVC", 4, "16.00 kbps", "768.00 kbps", 16000, 768000, "15.9", 16000},
        {L"iPod Video - AVC", 5, "16.00 kbps", "768.00 kbps", 16000, 768000, "768.1", 768000},
        {L"Standard - AVC", 3, "64.00 kbps", "2.00 Mbps", 64000, 2000000, "1999.9", 1999900},
        {L"HDTV - AVC", 4, "512.00 kbps", "16.00 Mbps", 512000, 16000000, "16000", 16000000},
        {L"Mobile - AVC", 5, "12.00 kbps", "256.00 kbps", 12000, 256000, "12", 12000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << " mode " << c.mode);
        ComPtr<IProfile> profile = test::TemplateNamed(c.profile);
        orbu_params params = test::AvcParams(profile.Get());
        params.RateMode = c.mode;
        // Gives a start value inside the limits: 123456 is less than the smallest span, 244000, so
        // the rate is low + 123456, such as 139456 for a low of 16000. That is no multiple of 400,
        // so the position check also proves that the page step does not round it.
        params.nBitRate = c.low + 123456 % (c.high - c.low);
        test::PutAvcParams(profile.Get(), params);
        host.Load(profile.Get());
        host.Show("Rate Control");
        HWND track = host.ModeControl(IDC_BITRATE_TRACK);
        ASSERT_TRUE(track);
        EXPECT_EQ(c.minimum, test::Text(host.ModeControl(IDC_BITRATE_MIN)));
        EXPECT_EQ(c.maximum, test::Text(host.ModeControl(IDC_BITRATE_MAX)));
        EXPECT_EQ(c.low, SendMessageW(track, TBM_GETRANGEMIN, 0, 0));
        EXPECT_EQ(c.high, SendMessageW(track, TBM_GETRANGEMAX, 0, 0));
        EXPECT_EQ(400, SendMessageW(track, TBM_GETPAGESIZE, 0, 0));
        EXPECT_EQ(params.nBitRate, SendMessageW(track, TBM_GETPOS, 0, 0));
        char shown[32];
        snprintf(shown, sizeof shown, "%.1f", params.nBitRate * 0.001);
        EXPECT_EQ(shown, test::Text(host.ModeControl(IDC_BITRATE_EDIT)));

        test::Type(host.ModeControl(IDC_BITRATE_EDIT), c.typed);
        // A typed rate outside the limits moves to the nearest one: 15.9 gives 15900 and then
        // 16000, 768.1 gives 768100 and then 768000.
        EXPECT_EQ(c.stored, SendMessageW(track, TBM_GETPOS, 0, 0));
        EXPECT_EQ(c.stored, test::AvcParams(host.Read().Get()).nBitRate);
    }
    for (LONG mode : {1, 6}) {
        ComPtr<IProfile> profile = Standard([](orbu_params& p) { p.RateMode = 1; });
        orbu_params params = test::AvcParams(profile.Get());
        params.RateMode = mode;
        test::PutAvcParams(profile.Get(), params);
        host.Load(profile.Get());
        host.Show("Rate Control");
        // A mode page must be there first; otherwise the missing controls would say nothing about
        // its rows. They must not exist at all here, which is more than being hidden.
        ASSERT_TRUE(host.ShownModePage()) << mode;
        EXPECT_FALSE(host.ModeControl(IDC_BITRATE_TRACK)) << mode;
        EXPECT_FALSE(host.ModeControl(IDC_BITRATE_EDIT)) << mode;
    }
}

TEST_F(AvcPages, HideTheBitrateRowOfAModePageAlreadyShownWhenShowBitrateGoesOff) {
    ComPtr<IProfile> profile = Standard([](orbu_params& p) { p.RateMode = 3; });
    host.Load(profile.Get());
    host.Show("Rate Control");
    // Makes sure that the row was visible, so that finding it hidden below is the work of
    // ShowBitrate.
    EXPECT_TRUE(test::Shown(host.ModeControl(IDC_BITRATE_TRACK)));
    ASSERT_EQ(S_OK, host.editor->put_ShowBitrate(VARIANT_FALSE));
    host.Load(profile.Get());
    host.Show("Rate Control");
    for (int control : {IDC_BITRATE_MIN, IDC_BITRATE_EDIT, IDC_BITRATE_UNIT, IDC_BITRATE_MAX, IDC_BITRATE_TRACK})
        EXPECT_FALSE(test::Shown(host.ModeControl(control))) << control;
}

TEST_F(AvcPages, KeepAPriorityThatTheHiddenListDoesNotHold) {
    for (LONG priority : {3L, -2L, 15L}) {
        ComPtr<IProfile> profile = Standard();
        profile->put_priority(priority);
        host.Load(profile.Get());
        host.Show("AVC Encoder");
        EXPECT_FALSE(test::Shown(host.Control(IDC_THREAD_PRIORITY)));
        // None of the priorities is 0, so a getter that fails without writing cannot pass.
        LONG stored = 0;
        host.Read()->get_priority(&stored);
        EXPECT_EQ(priority, stored);
    }
}

TEST_F(AvcPages, BoundTheGeneralSettingsByTheDeviceLimits) {
    // Each value breaks a rule of the page: the quality is below 1, the motion range is not in the
    // list, and bit 0x1000 contradicts a single reference frame.
    ComPtr<IProfile> profile = Standard([](orbu_params& p) {
        p.Quality = 0;
        p.nMaxMotionRange = 12345;
        p.nMaxReferenceFrames = 1;
        p.Feature |= 0x1000;
    });
    ConstraintsBlock limits = test::LimitsOf(profile.Get());
    host.Load(profile.Get());
    host.Show("General Settings");
    orbu_params stored = test::AvcParams(host.Read().Get());
    EXPECT_EQ(1, stored.Quality);
    EXPECT_EQ(32, stored.nMaxMotionRange);  // not offered: the first item
    EXPECT_EQ(0u, stored.Feature & 0x1000);

    HWND ranges = host.Control(IDC_AVC_VECTOR_RANGE);
    LRESULT offered = SendMessageW(ranges, CB_GETCOUNT, 0, 0);
    constexpr LONG kRanges[] = {32, 64, 128, 256, 512};
    EXPECT_EQ(offered, std::count_if(std::begin(kRanges), std::end(kRanges),
                                     [&](LONG range) { return range <= limits.avc.lMaxMV; }));
    test::Type(host.Control(IDC_AVC_REFERENCE_FRAMES), "99");
    test::Type(host.Control(IDC_AVC_GOP_SIZE), "100000");
    stored = test::AvcParams(host.Read().Get());
    EXPECT_EQ(limits.avc.lMaxReferenceFrames, stored.nMaxReferenceFrames);
    // The bit follows the count after limiting, so 99 typed on a device limited to one frame still
    // leaves it clear.
    EXPECT_EQ(limits.avc.lMaxReferenceFrames > 1, (stored.Feature & 0x1000) != 0);
    EXPECT_EQ(limits.avc.lMaxGopSize, stored.nMaxGopSize);

    HWND quality = host.Control(IDC_AVC_QUALITY);
    SetFocus(quality);
    // The End key moves the control to its top value, 6. It goes in as key messages, so the page
    // sees a change made by a user.
    SendMessageW(quality, WM_KEYDOWN, VK_END, 0);
    SendMessageW(quality, WM_KEYUP, VK_END, 0);
    test::PumpMessages();
    EXPECT_EQ("Extra", test::Text(host.Control(IDC_AVC_QUALITY_NAME)));
    EXPECT_EQ(6, test::AvcParams(host.Read().Get()).Quality);
}

// Each tool of the tools page is offered only where the device allows its Feature bit; the read-only switch plays
// no part.
TEST_F(AvcPages, OfferEachToolThatTheDeviceAllows) {
    constexpr int kTools[] = {IDC_AVC_B_PICTURES, IDC_AVC_CABAC, IDC_AVC_DEBLOCKING, IDC_AVC_PARTITIONS,
                              IDC_AVC_WEIGHTED_PREDICTION};
    const struct {
        BOOL AvcFeaturePermissions::*refused;  // null: every tool allowed
        int disabled;
    } cases[] = {
        {nullptr, 0},
        {&AvcFeaturePermissions::bFeature3, IDC_AVC_B_PICTURES},
        {&AvcFeaturePermissions::bFeature4, IDC_AVC_CABAC},
        {&AvcFeaturePermissions::bFeature5, IDC_AVC_DEBLOCKING},
        {&AvcFeaturePermissions::bFeature13, IDC_AVC_PARTITIONS},
        {&AvcFeaturePermissions::bFeature20, IDC_AVC_WEIGHTED_PREDICTION},
    };
    for (const auto& c : cases) {
        ComPtr<IProfile> profile = Standard();
        ConstraintsBlock limits = test::LimitsOf(profile.Get());
        AvcFeaturePermissions& allowed = limits.avc.features;
        // Runs a pointer from bFeature0 to bFeature21, so the members between them must stay BOOLs
        // in one unbroken row. It comes before the refusal, which it would otherwise undo.
        for (BOOL* permission = &allowed.bFeature0; permission <= &allowed.bFeature21; ++permission) *permission = TRUE;
        if (c.refused) allowed.*c.refused = FALSE;
        test::Query<IProfileConstraints>(profile.Get(), IID_IProfileConstraints)->PutConstraints(&limits);
        // Read-only is on in each case, so a tool found enabled shows that the flag does not
        // disable it.
        profile->put_read_only(VARIANT_TRUE);
        host.Load(profile.Get());
        host.Show("Encoding Tools");
        // The 0 of the first case matches no tool, so all five are expected enabled there.
        for (int tool : kTools)
            EXPECT_EQ(tool != c.disabled, test::Enabled(host.Control(tool))) << tool << " " << c.disabled;
    }
}

// The count of consecutive B pictures can be edited only while B pictures are on.
TEST_F(AvcPages, OfferTheBPictureCountOnlyWithBPictures) {
    host.Load(Standard([](orbu_params& p) { p.Feature |= 0x8; }).Get());
    host.Show("General Settings");
    EXPECT_TRUE(test::Enabled(host.Control(IDC_AVC_B_FRAMES)));
    host.Load(Standard([](orbu_params& p) { p.Feature &= ~0x8u; }).Get());
    host.Show("General Settings");
    EXPECT_FALSE(test::Enabled(host.Control(IDC_AVC_B_FRAMES)));
    EXPECT_TRUE(test::Enabled(host.Control(IDC_AVC_GOP_SIZE)));
}

TEST_F(AvcPages, StoreNoDeblockingOptionsWithTheFilterOffAndTheChosenStrengthWithItOn) {
    // The filter is off but its options are set, as a leftover that the page has to clear when it
    // stores.
    ComPtr<IProfile> profile = Standard([](orbu_params& p) {
        p.Feature &= ~0x20u;
        p.isAdaptiveDeblocking = 1;
        p.nDeblockingStrength = 3;
    });
    host.Load(profile.Get());
    host.Show("Encoding Tools");
    orbu_params stored = test::AvcParams(host.Read().Get());
    EXPECT_EQ(0, stored.isAdaptiveDeblocking);
    EXPECT_EQ(0, stored.nDeblockingStrength);

    HWND deblocking = host.Control(IDC_AVC_DEBLOCKING);
    ASSERT_TRUE(test::Enabled(deblocking)) << "the template permits the deblocking filter";
    // The click toggles the box, so it turns the filter on only because the profile was loaded
    // with bit 0x20 clear.
    SendMessageW(deblocking, BM_CLICK, 0, 0);
    test::ChooseComboItem(host.Control(IDC_DEBLOCKING_MODE), 0, false);
    HWND strength = host.Control(IDC_AVC_STRENGTH);
    ASSERT_TRUE(test::Shown(strength));
    SetFocus(strength);
    SendMessageW(strength, WM_KEYDOWN, VK_END, 0);
    SendMessageW(strength, WM_KEYUP, VK_END, 0);
    test::PumpMessages();
    EXPECT_EQ("6", test::Text(host.Control(IDC_AVC_STRENGTH_VALUE)));
    stored = test::AvcParams(host.Read().Get());
    EXPECT_EQ(0x20u, stored.Feature & 0x20);
    EXPECT_EQ(6, stored.nDeblockingStrength);
    EXPECT_EQ(0, test::AvcExtra(host.Read().Get()).lAutoDeblocking);

    test::ChooseComboItem(host.Control(IDC_DEBLOCKING_MODE), 2, false);
    EXPECT_FALSE(test::Shown(strength));
    EXPECT_EQ(2, test::AvcExtra(host.Read().Get()).lAutoDeblocking);
}

TEST_F(AvcPages, NeverOfferOrKeepTheBlackAndWhiteMode) {
    // Black and white falls back to the normal source, and level 9, outside 0 to 2, falls to 0
    // rather than to the nearest level.
    ComPtr<IProfile> profile = Standard([](orbu_params& p) {
        p.isBlackAndWhite = 1;
        p.isCartoon = 0;
        p.psychovisualLevel = 9;
    });
    host.Load(profile.Get());
    host.Show("Visual Enhancements");
    EXPECT_EQ(BST_CHECKED, SendMessageW(host.Control(IDC_AVC_SOURCE_NORMAL), BM_GETCHECK, 0, 0));
    EXPECT_FALSE(test::Enabled(host.Control(IDC_AVC_SOURCE_BLACK_AND_WHITE)));
    orbu_params stored = test::AvcParams(host.Read().Get());
    EXPECT_EQ(0, stored.isBlackAndWhite);
    EXPECT_EQ(0, stored.psychovisualLevel);
    SendMessageW(host.Control(IDC_AVC_SOURCE_CHROMA), BM_CLICK, 0, 0);
    SendMessageW(host.Control(IDC_AVC_PSYCHOVISUAL_HIGH), BM_CLICK, 0, 0);
    stored = test::AvcParams(host.Read().Get());
    EXPECT_EQ(1, stored.isCartoon);
    EXPECT_EQ(2, stored.psychovisualLevel);
}

TEST_F(AvcPages, TakeAStatisticsFileChosenInTheFileDialogAtOnceAndKeepTheOldOneOnCancel) {
    host.Load(Standard([](orbu_params& p) { p.RateMode = 4; }).Get());
    host.Show("Rate Control");
    // Taken outside the callables below, so that it names the test's own thread whichever thread
    // the user's steps run on.
    const DWORD thread = GetCurrentThreadId();
    auto browse = [&](const char* caption, int browse_button, const char* chosen) {
        HWND button = host.ModeControl(browse_button);
        // The click does not return before the dialog closes, so the steps that answer the dialog
        // have to go in as a second callable.
        test::RunWithUser([&] { SendMessageW(button, BM_CLICK, 0, 0); },
                          [&] {
                              HWND dialog = test::WaitForWindow(thread, caption);
                              if (!dialog) return;
                              if (chosen) {
                                  // The name field of the platform's dialog: a combo box or an edit.
                                  SetDlgItemTextA(dialog, 0x47C, chosen);
                                  // Only one of the two ids need exist: setting the text of a
                                  // missing item just fails.
                                  SetDlgItemTextA(dialog, 0x480, chosen);
                              }
                              test::PressAndWait(dialog, chosen ? IDOK : IDCANCEL);
                          });
        test::PumpMessages();
    };
    browse("Save As", IDC_AVC_WRITE_BROWSE, "C:\\users\\first.bin");
    EXPECT_EQ("C:\\users\\first.bin", test::Text(host.ModeControl(IDC_AVC_WRITE_FILE)));
    // A null choice presses Cancel, after which the earlier name must still be in the edit.
    browse("Save As", IDC_AVC_WRITE_BROWSE, nullptr);
    EXPECT_EQ("C:\\users\\first.bin", test::Text(host.ModeControl(IDC_AVC_WRITE_FILE)));

    // The passes share one file.
    ChooseMode(6);
    EXPECT_EQ("C:\\users\\first.bin", test::Text(host.ModeControl(IDC_AVC_READ_FILE)));
    BSTR stored = nullptr;
    host.Read()->get_nth_pass_file(&stored);
    EXPECT_STREQ(L"C:\\users\\first.bin", stored);
    SysFreeString(stored);
}

}  // namespace
