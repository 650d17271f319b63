// The encoding-method page: which modes the pages mask offers, which mode page it shows, and the keyboard's way
// through the nested page.
#include <gtest/gtest.h>

#include <vector>

#include "pages/mpeg4/encoding_method_page.h"
#include "tests/pages/mpeg4/page_harness.h"

namespace {

// Reads each item's data rather than its caption, in list order, so a test can compare mode
// numbers. An empty list gives an empty vector, as does the CB_ERR of -1, because the loop then
// never runs.
std::vector<uint32_t> ListedModes(HWND list) {
    std::vector<uint32_t> modes;
    LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        modes.push_back(static_cast<uint32_t>(SendMessageW(list, CB_GETITEMDATA, i, 0)));
    return modes;
}

// Walks only the direct children of the mode frame. IsWindowVisible also requires every ancestor
// to be visible, so this depends on the harness hosting the page in a visible window.
std::vector<HWND> VisibleModePages(const CEncodingMethodPage& page) {
    std::vector<HWND> shown;
    for (HWND child = GetWindow(page.Item(IDC_MPEG4_MODE_FRAME), GW_CHILD); child;
         child = GetWindow(child, GW_HWNDNEXT))
        if (IsWindowVisible(child)) shown.push_back(child);
    return shown;
}

struct ModeCase {
    DWORD bit31, bit30;
    uint32_t rcMode;
    std::vector<uint32_t> listed;
    uint32_t shown;  // the mode whose page shows, which is also what rcMode becomes
    bool file_row;   // of the shown two-pass page
};

TEST(EncodingMethodPage, OffersTheMaskedModesAndShowsExactlyThePageOfTheMode) {
    // Here both flags clear or both set list all six modes, bit 30 alone lists 1 to 3, and bit 31
    // alone lists 4 and 6.
    const ModeCase cases[] = {
        {0, 0, 5, {1, 2, 3, 4, 5, 6}, 5, true},
        {0x80000000, 0x40000000, 2, {1, 2, 3, 4, 5, 6}, 2, false},
        {0, 0x40000000, 2, {1, 2, 3}, 2, false},
        // A mode that the list lacks becomes its first item at once.
        {0, 0x40000000, 5, {1, 2, 3}, 1, false},
        {0x80000000, 0, 6, {4, 6}, 6, false},
        {0x80000000, 0, 4, {4, 6}, 4, false},
    };
    for (const ModeCase& c : cases) {
        PageHarness harness;
        auto& page = harness.Open<CEncodingMethodPage>();
        // The flags and the mode are both in place before the load, so the load sees them
        // together.
        page.SetCodecFlags(c.bit31, c.bit30);
        harness.Data().m_mpeg4Params.rcMode = c.rcMode;
        PageHarness::Load(page);
        SCOPED_TRACE(testing::Message() << "bits " << c.bit31 << "/" << c.bit30 << " mode " << c.rcMode);
        EXPECT_EQ(c.listed, ListedModes(page.Item(IDC_MPEG4_METHOD)));
        EXPECT_EQ(c.shown, harness.Data().m_mpeg4Params.rcMode);
        ASSERT_NE(nullptr, page.ShownModePage());
        EXPECT_EQ(c.shown, page.ShownModePage()->Mode());
        // Comparing whole vectors proves two things at once: the current page is visible, and no
        // sibling is.
        EXPECT_EQ(std::vector<HWND>{page.ShownModePage()->Window()}, VisibleModePages(page));
        EXPECT_TRUE(IsWindowEnabled(page.ShownModePage()->Window()));
        // Only modes from 4 up are asked about the file row. With 0x80000000/0 and mode 6
        // two_choices is true and the row must be hidden; with 0/0 and mode 5 it must show.
        if (c.shown >= 4) {
            bool two_choices = c.bit31 && !c.bit30;
            EXPECT_EQ(!two_choices, PageHarness::IsShown(page.ShownModePage()->Item(IDC_MPEG4_FILE)));
            EXPECT_EQ(!two_choices, PageHarness::IsShown(page.ShownModePage()->Item(IDC_MPEG4_BROWSE)));
        }
    }
}

// The edit travels through the shared record: the 17 typed as the quantiser lands in dwQuant, and
// the next page shows it as its initial quantiser.
TEST(EncodingMethodPage, KeepsAnEditAcrossAModeSwitch) {
    PageHarness harness;
    auto& page = harness.Open<CEncodingMethodPage>();
    harness.Data().m_mpeg4Params.rcMode = ASP_RC_VBR;
    PageHarness::Load(page);
    CMpeg4ModePage* quantizer = page.ShownModePage();
    ASSERT_EQ(ASP_RC_VBR, quantizer->Mode());
    PageHarness::TypeAndLeave(*quantizer, IDC_MPEG4_QUANT, "17");
    PageHarness::Choose(page, IDC_MPEG4_METHOD, 2);  // "Average bit rate"
    EXPECT_EQ(ASP_RC_ABR, harness.Data().m_mpeg4Params.rcMode);
    EXPECT_EQ(17, harness.Data().m_mpeg4Params.dwQuant);
    EXPECT_EQ("17", PageHarness::Text(*page.ShownModePage(), IDC_MPEG4_INITIAL_QUANT));
    EXPECT_GE(harness.TakeChanges(), 2);  // the edit and the choice

    // A mode that no list holds becomes the first one; the page shown before hands its edit on.
    PageHarness::TypeAndLeave(*page.ShownModePage(), IDC_MPEG4_INITIAL_QUANT, "23");
    PageHarness::Store(page);
    // Written after the store and right before the load, so the load is what has to replace the 9.
    harness.Data().m_mpeg4Params.rcMode = 9;
    PageHarness::Load(page);
    EXPECT_EQ(ASP_RC_VBR, harness.Data().m_mpeg4Params.rcMode);
    // The same pointer as at the start: switching back reuses the page object.
    EXPECT_EQ(quantizer, page.ShownModePage());
    EXPECT_EQ("23", PageHarness::Text(*quantizer, IDC_MPEG4_QUANT));
}

TEST(EncodingMethodPage, LetsTheTabKeyIntoTheShownModePageAndOutAgain) {
    PageHarness harness;
    auto& page = harness.Open<CEncodingMethodPage>();
    harness.Data().m_mpeg4Params.rcMode = ASP_RC_CBR;
    PageHarness::Load(page);
    HWND list = page.Item(IDC_MPEG4_METHOD);
    HWND mode_page = page.ShownModePage()->Window();
    HWND control = list;
    bool entered = false, returned = false;
    // The bound of 40 steps ends the walk if the tab order never comes back to the list.
    for (int step = 0; step < 40 && !returned; ++step) {
        // The search starts from the host, so it has to descend through the nested windows, which
        // Windows does only for those with the control-parent style.
        control = GetNextDlgTabItem(harness.Host(), control, FALSE);
        ASSERT_NE(nullptr, control);
        if (IsChild(mode_page, control)) entered = true;
        returned = control == list;
    }
    EXPECT_TRUE(entered);
    EXPECT_TRUE(returned);
}

}  // namespace
