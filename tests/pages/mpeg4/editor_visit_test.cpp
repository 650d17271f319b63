// The MPEG-4 pages inside the registered editor control, hosted by Wine's AtlAxWin container: a visit of every page
// gives each MPEG-4 template back as the pages normalise it, and an edit in a nested mode page reaches the profile.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "mpeg4/asp_params.h"
#include "tests/support/editor_host.h"
#include "tests/support/record_bytes.h"

namespace {

using test::ComPtr;

void VisitAll(HWND tree, HTREEITEM item) {
    for (; item; item = TreeView_GetNextSibling(tree, item)) {
        TreeView_SelectItem(tree, item);
        test::PumpMessages();
        VisitAll(tree, TreeView_GetChild(tree, item));
    }
}

TEST(Mpeg4Editor, GivesEveryMpeg4TemplateBackFromAVisitOfEveryPage) {
    test::EditorHost host;
    host.Open(true);
    int visited = 0;
    for (LONG index = 0; index < test::TemplateCount(); ++index) {
        ComPtr<IProfile> profile = test::TemplateCopy(index);
        ConstraintsBlock limits = test::LimitsOf(profile.Get());
        if (limits.permisions.bH264) continue;
        ++visited;
        OLE_IVRA_PARAMS expected = test::Mpeg4Params(profile.Get());
        // A range that the device's list lacks becomes the list's first entry.
        if (expected.dwMaxMvRange > static_cast<uint32_t>(limits.video.lMaxMV)) expected.dwMaxMvRange = 16;
        host.Load(profile.Get());
        VisitAll(host.Tree(), TreeView_GetRoot(host.Tree()));
        OLE_IVRA_PARAMS seen = test::Mpeg4Params(host.Read().Get());
        SCOPED_TRACE(testing::Message() << "template " << index);
        EXPECT_EQ(expected.dwEncFlag, seen.dwEncFlag);
        EXPECT_EQ(expected.dwQFlag, seen.dwQFlag);
        EXPECT_EQ(expected.rcMode, seen.rcMode);
        EXPECT_EQ(expected.dwBitRate, seen.dwBitRate);
        EXPECT_EQ(expected.dwMaxMvRange, seen.dwMaxMvRange);
        EXPECT_EQ(record_bytes(expected), record_bytes(seen));
    }
    EXPECT_EQ(9, visited);
}

TEST(Mpeg4Editor, TakesARateTypedIntoTheConstantBitRatePage) {
    test::EditorHost host;
    host.Open(true);
    host.Load(test::TemplateNamed(L"Standard").Get());
    host.Show("Encoding Method");
    HWND list = host.Control(IDC_MPEG4_METHOD);
    SendMessageW(list, CB_SETCURSEL, 1, 0);  // "Constant bit rate"
    SendMessageW(host.ShownPage(), WM_COMMAND, MAKEWPARAM(IDC_MPEG4_METHOD, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
    test::PumpMessages();
    HWND mode_page = test::EditorHost::ShownChild(host.Control(IDC_MPEG4_MODE_FRAME));
    ASSERT_TRUE(mode_page);
    test::Type(GetDlgItem(mode_page, IDC_BITRATE_EDIT), "516.8");
    OLE_IVRA_PARAMS seen = test::Mpeg4Params(host.Read().Get());
    EXPECT_EQ(ASP_RC_CBR, seen.rcMode);
    EXPECT_EQ(516800, seen.dwBitRate);
}

}  // namespace
