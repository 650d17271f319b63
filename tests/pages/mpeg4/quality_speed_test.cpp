// The quality page's presets, detail flags and lists, and the hidden thread-priority list of the encoder page.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include "pages/mpeg4/mpeg4_encoder_page.h"
#include "pages/mpeg4/quality_speed_page.h"
#include "tests/pages/mpeg4/page_harness.h"

namespace {

// Drives the quality page, and at the end the encoder page, through real window controls and
// checks what comes back in the shared data block. A test opens a page in a PageHarness, writes
// the block, calls Load to fill the controls, acts on them, and calls Store to write them back.
// The block has to be set before Load, because the controls show what was there at that moment.
// The helper here gives a combo's selected index, or CB_ERR (-1) when nothing is selected.
LRESULT Selected(CProfileSubPageBase& page, int combo) { return SendMessageW(page.Item(combo), CB_GETCURSEL, 0, 0); }

struct PresetCase {
    uint32_t loaded;
    // Doubles as the expected state of the detail controls: they are enabled at 0 and disabled at
    // any other index.
    LRESULT preset;  // index in the list; 0 is "Custom..."
    uint32_t stored;
};

TEST(QualitySpeedPage, ShowsAPresetOrTheFlagsOneByOne) {
    const PresetCase cases[] = {
        {ASP_PRESET_BEST, 5, ASP_PRESET_BEST},
        {ASP_PRESET_FASTEST, 1, ASP_PRESET_FASTEST},
        // Without a search bit the first search, "None", is what the list shows and stores.
        {0, 0, ASP_Q_SEARCH_NONE},
        {ASP_Q_SEARCH_EPZS2 | ASP_Q_NC_NORMAL | ASP_Q_LOW_NOISE | ASP_Q_HIGH_NOISE | ASP_Q_AUTO_ACDC, 0,
         ASP_Q_SEARCH_EPZS2 | ASP_Q_NC_NORMAL | ASP_Q_LOW_NOISE | ASP_Q_HIGH_NOISE | ASP_Q_AUTO_ACDC},
    };
    // A new harness for each row keeps the flags and control states of one case out of the next.
    for (const PresetCase& c : cases) {
        SCOPED_TRACE(c.loaded);
        PageHarness harness;
        auto& page = harness.Open<CQualitySpeedPage>();
        harness.Data().m_mpeg4Params.dwQFlag = c.loaded;
        PageHarness::Load(page);
        EXPECT_EQ(c.preset, Selected(page, IDC_QUALITY_PRESET));
        bool custom = c.preset == 0;
        EXPECT_EQ(custom, IsWindowEnabled(page.Item(IDC_MOTION_SEARCH)) != FALSE);
        EXPECT_EQ(custom, IsWindowEnabled(page.Item(IDC_LOW_NOISE)) != FALSE);
        // Nothing was touched since Load, so this shows what a mere visit does to the flags: 0
        // gains the "None" search bit, while the last row keeps both of its noise bits.
        PageHarness::Store(page);
        EXPECT_EQ(c.stored, harness.Data().m_mpeg4Params.dwQFlag);
    }
}

// A click on one noise level clears the other; a loaded pair stays as it was until then.
TEST(QualitySpeedPage, LetsTheUserCheckOnlyOneNoiseLevel) {
    PageHarness harness;
    auto& page = harness.Open<CQualitySpeedPage>();
    harness.Data().m_mpeg4Params.dwQFlag = ASP_Q_SEARCH_EPZS | ASP_Q_LOW_NOISE | ASP_Q_HIGH_NOISE;
    PageHarness::Load(page);
    auto checked = [&](int box) { return IsDlgButtonChecked(page.Window(), box) == BST_CHECKED; };
    EXPECT_TRUE(checked(IDC_LOW_NOISE) && checked(IDC_HIGH_NOISE));
    // High comes first because both boxes start checked. The later rounds then find their box
    // cleared by the round before, so each level is seen to clear the other.
    for (int box : {IDC_HIGH_NOISE, IDC_LOW_NOISE, IDC_HIGH_NOISE}) {
        const int other = box == IDC_LOW_NOISE ? IDC_HIGH_NOISE : IDC_LOW_NOISE;
        // A click toggles the box, so one that is already checked has to be cleared first for the
        // next click to check it.
        if (checked(box)) PageHarness::Click(page, box);
        PageHarness::Click(page, box);
        EXPECT_TRUE(checked(box)) << box;
        EXPECT_FALSE(checked(other)) << box;
    }
}

TEST(QualitySpeedPage, ChoosingAPresetShowsItsFlagsAndCustomKeepsThemForEditing) {
    PageHarness harness;
    auto& page = harness.Open<CQualitySpeedPage>();
    // A reference into the harness's block, so the checks after Store read the stored values
    // without fetching them again.
    OLE_IVRA_PARAMS& params = harness.Data().m_mpeg4Params;
    params.dwQFlag = ASP_PRESET_BEST;
    // The threshold is no part of the preset flags: choosing "Fast encoding" switches scene cut
    // off, yet 70 must still be there when the box is checked again below.
    params.dwSceneCutThrd = 70;
    PageHarness::Load(page);
    PageHarness::Choose(page, IDC_QUALITY_PRESET, 2);  // "Fast encoding"
    EXPECT_TRUE(page.IsChecked(IDC_HIGH_NOISE));
    EXPECT_FALSE(page.IsChecked(IDC_SCENE_CUT));
    EXPECT_FALSE(IsWindowEnabled(page.Item(IDC_HIGH_NOISE)));

    PageHarness::Choose(page, IDC_QUALITY_PRESET, 0);
    EXPECT_TRUE(IsWindowEnabled(page.Item(IDC_HIGH_NOISE)));
    PageHarness::Click(page, IDC_LOW_NOISE);  // the two noise levels exclude each other
    EXPECT_FALSE(page.IsChecked(IDC_HIGH_NOISE));
    PageHarness::Click(page, IDC_SCENE_CUT);
    EXPECT_TRUE(IsWindowEnabled(page.Item(IDC_SCENE_CUT_THRESHOLD)));
    EXPECT_EQ("70 %", PageHarness::Text(page, IDC_SCENE_CUT_VALUE));
    // TBM_SETPOS moves the slider without notifying its parent, so Store has to read the position
    // from the control itself to arrive at 30.
    SendMessageW(page.Item(IDC_SCENE_CUT_THRESHOLD), TBM_SETPOS, TRUE, 30);
    PageHarness::Store(page);
    // Custom starts from the flags of the chosen preset: high noise is swapped for low and scene
    // cut is added, and every other bit of ASP_PRESET_FAST must survive.
    EXPECT_EQ((ASP_PRESET_FAST & ~ASP_Q_HIGH_NOISE) | ASP_Q_LOW_NOISE | ASP_Q_SCENE_CUT, params.dwQFlag);
    EXPECT_EQ(30, params.dwSceneCutThrd);
}

TEST(QualitySpeedPage, OffersTheRangesThatTheDeviceAllowsAndKeepsTheRangeWhenItAllowsNone) {
    struct Case {
        LONG device_limit;
        uint32_t loaded;
        LRESULT offered;
        // With a limit of 1024 the loaded 256 is among the seven entries and stays. With 100 only
        // three are offered, 128 is not one of them, and 16 is stored. With 8 the list is empty,
        // so there is nothing to select and 128 must be left alone.
        uint32_t stored;
    } cases[] = {{1024, 256, 7, 256}, {100, 128, 3, 16}, {8, 128, 0, 128}};
    for (const Case& c : cases) {
        PageHarness harness;
        auto& page = harness.Open<CQualitySpeedPage>();
        // Set after the page is opened, so the list has to follow the limit as it stands at Load.
        harness.Data().m_constraints.video.lMaxMV = c.device_limit;
        harness.Data().m_mpeg4Params.dwMaxMvRange = c.loaded;
        PageHarness::Load(page);
        EXPECT_EQ(c.offered, SendMessageW(page.Item(IDC_MV_RANGE), CB_GETCOUNT, 0, 0));
        PageHarness::Store(page);
        EXPECT_EQ(c.stored, harness.Data().m_mpeg4Params.dwMaxMvRange) << c.device_limit;
    }
}

TEST(Mpeg4EncoderPage, KeepsAPriorityThatItsHiddenListLacks) {
    struct Case {
        // Both values agree in every row. 3 lies just above THREAD_PRIORITY_HIGHEST (2) and
        // matches no named priority.
        LONG loaded, stored;
    } cases[] = {
        {THREAD_PRIORITY_HIGHEST, THREAD_PRIORITY_HIGHEST}, {3, 3}, {THREAD_PRIORITY_IDLE, THREAD_PRIORITY_IDLE}};
    for (const Case& c : cases) {
        PageHarness harness;
        harness.Data().m_lPriority = c.loaded;
        auto& page = harness.Open<CMpeg4EncoderPage>();
        PageHarness::Load(page);
        // Put back so that Store starts from the loaded value whatever opening and loading did to
        // the block; only Store can then be the cause of a change.
        harness.Data().m_lPriority = c.loaded;
        PageHarness::Store(page);
        EXPECT_EQ(c.stored, harness.Data().m_lPriority);
        EXPECT_FALSE(PageHarness::IsShown(page.Item(IDC_THREAD_PRIORITY)));
    }
}

}  // namespace
