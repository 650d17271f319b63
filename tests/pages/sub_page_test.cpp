// The sub-page framework and its shared parts on a page of the tests' own: the change notification, the validation
// points, the clamp, the list helpers, the bit-rate texts and the bit-rate row's reading of typed rates.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pages/base_property_page.h"
#include "pages/bitrate_row.h"
#include "pages/combo_lists.h"
#include "pages/profile_sub_page.h"
#include "platform/com_ptr.h"
#include "resources/type_library.h"
#include "tests/pages/sub_page_test.h"
#include "tests/pages/ui_driver.h"

namespace {

// The smallest page the framework accepts: IDD names its dialog template, and the overrides only
// pass messages on and record validations, so the behaviour under test is the framework's own.
class TestPage final : public CProfileSubPage<TestPage> {
public:
    enum { IDD = IDD_TEST_SUB_PAGE };
    using CProfileSubPage::CProfileSubPage;

    int validations = 0;
    // Starts at -1, a value that neither loading (0) nor storing (1) passes in.
    int last_storing = -1;
    using CProfileSubPageBase::ClampEditValue;

private:
    PageAnswer OnPageMessage(UINT, WPARAM, LPARAM, LRESULT&) override { return PageAnswer::PassedOn; }
    // Only records the call and changes no control, so validation cannot disturb the texts that a
    // test reads.
    void ValidateEdits(int storing, int) override {
        ++validations;
        last_storing = storing;
    }
};

// Receives the page's WM_PAGE_CHANGED.
class Editor {
public:
    // A popup that is never shown, serving both as the page's parent and as the target of its
    // notifications.
    Editor() {
        m_window =
            CreateWindowExW(0, L"Static", L"editor", WS_POPUP, 0, 0, 500, 300, nullptr, nullptr, nullptr, nullptr);
    }
    ~Editor() { DestroyWindow(m_window); }
    HWND Window() const { return m_window; }

    // The WM_PAGE_CHANGED messages waiting in the queue, taken out of it.
    int TakeChanges() {
        // Only this window's change messages are counted and removed; whatever else is waiting is
        // dispatched afterwards, so it cannot spill into the next count.
        int changes = 0;
        MSG message;
        while (PeekMessageW(&message, m_window, WM_PAGE_CHANGED, WM_PAGE_CHANGED, PM_REMOVE)) ++changes;
        test::PumpMessages();
        return changes;
    }

private:
    HWND m_window;
};

class SubPage : public ::testing::Test {
protected:
    void SetUp() override {
        // The notification target is set before the page exists, so changes posted during its
        // creation arrive here too.
        data.m_hwndNotify = editor.Window();
        ASSERT_TRUE(page.Create(editor.Window()));
        // Discards the changes posted while the page was created, so every test starts counting at
        // zero.
        editor.TakeChanges();
    }

    HWND Item(int id) { return GetDlgItem(page.Window(), id); }
    // Imitates a control's notification: id in the low word, code in the high word and the
    // control's handle in lParam.
    void Command(int id, WORD code) {
        SendMessageW(page.Window(), WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(Item(id)));
    }
    std::string Text(int id) {
        char text[256] = {};
        GetDlgItemTextA(page.Window(), id, text, sizeof(text));
        return text;
    }

    // Members are destroyed in reverse order: first the page, then the data it points to, and last
    // the window that was its parent.
    Editor editor;
    CBasePropertyPage data;
    TestPage page{&data};
};

TEST_F(SubPage, PostsOneChangeForEveryClickSelectionLostFocusAndFinishedTrackBarMove) {
    Command(IDC_TEST_BUTTON, BN_CLICKED);
    Command(IDC_TEST_LIST, CBN_SELCHANGE);
    Command(IDC_TEST_NUMBER, EN_KILLFOCUS);
    EXPECT_EQ(3, editor.TakeChanges());

    // Single keystrokes and an opening list are not finished changes, so they post nothing.
    Command(IDC_TEST_NUMBER, EN_CHANGE);
    Command(IDC_TEST_LIST, CBN_DROPDOWN);
    EXPECT_EQ(0, editor.TakeChanges());

    // The track bar, control 228, reports the end of a mouse drag with this notification.
    NMHDR released{Item(228), 228, static_cast<UINT>(NM_RELEASEDCAPTURE)};
    SendMessageW(page.Window(), WM_NOTIFY, 228, reinterpret_cast<LPARAM>(&released));
    EXPECT_EQ(1, editor.TakeChanges());

    // The keyboard: a step, then the end of the move.
    SendMessageW(Item(228), WM_KEYDOWN, VK_RIGHT, 0);
    SendMessageW(Item(228), WM_KEYUP, VK_RIGHT, 0);
    EXPECT_EQ(1, editor.TakeChanges());
}

TEST_F(SubPage, ValidatesOnALostFocusAndBeforeEveryExchange) {
    Command(IDC_TEST_NUMBER, EN_KILLFOCUS);
    EXPECT_EQ(1, page.validations);
    // A lost focus validates like a store (1), while loading passes 0.
    EXPECT_EQ(1, page.last_storing);
    SendMessageW(page.Window(), WM_PAGE_EXCHANGE, PAGE_LOAD, 0);
    EXPECT_EQ(0, page.last_storing);
    SendMessageW(page.Window(), WM_PAGE_EXCHANGE, PAGE_STORE, 0);
    EXPECT_EQ(1, page.last_storing);
    EXPECT_EQ(3, page.validations);
    Command(IDC_TEST_BUTTON, BN_CLICKED);
    // A button click posts a change but does not validate, so the count stays at three: one lost
    // focus and two exchanges.
    EXPECT_EQ(3, page.validations);
}

TEST_F(SubPage, NeverTakesAnExchangeForTheDefaultButtonMessage) {
    // WM_PAGE_EXCHANGE is DM_SETDEFID's number: a page that left it to the dialog manager would move its default.
    SendMessageW(page.Window(), WM_PAGE_EXCHANGE, PAGE_LOAD, 0);
    // The answer holds the default button's id in the low word and DC_HASDEFID in the high word;
    // it must still name the template's button after the exchange.
    EXPECT_EQ(MAKELONG(IDC_TEST_BUTTON, DC_HASDEFID), SendMessageW(page.Window(), DM_GETDEFID, 0, 0));
}

// The number is cut to a multiple of the step and then held within the range: with step 5, 17
// becomes 15 and -7 becomes -5, not -10. Text without a number counts as 0.
TEST_F(SubPage, ClampsANumberTowardZeroToItsStepAndIntoItsRange) {
    struct Case {
        const char* typed;
        BOOL is_signed;
        int minimum, maximum, step;
        const char* shown;
    } cases[] = {
        {"17", TRUE, 0, 300, 5, "15"},
        {"1000", TRUE, 0, 300, 5, "300"},
        {"abc", TRUE, 0, 300, 5, "0"},
        {"-7", TRUE, -100, 300, 5, "-5"},
        {"-500", TRUE, -100, 300, 5, "-100"},
        {"60", FALSE, 0, 51, 1, "51"},
        {"", FALSE, 0, 51, 1, "0"},
        {"40", FALSE, 0, 30, 1, "30"},
        // Read unsigned, compared signed: 3,000,000,000 lies below any minimum.
        {"3000000000", FALSE, 1, 10000, 1, "1"},
    };
    for (const Case& c : cases) {
        SetDlgItemTextA(page.Window(), IDC_TEST_NUMBER, c.typed);
        EXPECT_EQ(1, page.ClampEditValue(IDC_TEST_NUMBER, c.is_signed, c.minimum, c.maximum, c.step));
        EXPECT_EQ(c.shown, Text(IDC_TEST_NUMBER)) << "typed \"" << c.typed << "\"";
    }
}

TEST_F(SubPage, SelectsListItemsByTheirData) {
    HWND list = Item(IDC_TEST_LIST);
    // An empty list has no data to return, so the answer is CB_ERR seen as unsigned, 0xFFFFFFFF.
    EXPECT_EQ(static_cast<uint32_t>(CB_ERR), GetComboSelData(list));
    EXPECT_FALSE(SelectComboByData(list, 1, false));
    EXPECT_EQ(CB_ERR, SendMessageW(list, CB_GETCURSEL, 0, 0));

    for (uint32_t value : {0x10u, 0x6u, 0x1u}) {
        LRESULT index = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("item"));
        SendMessageW(list, CB_SETITEMDATA, index, value);
    }
    EXPECT_EQ(0x10u, GetComboSelData(list));  // nothing selected: the first item's
    EXPECT_TRUE(SelectComboByData(list, 0x1, false));
    EXPECT_EQ(2, SendMessageW(list, CB_GETCURSEL, 0, 0));
    // With the last argument true, a shared bit is enough: 0x4 is contained in 0x6, the second
    // item, but not in 0x10.
    EXPECT_TRUE(SelectComboByData(list, 0x4, true));
    EXPECT_EQ(0x6u, GetComboSelData(list));
    // Zero shares a bit with nothing. A failed search returns false and selects the first item, in
    // the exact mode below as well.
    EXPECT_FALSE(SelectComboByData(list, 0, true));
    EXPECT_EQ(0, SendMessageW(list, CB_GETCURSEL, 0, 0));
    EXPECT_FALSE(SelectComboByData(list, 0x4, false));
    EXPECT_EQ(0, SendMessageW(list, CB_GETCURSEL, 0, 0));
}

// The unit is chosen before rounding, so 999,999 stays in kbps and reads "1000.00 kbps". Negative
// rates and those from 1,000,000,000 up have no unit and show question marks.
TEST(FormatBitrate, WritesEachRangeInItsUnit) {
    struct Case {
        LONG bitrate;
        const char* text;
    } cases[] = {
        {0, "0 bps"},
        {999, "999 bps"},
        {1000, "1.00 kbps"},
        {999999, "1000.00 kbps"},
        {1000000, "1.00 Mbps"},
        {999999999, "1000.00 Mbps"},
        {1000000000, "??? bps"},
        {-1, "??? bps"},
    };
    for (const Case& c : cases) {
        char buffer[256];
        EXPECT_STREQ(c.text, FormatBitrate(buffer, c.bitrate)) << c.bitrate;
    }
}

TEST_F(SubPage, ReadsATypedBitRateExactlyAndWithinItsLimits) {
    BitrateRow row;
    // Binds the row to the page's controls: 228 is the track bar, 231 the edit box, and 290 and
    // 291 show the limits.
    row.InitBitrateRow(page.Window());
    ASSERT_TRUE(row.Exists());
    row.SetRange(1200, 50000000);
    EXPECT_EQ("1.20 kbps", Text(290));
    EXPECT_EQ("50.00 Mbps", Text(291));
    // Rates are typed in kbps and held in bps, so "128.2" gives 128,200. "4294968" would be
    // 4,294,968,000 bps, just past 32 bits; it has to end at the upper limit instead of wrapping
    // round to 704.
    struct Case {
        const char* typed;
        uint32_t bitrate;
    } cases[] = {
        {"128.2", 128200}, {"516.8", 516800}, {"4294968", 50000000}, {"-5", 1200},
        {"abc", 1200},     {"0.5", 1200},     {"1e300", 50000000},   {"30000", 30000000},
    };
    for (const Case& c : cases) {
        SetDlgItemTextA(page.Window(), 231, c.typed);
        row.ReadEdit();
        EXPECT_EQ(c.bitrate, row.Value()) << "typed \"" << c.typed << "\"";
        // The track bar's position is the rate itself in bps, so it has to follow each value read.
        EXPECT_EQ(static_cast<LRESULT>(c.bitrate), SendMessageW(Item(228), TBM_GETPOS, 0, 0));
    }
    // The row's own text is not read again: 123,456 shows as "123.5" and stays 123,456.
    row.SetBitrateValue(123456);
    EXPECT_EQ("123.5", Text(231));
    row.ReadEdit();
    EXPECT_EQ(123456u, row.Value());

    // Rounding goes down to a multiple of the step: 516,799 holds 1291 whole steps of 400, which
    // gives 516,400.
    row.SetRounding(400);
    row.SetBitrateValue(516799);
    EXPECT_EQ(516400u, row.Value());
}

TEST(PageData, WritesBackAStatisticsPathThatEightBitTextCannotHoldOnlyWhenAPageChangedIt) {
    platform::ComPtr<IProfile> profile;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_Profile, nullptr, CLSCTX_INPROC_SERVER, IID_IProfile,
                                     reinterpret_cast<void**>(profile.GetAddressOf())));
    const wchar_t* path = L"C:\\\x0412\x0438\x0434\x0435\x043E\\pass.bin";  // Cyrillic, beyond code page 1252
    BSTR given = SysAllocString(path);
    ASSERT_EQ(S_OK, profile->put_nth_pass_file(given));
    SysFreeString(given);

    CBasePropertyPage data;
    data.SetProfile(profile.Get());
    // Nothing has changed the path since it was loaded, so saving must leave the profile's wide
    // text as it was and not write back the 8-bit copy.
    data.SaveToProfile();
    BSTR kept = nullptr;
    profile->get_nth_pass_file(&kept);
    EXPECT_STREQ(path, kept);
    // The getter hands over a string that the caller frees; that has to happen before `kept` is
    // filled again.
    SysFreeString(kept);

    // Writing to the field directly stands for a page's edit, and the changed text must now reach
    // the profile.
    strcpy(data.m_szStatsFile, "C:\\new.bin");
    data.SaveToProfile();
    profile->get_nth_pass_file(&kept);
    EXPECT_STREQ(L"C:\\new.bin", kept);
    SysFreeString(kept);
}

}  // namespace
