// The coding-tool, error-resilience, keyframe and FourCC pages.
#include <windows.h>
#include <dshow.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pages/mpeg4/compatibility_page.h"
#include "pages/mpeg4/error_resilience_page.h"
#include "pages/mpeg4/keyframes_page.h"
#include "pages/mpeg4/mpeg4_advanced_page.h"
#include "profiles/profile.h"
#include "tests/pages/mpeg4/filter_chain.h"
#include "tests/pages/mpeg4/page_harness.h"

namespace {

// Checks how the pages turn encoder settings into control states and back. A test prepares the
// harness's shared data, loads a page, usually works its controls and stores, then compares the
// flags or numbers that come out. Device limits, the read-only flag and the custom-matrix flag are
// set before loading, because loading derives the state of the controls from them. Encoder flags
// reach the data at the store, whereas the Simple-profile switch clears the custom-matrix flag
// already at the click. Selected returns a zero-based index, or CB_ERR when a combo box has no
// selection.
LRESULT Selected(CProfileSubPageBase& page, int combo) { return SendMessageW(page.Item(combo), CB_GETCURSEL, 0, 0); }

TEST(Mpeg4AdvancedPage, StoresItsToolsAndKeepsEveryBitThatHasNoControl) {
    PageHarness harness;
    auto& page = harness.Open<CMpeg4AdvancedPage>();
    // Bits of other pages and of none: the reduced tool set, the error-resilience tools, a reserved bit, the
    // bounded warp and the forced reduced tool set.
    constexpr uint32_t kForeign = ASP_ENC_REDUCED_TOOLS | ASP_ENC_ERROR_RESILIENCE_TOOLS | ASP_ENC_RESERVED |
                                  ASP_ENC_GMC_INSIDE_ONLY | ASP_ENC_FORCE_REDUCED_TOOLS;
    OLE_IVRA_PARAMS& params = harness.Data().m_mpeg4Params;
    // The foreign bits go in before the load and have to come out of the store untouched, so the
    // page may replace only the bits that its own controls stand for.
    params.dwEncFlag = ASP_ENC_DEFAULT | kForeign;
    PageHarness::Load(page);
    EXPECT_EQ(1, Selected(page, IDC_QUANTIZATION));  // H.263
    EXPECT_EQ(0, Selected(page, IDC_PIXEL_PRECISION));
    PageHarness::Click(page, IDC_FOUR_MV);
    PageHarness::Store(page);
    // The click toggles four-vector mode from off to on, so that bit is the single difference from
    // the flags loaded.
    EXPECT_EQ(ASP_ENC_DEFAULT | ASP_ENC_4MV | kForeign, params.dwEncFlag);
}

TEST(Mpeg4AdvancedPage, ShowsCustomMatricesAsMpegQuantisationAndStoresThem) {
    PageHarness harness;
    auto& page = harness.Open<CMpeg4AdvancedPage>();
    harness.Data().m_bCustomMatrices = TRUE;
    // The stored flags still say H.263, so the MPEG entry shown below can come only from the
    // custom-matrix flag.
    harness.Data().m_mpeg4Params.dwEncFlag = ASP_ENC_DEFAULT;
    PageHarness::Load(page);
    EXPECT_EQ(0, Selected(page, IDC_QUANTIZATION));
    EXPECT_FALSE(IsWindowEnabled(page.Item(IDC_QUANTIZATION)));
    PageHarness::Store(page);
    // The two quantisation bits exclude each other: the store has to clear the H.263 bit as well
    // as set the MPEG one.
    EXPECT_EQ((ASP_ENC_DEFAULT & ~ASP_ENC_H263_QUANT) | ASP_ENC_MPEG_QUANT, harness.Data().m_mpeg4Params.dwEncFlag);
}

TEST(Mpeg4AdvancedPage, SimpleProfileSwitchRestrictsTheToolsAndTurnsCustomMatricesOffAtOnce) {
    PageHarness harness;
    auto& page = harness.Open<CMpeg4AdvancedPage>();
    CBasePropertyPage& data = harness.Data();
    data.m_bCustomMatrices = TRUE;
    data.m_mpeg4Params.dwEncFlag =
        ASP_ENC_QUARTER_PIXEL | ASP_ENC_MPEG_QUANT | ASP_ENC_B_VOP | ASP_ENC_GMC | ASP_ENC_INTERLACED | ASP_ENC_P_VOP;
    PageHarness::Load(page);
    PageHarness::Click(page, IDC_SIMPLE_PROFILE);
    // Checked before the store on purpose, since the flag has to change with the click itself.
    EXPECT_FALSE(data.m_bCustomMatrices);
    for (int control :
         {IDC_QUANTIZATION, IDC_PIXEL_PRECISION, IDC_BIDIRECTIONAL_VOP, IDC_GLOBAL_MOTION, IDC_INTERLACED_VOP})
        EXPECT_FALSE(IsWindowEnabled(page.Item(control))) << control;
    EXPECT_TRUE(IsWindowEnabled(page.Item(IDC_PREDICTED_VOP)));
    PageHarness::Store(page);
    // Quarter pixel turns into half pixel and MPEG quantisation into H.263, while B-VOPs, global
    // motion and interlacing are dropped. The P-VOP bit is the only one of the starting flags that
    // survives.
    EXPECT_EQ(ASP_ENC_HALF_PIXEL | ASP_ENC_H263_QUANT | ASP_ENC_P_VOP, data.m_mpeg4Params.dwEncFlag);
    EXPECT_EQ(1, harness.TakeChanges());
}

// The Advanced page offers a tool only where the device allows it; the Simple-profile switch and custom matrices
// take away the tools that they fix. Every row starts from a device that allows every tool.
TEST(Mpeg4AdvancedPage, OffersEachToolThatTheDeviceAllows) {
    constexpr int kTools[] = {IDC_QUANTIZATION,    IDC_PIXEL_PRECISION, IDC_BIDIRECTIONAL_VOP,
                              IDC_FOUR_MV,         IDC_PREDICTED_VOP,   IDC_SPATIAL_PREDICTION,
                              IDC_UNRESTRICTED_MV, IDC_GLOBAL_MOTION,   IDC_INTERLACED_VOP};
    // One row pairs at most one refused device limit with the two switches. The disabled list has
    // to be complete, because a tool missing from it is expected to be enabled. In the last row
    // the lists add up: the five tools that the Simple profile fixes, plus four vectors refused by
    // the device.
    struct Case {
        const char* what;
        BOOL VideoConstraints::*refused;  // null: every tool allowed
        bool custom_matrices, simple_profile;
        std::vector<int> disabled;
    } cases[] = {
        {"every tool allowed", nullptr, false, false, {}},
        {"no MPEG quantisation", &VideoConstraints::bMPEGQuantization, false, false, {IDC_QUANTIZATION}},
        {"no quarter pixel", &VideoConstraints::bQuarterPixel, false, false, {IDC_PIXEL_PRECISION}},
        {"no B-VOPs", &VideoConstraints::bBVOP, false, false, {IDC_BIDIRECTIONAL_VOP}},
        {"no four vectors", &VideoConstraints::b4MV, false, false, {IDC_FOUR_MV}},
        {"no P-VOPs", &VideoConstraints::bPVOP, false, false, {IDC_PREDICTED_VOP}},
        {"no spatial prediction", &VideoConstraints::bSPED, false, false, {IDC_SPATIAL_PREDICTION}},
        {"no unrestricted vectors", &VideoConstraints::bUMV, false, false, {IDC_UNRESTRICTED_MV}},
        {"no global motion", &VideoConstraints::bGMC, false, false, {IDC_GLOBAL_MOTION}},
        {"no interlace", &VideoConstraints::bInterlace, false, false, {IDC_INTERLACED_VOP}},
        {"custom matrices", nullptr, true, false, {IDC_QUANTIZATION}},
        {"the Simple profile",
         nullptr,
         false,
         true,
         {IDC_QUANTIZATION, IDC_PIXEL_PRECISION, IDC_BIDIRECTIONAL_VOP, IDC_GLOBAL_MOTION, IDC_INTERLACED_VOP}},
        {"the Simple profile on a device without four vectors",
         &VideoConstraints::b4MV,
         false,
         true,
         {IDC_QUANTIZATION, IDC_PIXEL_PRECISION, IDC_BIDIRECTIONAL_VOP, IDC_FOUR_MV, IDC_GLOBAL_MOTION,
          IDC_INTERLACED_VOP}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PageHarness harness;
        CBasePropertyPage& data = harness.Data();
        VideoConstraints& video = data.m_constraints.video;
        // Walks the limits as a run of BOOLs, so it relies on the fields from bMPEGQuantization to
        // bResyncMarkers being declared together and in that order.
        for (BOOL* allowed = &video.bMPEGQuantization; allowed <= &video.bResyncMarkers; ++allowed) *allowed = TRUE;
        // Has to follow the loop, which would otherwise grant the refused tool again.
        if (c.refused) video.*c.refused = FALSE;
        data.m_bCustomMatrices = c.custom_matrices;
        auto& page = harness.Open<CMpeg4AdvancedPage>();
        PageHarness::Load(page);
        // Clicked only after the load, because the switch is a control of the page and not a value
        // set in the data here.
        if (c.simple_profile) PageHarness::Click(page, IDC_SIMPLE_PROFILE);
        EXPECT_TRUE(IsWindowEnabled(page.Item(IDC_SIMPLE_PROFILE)));
        for (int tool : kTools) {
            // Tools are compared in both directions, so a tool disabled without reason fails just
            // like one left enabled.
            const bool disabled = std::find(c.disabled.begin(), c.disabled.end(), tool) != c.disabled.end();
            EXPECT_EQ(!disabled, IsWindowEnabled(page.Item(tool)) != FALSE) << tool;
        }
    }
}

TEST(ErrorResiliencePage, PassesItsBitsThroughWhereTheTargetDoesNotStream) {
    PageHarness harness;
    auto& page = harness.Open<CErrorResiliencePage>();
    CBasePropertyPage& data = harness.Data();
    data.m_constraints.permisions.bStreamable = FALSE;
    data.m_mpeg4Params.dwEncFlag = ASP_ENC_DEFAULT | ASP_ENC_RESYNC | ASP_ENC_RVLC;
    data.m_mpeg4Params.dwVpLen = 1024;
    PageHarness::Load(page);
    for (int control : {IDC_RESYNC, IDC_PACKET_SIZE, IDC_PACKET_SIZE_LABEL, IDC_DATA_PARTITIONING, IDC_RVLC})
        EXPECT_FALSE(IsWindowEnabled(page.Item(control))) << control;
    // Disabling a control stops the user's input but not a text set by the program, so the box can
    // still be emptied.
    PageHarness::SetText(page, IDC_PACKET_SIZE, "");
    PageHarness::Store(page);
    // Both bits survive although their controls are disabled: a locked page must not strip flags
    // that the profile already carries.
    EXPECT_EQ(ASP_ENC_DEFAULT | ASP_ENC_RESYNC | ASP_ENC_RVLC, data.m_mpeg4Params.dwEncFlag);
    // The packet length is read from its box even here, so the emptied box replaces 1024 with 0.
    EXPECT_EQ(0, data.m_mpeg4Params.dwVpLen);
}

TEST(ErrorResiliencePage, OffersThePacketSizeWithResyncMarkers) {
    PageHarness harness;
    auto& page = harness.Open<CErrorResiliencePage>();
    CBasePropertyPage& data = harness.Data();
    data.m_constraints.permisions.bStreamable = TRUE;
    data.m_constraints.video.bResyncMarkers = TRUE;
    data.m_mpeg4Params.dwEncFlag = ASP_ENC_DEFAULT;
    PageHarness::Load(page);
    EXPECT_TRUE(IsWindowEnabled(page.Item(IDC_RESYNC)));
    // The limits allow packets, but the size stays locked until resync markers are switched on by
    // the click below.
    EXPECT_FALSE(IsWindowEnabled(page.Item(IDC_PACKET_SIZE)));
    PageHarness::Click(page, IDC_RESYNC);
    EXPECT_TRUE(IsWindowEnabled(page.Item(IDC_PACKET_SIZE)));
    EXPECT_FALSE(IsWindowEnabled(page.Item(IDC_DATA_PARTITIONING)));
    PageHarness::Store(page);
    EXPECT_EQ(ASP_ENC_DEFAULT | ASP_ENC_RESYNC, data.m_mpeg4Params.dwEncFlag);
}

// With type 0 the range is 5 to 10000, so 3 and 20000 become 5 and 10000. A maximum below the
// minimum is raised to it: 12 and 4 give 12 and 12. A minimum that is too large ends one below the
// upper limit, as in 9999 and 10000, or 149 and 150 with type 13. Read as a signed 32-bit number,
// 4000000000 would be negative and end at 5 instead.
TEST(KeyframesPage, ClampsBothIntervalsWhenAnEditLosesTheFocus) {
    struct Case {
        LONG type;
        const char *minimum, *maximum;
        int32_t stored_minimum, stored_maximum;
    } cases[] = {
        {0, "3", "20000", 5, 10000},
        {0, "12", "4", 12, 12},
        {0, "", "", 5, 5},
        // Compared as the unsigned numbers they are, long numbers end at the maximum.
        {0, "4000000000", "3000000000", 9999, 10000},
        {13, "500", "500", 149, 150},
        {14, "30", "100", 30, 100},
    };
    for (const Case& c : cases) {
        PageHarness harness;
        auto& page = harness.Open<CKeyframesPage>();
        harness.Data().m_lType = c.type;
        PageHarness::Load(page);
        PageHarness::SetText(page, IDC_MIN_KEYFRAME, c.minimum);
        // Leaving the maximum box corrects both boxes, so the minimum above needs no focus change
        // of its own.
        PageHarness::TypeAndLeave(page, IDC_MAX_KEYFRAME, c.maximum);
        PageHarness::Store(page);
        EXPECT_EQ(c.stored_minimum, harness.Data().m_mpeg4Params.dwMinGop) << c.minimum;
        EXPECT_EQ(c.stored_maximum, harness.Data().m_mpeg4Params.dwMaxGop) << c.maximum;
    }
}

TEST(CompatibilityPage, SelectsTheFirstFourCCForAnUnknownOneAndLocksAReadOnlyProfile) {
    PageHarness harness;
    harness.Data().m_vbReadOnly = VARIANT_TRUE;
    auto& page = harness.Open<CCompatibilityPage>();
    PageHarness::Load(page);
    EXPECT_EQ(0, Selected(page, IDC_FOURCC));
    EXPECT_EQ("OBRX", PageHarness::Text(page, IDC_FOURCC));
    EXPECT_FALSE(IsWindowEnabled(page.Item(IDC_FOURCC)));
    EXPECT_EQ(6, SendMessageW(page.Item(IDC_FOURCC), CB_GETCOUNT, 0, 0));
    // Each entry's item data carries the numeric code beside the visible text, so a wrong pairing
    // would show here.
    EXPECT_EQ(static_cast<LRESULT>(make_fourcc("XVID")), SendMessageW(page.Item(IDC_FOURCC), CB_GETITEMDATA, 3, 0));
}

// A read-only profile keeps its FourCC locked unless the filter downstream is the AVI multiplexer.
// CLSID_NULL stands in for any other filter.
TEST(CompatibilityPage, LetsTheFourCCBeChosenOnAReadOnlyProfileOnlyBeforeTheAviMultiplexer) {
    struct Case {
        const CLSID* downstream;
        bool enabled;
    } cases[] = {{&CLSID_AviDest, true}, {&CLSID_NULL, false}};
    for (const Case& c : cases) {
        PageHarness harness;
        CBasePropertyPage& data = harness.Data();
        platform::ComPtr<IProfile> profile;
        ASSERT_EQ(S_OK,
                  CProfile::CreateInstance(nullptr, IID_IProfile, reinterpret_cast<void**>(profile.GetAddressOf())));
        // XVID is not the first entry, so seeing it after the load proves that the profile's own
        // code was found and not the fallback.
        ASSERT_EQ(S_OK, profile->put_fourCC(make_fourcc("XVID")));
        data.m_spProfile = profile;
        data.m_spFilter = MakeFilterChain(*c.downstream);
        data.m_vbReadOnly = VARIANT_TRUE;
        auto& page = harness.Open<CCompatibilityPage>();
        PageHarness::Load(page);
        EXPECT_EQ("XVID", PageHarness::Text(page, IDC_FOURCC));
        EXPECT_EQ(c.enabled, IsWindowEnabled(page.Item(IDC_FOURCC)) != FALSE);
        // Index 5 is the last of the six entries. The harness selects it even in the row where the
        // box is disabled.
        PageHarness::Choose(page, IDC_FOURCC, 5);
        PageHarness::Store(page);
        LONG stored = 0;
        profile->get_fourCC(&stored);
        // Expected in both rows: the store writes the selected code whether or not the box is
        // enabled, so the lock lies in the control alone.
        EXPECT_EQ(make_fourcc("MPG4"), stored);
    }
}

}  // namespace
