// The six mode pages: the bit rate typed in kbit/s or set with the track bar, the quantiser clamps, the read-only
// rule and the statistics-file row; and the rules in which the H.264 mode pages, the same page on another codec's
// record, differ from them.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>

#include "pages/h264/avc_rate_mode_pages.h"
#include "pages/mpeg4/mpeg4_mode_pages.h"
#include "tests/pages/mpeg4/page_harness.h"

namespace {

// In bit/s. Both are multiples of 400 (50 and 10000 times), so rounding a constant rate leaves a
// clamped value on the limit.
constexpr LONG kMinimum = 20000, kMaximum = 4000000;

// Has to run before the load, which is when the MPEG-4 pages take their limits.
void SetLimits(CBasePropertyPage& data, LONG minimum, LONG maximum) {
    data.m_constraints.video.lMinBitrate = minimum;
    data.m_constraints.video.lMaxBitrate = maximum;
}

// The text is in kbit/s as typed, the stored value in bit/s.
struct KilobitCase {
    bool constant;  // mode 2 rather than mode 3
    const char* text;
    int32_t stored;
};

TEST(Mpeg4ModePages, ReadTheKilobitEditExactlyAndClampItAsANumber) {
    // For the constant rate 516.9 gives 516900, and 1292 whole steps of 400 make 516800. A product
    // falling just short of 516800 would drop a whole step, to 516400. 4294968 kbit/s is
    // 4294968000 bit/s, 704 past the 32-bit range: wrapped, it would clamp to the minimum instead
    // of the maximum, so the clamp has to come before any narrowing.
    const KilobitCase cases[] = {
        {false, "128.2", 128200}, {false, "128.1239", 128123},  // whole bits, truncated
        {true, "516.8", 516800},  {true, "516.9", 516800},      // a multiple of 400
        {false, "abc", kMinimum}, {false, "-5", kMinimum},     {false, "4294968", kMaximum}, {false, "1e300", kMaximum},
    };
    for (const KilobitCase& c : cases) {
        SCOPED_TRACE(c.text);
        PageHarness harness;
        SetLimits(harness.Data(), kMinimum, kMaximum);
        // The two arms of the conditional have unrelated page types, so one is cast to the common
        // base to give the expression a type.
        CMpeg4ModePage& page = c.constant ? static_cast<CMpeg4ModePage&>(harness.Open<CMpeg4ConstantBitrateModePage>())
                                          : harness.Open<CMpeg4AverageBitrateModePage>();
        PageHarness::Load(page);
        PageHarness::TypeAndLeave(page, IDC_BITRATE_EDIT, c.text);
        // Checked before the store: leaving the edit is already enough for the page to take the
        // rate.
        EXPECT_EQ(static_cast<uint32_t>(c.stored), page.CurrentBitrate());
        PageHarness::Store(page);
        EXPECT_EQ(c.stored, harness.Data().m_mpeg4Params.dwBitRate);
    }
}

// The edit shows one decimal, so 123456 reads as 123.5. Parsing that text again would give 123500,
// hence a text that has not changed must leave the exact rate alone.
TEST(Mpeg4ModePages, StoreATypedRateWithTheCaretStillInTheEditAndKeepAnUntouchedOne) {
    PageHarness harness;
    SetLimits(harness.Data(), kMinimum, kMaximum);
    auto& page = harness.Open<CMpeg4AverageBitrateModePage>();
    harness.Data().m_mpeg4Params.dwBitRate = 123456;
    PageHarness::Load(page);
    EXPECT_EQ("123.5", PageHarness::Text(page, IDC_BITRATE_EDIT));
    // Tabbing through the edit changes nothing.
    PageHarness::TypeAndLeave(page, IDC_BITRATE_EDIT, "123.5");
    PageHarness::Store(page);
    EXPECT_EQ(123456, harness.Data().m_mpeg4Params.dwBitRate);

    // The focus stays in the edit, so no focus loss comes first and the store itself has to read
    // the text.
    SetFocus(page.Item(IDC_BITRATE_EDIT));
    PageHarness::SetText(page, IDC_BITRATE_EDIT, "250");
    PageHarness::Store(page);
    EXPECT_EQ(250000, harness.Data().m_mpeg4Params.dwBitRate);
}

// 1000300 holds 2500 whole steps of 400, which makes 1000000 for the constant rate; the average
// rate keeps it as it is. The other two rows lie outside the limits and end on them.
TEST(Mpeg4ModePages, ClampTheLoadedBitRateAndRoundOnlyTheConstantRate) {
    struct Case {
        bool constant;
        int32_t loaded, stored;
    } cases[] = {
        {true, 1000300, 1000000},
        {false, 1000300, 1000300},
        {false, 5000, kMinimum},
        {true, 9000000, kMaximum},
    };
    for (const Case& c : cases) {
        PageHarness harness;
        SetLimits(harness.Data(), kMinimum, kMaximum);
        CMpeg4ModePage& page = c.constant ? static_cast<CMpeg4ModePage&>(harness.Open<CMpeg4ConstantBitrateModePage>())
                                          : harness.Open<CMpeg4AverageBitrateModePage>();
        harness.Data().m_mpeg4Params.dwBitRate = c.loaded;
        PageHarness::Load(page);
        PageHarness::Store(page);
        EXPECT_EQ(c.stored, harness.Data().m_mpeg4Params.dwBitRate) << c.loaded;
    }
}

TEST(Mpeg4ModePages, MoveTheTrackBarToThirtyMillionByKeyboardAndReportIt) {
    PageHarness harness;
    // The upper limit is far beyond the 16 bits in which a scroll notification can carry a
    // position.
    SetLimits(harness.Data(), 100000, 30000000);
    auto& page = harness.Open<CMpeg4FirstPassModePage>();
    harness.Data().m_mpeg4Params.dwBitRate = 1000000;
    PageHarness::Load(page);
    // Empties the count, so that the check below sees the key press alone.
    harness.TakeChanges();
    HWND track = page.Item(IDC_BITRATE_TRACK);
    SetFocus(track);
    // End moves a track bar to its maximum, and the key-up then ends the move. The bar notifies
    // its parent for both, yet the page may report only one change.
    SendMessageW(track, WM_KEYDOWN, VK_END, 0);
    SendMessageW(track, WM_KEYUP, VK_END, 0);
    EXPECT_EQ(1, harness.TakeChanges());
    EXPECT_EQ("30000.0", PageHarness::Text(page, IDC_BITRATE_EDIT));
    PageHarness::Store(page);
    EXPECT_EQ(30000000, harness.Data().m_mpeg4Params.dwBitRate);
}

TEST(Mpeg4ModePages, ClampQuantisersWhenAnEditLosesTheFocusButNotTheOrderOfTheRange) {
    PageHarness harness;
    auto& page = harness.Open<CMpeg4ConstantBitrateModePage>();
    // Shown as unsigned: 4294967296 - 2048 = 4294965248. The store has to turn that text back into
    // -2048.
    harness.Data().m_mpeg4Params.sdwVbvBufSize = -2048;
    PageHarness::Load(page);
    EXPECT_EQ("4294965248", PageHarness::Text(page, IDC_MPEG4_VBV_SIZE));
    PageHarness::SetText(page, IDC_MPEG4_MIN_QUANT, "20");
    PageHarness::SetText(page, IDC_MPEG4_MAX_QUANT, "");
    // Only this edit has the focus to lose, yet its loss corrects the others too: the empty
    // maximum becomes 1 and 45 becomes 31. The minimum of 20 stays although it now exceeds the
    // maximum, since each value is clamped by itself.
    PageHarness::TypeAndLeave(page, IDC_MPEG4_INITIAL_QUANT, "45");
    EXPECT_EQ("20", PageHarness::Text(page, IDC_MPEG4_MIN_QUANT));
    EXPECT_EQ("1", PageHarness::Text(page, IDC_MPEG4_MAX_QUANT));
    EXPECT_EQ("31", PageHarness::Text(page, IDC_MPEG4_INITIAL_QUANT));
    // Counted from the construction of the harness, so load, SetText and the correction of several
    // edits together make one notification.
    EXPECT_EQ(1, harness.TakeChanges());
    PageHarness::Store(page);
    const OLE_IVRA_PARAMS& params = harness.Data().m_mpeg4Params;
    EXPECT_EQ(20, params.dwMinQuant);
    EXPECT_EQ(1, params.dwMaxQuant);
    EXPECT_EQ(31, params.dwQuant);
    EXPECT_EQ(-2048, params.sdwVbvBufSize);
}

TEST(Mpeg4ModePages, LockOnlyTheListedControlsOfAReadOnlyProfile) {
    PageHarness harness;
    harness.Data().m_vbReadOnly = VARIANT_TRUE;
    auto& constant = harness.Open<CMpeg4ConstantBitrateModePage>();
    auto& first = harness.Open<CMpeg4FirstPassModePage>();
    auto& quantizer = harness.Open<CMpeg4QuantizerModePage>();
    // The braced list needs one element type, hence the casts to the base.
    for (CMpeg4ModePage* page : {static_cast<CMpeg4ModePage*>(&constant), static_cast<CMpeg4ModePage*>(&first),
                                 static_cast<CMpeg4ModePage*>(&quantizer)})
        PageHarness::Load(*page);
    EXPECT_FALSE(IsWindowEnabled(constant.Item(IDC_MPEG4_MIN_QUANT)));
    EXPECT_FALSE(IsWindowEnabled(constant.Item(IDC_BITRATE_TRACK)));
    // The rate edit stays open while the track bar for the same rate is locked.
    EXPECT_TRUE(IsWindowEnabled(constant.Item(IDC_BITRATE_EDIT)));
    EXPECT_FALSE(IsWindowEnabled(first.Item(IDC_MPEG4_BROWSE)));
    // The same control is locked on the constant-rate page above, so the rule differs by page and
    // not only by control.
    EXPECT_TRUE(IsWindowEnabled(first.Item(IDC_MPEG4_MIN_QUANT)));
    EXPECT_FALSE(IsWindowEnabled(quantizer.Item(IDC_MPEG4_QUANT)));
}

TEST(Mpeg4ModePages, HideTheBitRateRowWithoutLosingTheRate) {
    PageHarness harness;
    SetLimits(harness.Data(), kMinimum, kMaximum);
    harness.Data().m_bShowBitrate = FALSE;
    auto& page = harness.Open<CMpeg4AnalysisPassModePage>();
    harness.Data().m_mpeg4Params.dwBitRate = 700000;
    PageHarness::Load(page);
    for (int control : {IDC_BITRATE_MIN, IDC_BITRATE_EDIT, IDC_BITRATE_UNIT, IDC_BITRATE_MAX, IDC_BITRATE_TRACK})
        EXPECT_FALSE(PageHarness::IsShown(page.Item(control))) << control;
    // Clearing the record after the load proves that the store writes the rate the page holds, and
    // does not merely leave the record untouched.
    harness.Data().m_mpeg4Params.dwBitRate = 0;
    PageHarness::Store(page);
    EXPECT_EQ(700000, harness.Data().m_mpeg4Params.dwBitRate);
}

TEST(Mpeg4ModePages, TakeTheChosenStatisticsFileAtOnceAndKeepItOnCancel) {
    TemporaryFolder folder;
    const std::wstring path = folder.Path(L"pass.bin");
    PageHarness harness;
    auto& first = harness.Open<CMpeg4FirstPassModePage>();
    PageHarness::Load(first);
    harness.TakeChanges();
    {
        // The driver has to exist before the click, because the click does not return until the
        // dialog has closed.
        ModalDriver driver({ModalDriver::ChooseFile(path)});
        PageHarness::Click(first, IDC_MPEG4_BROWSE);
        EXPECT_EQ(1u, driver.Done());
    }
    char expected[MAX_PATH];
    // The record keeps the path in the ANSI code page, so the expected text is converted the same
    // way. The length of -1 includes the terminator.
    WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, expected, MAX_PATH, nullptr, nullptr);
    EXPECT_STREQ(expected, harness.Data().m_szStatsFile);
    EXPECT_EQ(expected, PageHarness::Text(first, IDC_MPEG4_FILE));
    EXPECT_EQ(1, harness.TakeChanges());

    // The file exists before the second-pass page loads, and the delete button is expected to be
    // hidden all the same.
    WriteFileBytes(path, "statistics");
    auto& second = harness.Open<CMpeg4SecondPassModePage>();
    PageHarness::Load(second);
    // Set behind the page's back after the load, so a cancelled dialog that wrote anything to the
    // record would show up.
    std::strcpy(harness.Data().m_szStatsFile, "kept.bin");
    {
        ModalDriver driver({ModalDriver::Press(IDCANCEL)});
        PageHarness::Click(second, IDC_MPEG4_BROWSE);
        EXPECT_EQ(1u, driver.Done());
    }
    EXPECT_STREQ("kept.bin", harness.Data().m_szStatsFile);
    EXPECT_FALSE(PageHarness::IsShown(second.Item(IDC_MPEG4_DELETE_FILE)));
}

// When the row takes its limits and the file row its file, whether a store shows or hides the row, and how a load
// writes a negative quantiser: where the two codecs' mode pages part.
TEST(RateModePages, KeepEachCodecsMomentsForTheLimitsTheFileAndTheRow) {
    // The openers are plain function pointers, which the lambdas convert to because they capture
    // nothing.
    struct Case {
        const char* codec;
        CProfileSubPageBase& (*open_first_pass)(PageHarness&);
        CProfileSubPageBase& (*open_quantizer)(PageHarness&);
        int file_edit, quantizer_edit;
        const char* created_minimum;   // the row's minimum as the page is created, before any load
        const char* created_file;      // the file edit as the page is created
        const char* loaded_quantizer;  // a quantiser of -1 as a load writes it
        bool row_after_store;          // the row shows after a store with the switch turned off
    } cases[] = {
        {.codec = "H.264",
         .open_first_pass = [](PageHarness& h) -> CProfileSubPageBase& { return h.Open<CAvcFirstPassModePage>(); },
         .open_quantizer = [](PageHarness& h) -> CProfileSubPageBase& { return h.Open<CAvcQuantizerModePage>(); },
         .file_edit = IDC_AVC_WRITE_FILE,
         .quantizer_edit = IDC_AVC_QUANTIZER,
         .created_minimum = "16.00 kbps",
         .created_file = "",
         .loaded_quantizer = "-1",
         .row_after_store = true},
        {.codec = "MPEG-4",
         .open_first_pass = [](PageHarness& h) -> CProfileSubPageBase& { return h.Open<CMpeg4FirstPassModePage>(); },
         .open_quantizer = [](PageHarness& h) -> CProfileSubPageBase& { return h.Open<CMpeg4QuantizerModePage>(); },
         .file_edit = IDC_MPEG4_FILE,
         .quantizer_edit = IDC_MPEG4_QUANT,
         .created_minimum = "10 kbps",  // the template's text
         .created_file = "pass.bin",
         .loaded_quantizer = "4294967295",
         .row_after_store = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codec);
        PageHarness harness;
        CBasePropertyPage& data = harness.Data();
        // Both codecs get the same limits, so a difference in the row comes from when a page reads
        // them. At creation the H.264 page already shows 16000 as 16.00 kbps, while the MPEG-4
        // page still has its template text.
        data.m_constraints.avc.lMinBitrate = data.m_constraints.video.lMinBitrate = 16000;
        data.m_constraints.avc.lMaxBitrate = data.m_constraints.video.lMaxBitrate = 768000;
        std::strcpy(data.m_szStatsFile, "pass.bin");
        CProfileSubPageBase& first = c.open_first_pass(harness);
        EXPECT_EQ(c.created_minimum, PageHarness::Text(first, IDC_BITRATE_MIN));
        EXPECT_EQ(c.created_file, PageHarness::Text(first, c.file_edit));

        PageHarness::Load(first);
        EXPECT_TRUE(PageHarness::IsShown(first.Item(IDC_BITRATE_TRACK)));
        // Turned off between load and store: the MPEG-4 page hides the row on the store, the H.264
        // page leaves it visible.
        data.m_bShowBitrate = FALSE;
        PageHarness::Store(first);
        EXPECT_EQ(c.row_after_store, PageHarness::IsShown(first.Item(IDC_BITRATE_TRACK)));

        // The H.264 page writes the number as signed; the MPEG-4 page writes it as unsigned,
        // 4294967296 - 1.
        data.m_avcParams.nQuantizer = data.m_mpeg4Params.dwQuant = -1;
        CProfileSubPageBase& quantizer = c.open_quantizer(harness);
        PageHarness::Load(quantizer);
        EXPECT_EQ(c.loaded_quantizer, PageHarness::Text(quantizer, c.quantizer_edit));
    }
}

}  // namespace
