// The running encoder's page, the multiplexer's chapter and pin pages and the about page, each opened in the
// system's property frame over a stand-in filter and driven through its real controls.
#include <windows.h>
#include <commctrl.h>
#include <olectl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "resources/resource.h"
#include "resources/type_library.h"
#include "tests/module/log/fake_log_component.h"
#include "tests/pages/ui_driver.h"
#include "tests/support/stand_in_encoder.h"
#include "tests/support/stand_in_muxer.h"

namespace {

using platform::ComPtr;
using test::SendWithin;
using test::TextOf;

// Sending WM_TIMER with this id makes the status control refresh at once, so a test need not wait
// for the real timer.
constexpr UINT_PTR kEncoderTimer = 3965;
constexpr UINT_PTR kPinTimer = 1;

// Carries the wanted control id into the window enumeration and the window found out of it;
// `sheet` stays null until there is a match.
struct SheetSearch {
    int id;
    HWND sheet;
};

// Returning TRUE continues the enumeration and FALSE ends it at the first match. Hidden windows
// are passed over, so a frame still being built is not handed out before it is shown.
BOOL CALLBACK MatchSheet(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<SheetSearch*>(context);
    if (!IsWindowVisible(window) || !test::FindDescendant(window, search->id)) return TRUE;
    search->sheet = window;
    return FALSE;
}

// The visible top-level window of the thread that holds a control with `id`.
HWND FindSheet(DWORD thread, int id) {
    SheetSearch search{id, nullptr};
    // The frame opens on another thread, so the search is repeated: 1000 tries with 20 ms between
    // them give it about 20 seconds. After that the result is null and the caller has to check it.
    for (int tries = 0; tries < 1000 && !search.sheet; ++tries) {
        EnumThreadWindows(thread, MatchSheet, reinterpret_cast<LPARAM>(&search));
        if (!search.sheet) Sleep(20);
    }
    return search.sheet;
}

// Opens the page of `clsid` for `objects` in the system's property frame and hands `user` the dialog that holds
// `marker`, from a second thread; the frame is cancelled afterwards.
void InFrame(const CLSID& clsid, std::vector<IUnknown*> objects, int marker, const std::function<void(HWND)>& user) {
    // Taken here because the user's part runs on a second thread, while the frame's windows belong
    // to the thread that opens the frame.
    DWORD thread = GetCurrentThreadId();
    // Starts as a failure, so a frame that never ran cannot pass the check at the end.
    HRESULT shown = E_FAIL;
    CLSID page = clsid;
    test::RunWithUser(
        [&] {
            // This call is modal and returns only when the frame closes, which is why the controls
            // have to be driven from elsewhere. An empty object list is passed as a null pointer
            // with a count of 0.
            shown = OleCreatePropertyFrame(nullptr, 0, 0, L"Filter", static_cast<ULONG>(objects.size()),
                                           objects.empty() ? nullptr : objects.data(), 1, &page, 0, 0, nullptr);
        },
        [&] {
            HWND sheet = FindSheet(thread, marker);
            ASSERT_TRUE(sheet) << "the page did not open";
            // The marker's parent is the page's own dialog; `sheet` is the frame around it.
            user(GetParent(test::FindDescendant(sheet, marker)));
            // A failed ASSERT inside `user` leaves only that function, so the frame is still
            // cancelled here and the modal call can return. The window is tested first because
            // `user` may have closed it already.
            if (IsWindow(sheet)) test::PressAndWait(sheet, IDCANCEL);
        });
    EXPECT_EQ(S_OK, shown);
}

// As the user clicks: a check box toggles, a disabled button does nothing.
void Click(HWND button) { SendWithin(button, BM_CLICK, 0, 0); }

void SetText(HWND window, const char* text) { SetWindowTextA(window, text); }

// Polls every 20 ms and returns as soon as the condition holds. Only the sleeps count towards the
// limit, so the default allows 400 of them, and a slow condition stretches the wait. The last look
// after the loop catches a change during the final sleep.
bool WaitUntil(const std::function<bool()>& done, DWORD milliseconds = 8000) {
    for (DWORD waited = 0; waited < milliseconds; waited += 20) {
        if (done()) return true;
        Sleep(20);
    }
    return done();
}

// The cells of a report list, row by row, columns separated by '|'.
std::vector<std::string> Rows(HWND list) {
    std::vector<std::string> rows;
    int count = static_cast<int>(SendWithin(list, LVM_GETITEMCOUNT, 0, 0));
    HWND header = reinterpret_cast<HWND>(SendWithin(list, LVM_GETHEADER, 0, 0));
    // A list view has no message for its number of columns, so its header control is asked.
    int columns = static_cast<int>(SendWithin(header, HDM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
        std::string line;
        for (int column = 0; column < columns; ++column) {
            // The list copies into this process's memory: the test and the page share one.
            char text[128] = {};
            LVITEMA item{};
            item.iSubItem = column;
            item.pszText = text;
            // The size includes the terminating null, so a cell is cut after 127 characters.
            item.cchTextMax = sizeof text;
            SendWithin(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
            // The separator goes before every column but the first, so empty cells stay visible: a
            // pin without counts reads "Audio|Input||".
            line += (column ? "|" : "") + std::string(text);
        }
        rows.push_back(line);
    }
    return rows;
}

// Only the bits in `stateMask` are changed. Naming both in the mask and in the state switches
// selection and focus on for this row and leaves the other state bits alone.
void SelectRow(HWND list, int row) {
    LVITEMA item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendWithin(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
}

// The log component is there before the first report: one failed creation would switch logging off for the module's
// whole life in this process.
class RecordedLog : public ::testing::Environment {
public:
    void SetUp() override {
        // COM has to be running before the fake component is made. SUCCEEDED also accepts S_FALSE,
        // for a thread that was already initialised; that call too needs its CoUninitialize.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        m_log = std::make_unique<test::FakeLogComponent>();
    }
    void TearDown() override {
        // The component is destroyed while COM is still initialised, in the reverse order of
        // SetUp.
        m_log.reset();
        CoUninitialize();
    }

private:
    std::unique_ptr<test::FakeLogComponent> m_log;
};

// The initialiser runs before main, so the environment is registered before any test starts.
// GoogleTest owns the object and deletes it; the pointer exists only to have something to
// initialise.
[[maybe_unused]] const auto* const kLog = ::testing::AddGlobalTestEnvironment(new RecordedLog);

// The running encoder's page

struct EncoderPage {
    // The window of the status control inside the property page, not the page itself. Item
    // searches all its descendants, and the other helpers go through Item.
    HWND control;
    HWND Item(int id) const { return test::FindDescendant(control, id); }
    std::string Text(int id) const { return TextOf(Item(id)); }
    // The message is sent rather than posted, so the tests can read the refreshed texts straight
    // afterwards.
    void Tick() const { SendWithin(control, WM_TIMER, kEncoderTimer, 0); }
    bool Enabled(int id) const { return IsWindowEnabled(Item(id)); }
    bool Unlocked() const { return SendWithin(Item(IDC_DYN_UNLOCK), BM_GETCHECK, 0, 0) == BST_CHECKED; }
};

// Works in two steps: InFrame finds the page by its frame control, then the status control is
// found as the parent of its status text. `user` runs only if that control was created.
void OnEncoderPage(std::vector<IUnknown*> objects, const std::function<void(const EncoderPage&)>& user) {
    InFrame(CLSID_VideoDynCtlPage, std::move(objects), IDC_DYN_CTL_FRAME, [&](HWND page) {
        HWND control = GetParent(test::FindDescendant(page, IDC_DYN_STATUS));
        ASSERT_TRUE(control) << "the status control was not created";
        user(EncoderPage{control});
    });
}

TEST(EncoderStatus, ShowsEveryValueOfTheRunningEncoderInFull) {
    auto encoder = test::StandInEncoder::Create();
    // With both increments at 0 the counts hold still, so exact values can be expected even if the
    // page's own timer fires between two checks.
    encoder->frames_per_tick = encoder->bytes_per_tick = 0;
    OnEncoderPage({encoder.Get()}, [&](const EncoderPage& page) {
        page.Tick();
        EXPECT_EQ("Encoder is running...", page.Text(IDC_DYN_STATUS));
        EXPECT_EQ("Constant bit rate", page.Text(IDC_DYN_MODE));
        EXPECT_EQ("1500000", page.Text(IDC_DYN_BITRATE));
        EXPECT_EQ("4000000", page.Text(IDC_DYN_MAX_BITRATE));
        EXPECT_EQ("1", page.Text(IDC_DYN_MIN_GOP));
        EXPECT_EQ("250", page.Text(IDC_DYN_MAX_GOP));
        EXPECT_EQ("2", page.Text(IDC_DYN_MIN_QUANT));
        EXPECT_EQ("31", page.Text(IDC_DYN_MAX_QUANT));
        EXPECT_EQ("12", page.Text(IDC_DYN_QUANT));
        // Counts beyond 32 bits keep every bit.
        EXPECT_EQ("4294967301", page.Text(IDC_DYN_FRAMES));
        // This value fits into 32 bits unsigned but not signed, so a detour through a signed
        // 32-bit number would show here.
        EXPECT_EQ("3000000000", page.Text(IDC_DYN_BYTES));
        EXPECT_EQ("12.50", page.Text(IDC_DYN_AVERAGE_QUANT));
        EXPECT_EQ("25.00 fps", page.Text(IDC_DYN_AVERAGE_FPS));
        HWND bar = page.Item(IDC_DYN_QUANT_BAR);
        // The bar counts in hundredths: an average of 12.50 stands at 1250, and the quantizer
        // limits 2 and 31 become 200 and 3100.
        EXPECT_EQ(1250, SendWithin(bar, PBM_GETPOS, 0, 0));
        // TRUE asks for the lower limit of the range, FALSE for the upper one.
        EXPECT_EQ(200, SendWithin(bar, PBM_GETRANGE, TRUE, 0));
        EXPECT_EQ(3100, SendWithin(bar, PBM_GETRANGE, FALSE, 0));
        // The labels, and a rate-control mode outside the table.
        EXPECT_EQ("Encoded bytes:", page.Text(IDC_DYN_BYTES_LABEL));
        EXPECT_EQ("Unlock", page.Text(IDC_DYN_UNLOCK));
        for (LONG mode : {0, 7}) {
            encoder->mode = mode;
            page.Tick();
            EXPECT_EQ("Unknown", page.Text(IDC_DYN_MODE)) << mode;
        }
    });
}

TEST(EncoderStatus, FollowsTheEncoderOnItsTimerUntilTheWindowCloses) {
    auto encoder = test::StandInEncoder::Create();
    OnEncoderPage({encoder.Get()}, [&](const EncoderPage& page) {
        // No tick is sent in this test; the text can change only through the page's own timer.
        ASSERT_TRUE(WaitUntil([&] { return page.Text(IDC_DYN_STATUS) == "Encoder is running..."; }));
        std::string frames = page.Text(IDC_DYN_FRAMES);
        EXPECT_TRUE(WaitUntil([&] { return page.Text(IDC_DYN_FRAMES) != frames; })) << "the counts stood still";
        // Compared as numbers, because as texts "99" would sort after "100".
        EXPECT_GT(std::stoull(page.Text(IDC_DYN_FRAMES)), std::stoull(frames));
    });
    // Read after the frame has closed, so any later query must come from a timer that is still
    // running.
    int queries = encoder->state_queries;
    for (int i = 0; i < 25; ++i) {
        // WM_TIMER arrives only through the thread's message loop, so messages are pumped for
        // about 2.5 seconds to give a leftover timer the chance to fire.
        test::PumpMessages();
        Sleep(100);
    }
    EXPECT_EQ(queries, encoder->state_queries) << "the timer outlived its window";
}

TEST(EncoderStatus, SendsATypedBitRateOnceAndLocksAgain) {
    auto encoder = test::StandInEncoder::Create();
    OnEncoderPage({encoder.Get()}, [&](const EncoderPage& page) {
        // The page opens locked: neither the rate nor the Set button can be used before Unlock is
        // checked.
        EXPECT_FALSE(page.Enabled(IDC_DYN_SET));
        EXPECT_FALSE(page.Enabled(IDC_DYN_BITRATE));
        Click(page.Item(IDC_DYN_UNLOCK));
        ASSERT_TRUE(page.Unlocked());
        EXPECT_TRUE(page.Enabled(IDC_DYN_SET));
        EXPECT_TRUE(page.Enabled(IDC_DYN_BITRATE));
        SetText(page.Item(IDC_DYN_BITRATE), "2500000");
        // While unlocked, the rate box belongs to the user, so a refresh must leave its text
        // alone.
        page.Tick();
        EXPECT_EQ("2500000", page.Text(IDC_DYN_BITRATE)) << "a tick overwrote the typed rate";
        Click(page.Item(IDC_DYN_SET));
        // A successful send clears the Unlock box itself; the test does not click it.
        EXPECT_FALSE(page.Unlocked());
        EXPECT_FALSE(page.Enabled(IDC_DYN_SET));
        EXPECT_FALSE(page.Enabled(IDC_DYN_BITRATE));

        // A text that is no 32-bit number reaches nothing, and stays for the user to correct.
        for (const char* text : {"", "4294967296", "99999999999999999999"}) {
            Click(page.Item(IDC_DYN_UNLOCK));
            SetText(page.Item(IDC_DYN_BITRATE), text);
            Click(page.Item(IDC_DYN_SET));
            EXPECT_TRUE(page.Unlocked()) << '"' << text << '"';
            EXPECT_EQ(text, page.Text(IDC_DYN_BITRATE));
            // A refused text leaves the page unlocked, so this click locks it again. Without it
            // the next round's first click would lock the page instead of unlocking it.
            Click(page.Item(IDC_DYN_UNLOCK));
        }
        Click(page.Item(IDC_DYN_UNLOCK));
        // The largest 32-bit value, one below the refused 4294967296, must still go through.
        SetText(page.Item(IDC_DYN_BITRATE), "4294967295");
        Click(page.Item(IDC_DYN_SET));
    });
    // Only the two valid rates arrive, in order and once each, with one commit apiece; the refused
    // texts cause neither.
    EXPECT_EQ((std::vector<DWORD>{2500000, 4294967295u}), encoder->bitrates_set);
    EXPECT_EQ(2, encoder->commits);
}

TEST(EncoderStatus, ShowsZerosForAStoppedEncoderAndForGettersThatFail) {
    auto encoder = test::StandInEncoder::Create();
    OnEncoderPage({encoder.Get()}, [&](const EncoderPage& page) {
        page.Tick();
        Click(page.Item(IDC_DYN_UNLOCK));
        // Unlike a normal refresh, the zeros of a stopped encoder replace even a rate typed into
        // the unlocked box: 777 has to read "0" after the tick.
        SetText(page.Item(IDC_DYN_BITRATE), "777");
        encoder->running = false;
        page.Tick();
        EXPECT_EQ("Encoder has stopped...", page.Text(IDC_DYN_STATUS));
        EXPECT_EQ("Constant bit rate", page.Text(IDC_DYN_MODE)) << "the mode keeps its last value";
        for (int id : {IDC_DYN_BITRATE, IDC_DYN_MAX_BITRATE, IDC_DYN_MIN_GOP, IDC_DYN_MAX_GOP, IDC_DYN_MIN_QUANT,
                       IDC_DYN_MAX_QUANT, IDC_DYN_QUANT, IDC_DYN_FRAMES, IDC_DYN_BYTES})
            EXPECT_EQ("0", page.Text(id)) << id;
        EXPECT_EQ("0.00", page.Text(IDC_DYN_AVERAGE_QUANT));
        // A stopped encoder shows the bare number, while a running one whose getters fail shows
        // "0.00 fps" below.
        EXPECT_EQ("0.00", page.Text(IDC_DYN_AVERAGE_FPS));

        Click(page.Item(IDC_DYN_UNLOCK));
        encoder->running = true;
        // The question whether the encoder runs is still answered, so the status says running
        // while the values fall back to zero and the mode to "Unknown".
        encoder->getters_fail = true;
        page.Tick();
        EXPECT_EQ("Encoder is running...", page.Text(IDC_DYN_STATUS));
        EXPECT_EQ("Unknown", page.Text(IDC_DYN_MODE));
        EXPECT_EQ("0", page.Text(IDC_DYN_BITRATE));
        EXPECT_EQ("0", page.Text(IDC_DYN_FRAMES));
        EXPECT_EQ("0.00 fps", page.Text(IDC_DYN_AVERAGE_FPS));
    });
}

TEST(EncoderStatus, StaysUnconnectedWithoutAnEncoderAndNeverSends) {
    auto no_interface = test::StandInEncoder::Create(false);
    ComPtr<IPropertyPage> frameless;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_VideoDynCtlPage, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                     reinterpret_cast<void**>(frameless.GetAddressOf())));
    // A popup that is never shown is enough as a parent; here the page is hosted without the
    // system's property frame.
    HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 700, 500, nullptr, nullptr, nullptr, nullptr);
    // No filter at all: the page is shown without objects.
    RECT area{0, 0, 650, 450};
    // Activated without an earlier SetObjects, which is how a page without any filter looks.
    ASSERT_EQ(S_OK, frameless->Activate(parent, &area, FALSE));
    HWND window = GetParent(test::FindDescendant(parent, IDC_DYN_STATUS));
    ASSERT_TRUE(window);
    // The window belongs to this thread, so a plain SendMessageW will do and no second thread is
    // needed.
    SendMessageW(window, WM_TIMER, kEncoderTimer, 0);
    EXPECT_EQ("Not connected to the encoder...", TextOf(GetDlgItem(window, IDC_DYN_STATUS)));
    // Deactivate takes the page's window down before its parent is destroyed.
    frameless->Deactivate();
    DestroyWindow(parent);

    OnEncoderPage({no_interface.Get()}, [&](const EncoderPage& page) {
        page.Tick();
        EXPECT_EQ("Not connected to the encoder...", page.Text(IDC_DYN_STATUS));
        // Unlocking, typing and pressing Set without a connection must change nothing: the next
        // tick still reports the missing encoder.
        Click(page.Item(IDC_DYN_UNLOCK));
        SetText(page.Item(IDC_DYN_BITRATE), "1000");
        Click(page.Item(IDC_DYN_SET));
        page.Tick();
        EXPECT_EQ("Not connected to the encoder...", page.Text(IDC_DYN_STATUS));
    });
    // The control is created by its ProgID and refuses what it cannot watch.
    ComPtr<IDynCtlPage> control;
    CLSID clsid{};
    ASSERT_EQ(S_OK, CLSIDFromProgID(L"VexaDigitalVideoEncoderUI.Vexa.DynCtlPage", &clsid));
    ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDynCtlPage,
                                     reinterpret_cast<void**>(control.GetAddressOf())));
    // The two refusals stay distinct: a null pointer gives E_POINTER, an object without the
    // interface gives E_NOINTERFACE.
    EXPECT_EQ(E_POINTER, control->put_VexaDigitalVideoEncoder(nullptr));
    EXPECT_EQ(E_NOINTERFACE, control->put_VexaDigitalVideoEncoder(no_interface.Get()));
}

// Each failure that a status page reports reaches the log under that page's source file and line.
TEST(StatusReports, NameThePagesSourceFileAndLine) {
    // The entries are shared by all tests in the process, so only those added from here on may
    // count.
    const size_t before = test::FakeLogComponent::entries.size();
    auto stopped = test::StandInEncoder::Create();
    stopped->running = false;
    OnEncoderPage({stopped.Get()}, [&](const EncoderPage& page) { page.Tick(); });
    ComPtr<IDynCtlPage> control;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DynCtlPage, nullptr, CLSCTX_INPROC_SERVER, IID_IDynCtlPage,
                                     reinterpret_cast<void**>(control.GetAddressOf())));
    EXPECT_EQ(E_NOINTERFACE, control->put_VexaDigitalVideoEncoder(test::StandInEncoder::Create(false).Get()));
    auto muxer = test::StandInMuxer::Create({});
    // Makes the pin enumeration fail, so the timer message below has an error to report.
    muxer->enum_pins_answer = E_FAIL;
    InFrame(CLSID_MuxerDynCtrl, {static_cast<IBaseFilter*>(muxer.Get())}, IDC_PIN_LIST,
            [&](HWND page) { SendWithin(page, WM_TIMER, kPinTimer, 0); });

    // File text, line number and level must match exactly. The numbers are part of what the pages
    // report, so a change to them there has to be repeated here.
    const struct {
        const wchar_t* file;
        LONG line;
    } expected[] = {{L".\\DynCtlPage.cpp", 184}, {L".\\DynCtlPage.cpp", 86}, {L".\\MuxerDynCtrl.cpp", 162}};
    const auto& log = test::FakeLogComponent::entries;
    for (const auto& report : expected) {
        // The search accepts any position after `before`, so neither the order of the reports nor
        // repeats from extra timer ticks matter.
        EXPECT_TRUE(std::any_of(log.begin() + static_cast<std::ptrdiff_t>(before), log.end(),
                                [&](const auto& entry) {
                                    return entry.file == report.file && entry.line == report.line && entry.level == 5;
                                }))
            << "no report from " << std::string(report.file, report.file + wcslen(report.file)) << ":" << report.line;
    }
}

// The chapter page

struct ChapterPage {
    // The controls are direct children of this dialog, so GetDlgItem is enough, unlike on the
    // encoder's page.
    HWND page;
    HWND Item(int id) const { return GetDlgItem(page, id); }
    std::vector<std::string> List() const { return Rows(Item(IDC_CHAPTER_LIST)); }
    // Fills all four boxes before clicking, because the click is what makes the page read them.
    // Empty texts are allowed.
    void Insert(const char* hours, const char* minutes, const char* seconds, const char* text) const {
        SetText(Item(IDC_CHAPTER_HOURS), hours);
        SetText(Item(IDC_CHAPTER_MINUTES), minutes);
        SetText(Item(IDC_CHAPTER_SECONDS), seconds);
        SetText(Item(IDC_CHAPTER_NAME), text);
        Click(Item(IDC_CHAPTER_INSERT));
    }
};

TEST(ChapterPage, ListsInsertsAndDeletesChaptersWithTheirFullTimes) {
    auto muxer = test::StandInMuxer::Create({});
    // Times are in units of 100 ns. 12,345,678,900 is 1234.56789 s and shows as 0:20:34.567, cut
    // rather than rounded. Hours run past 24, so 216,000 s shows as 60:00:00.000. A time of
    // -10,000 is a whole millisecond below zero and shows as question marks, while -1 is cut to
    // zero milliseconds.
    muxer->chapters = {{-10'000, L"Before"}, {-1, L""}, {12'345'678'900, L"Intro"}, {2'160'000'000'000, L"Late"}};
    InFrame(CLSID_MuxerChapterPage, {static_cast<IBaseFilter*>(muxer.Get())}, IDC_CHAPTER_LIST, [&](HWND window) {
        ChapterPage page{window};
        EXPECT_EQ("Insert", TextOf(page.Item(IDC_CHAPTER_INSERT)));
        EXPECT_EQ("Delete", TextOf(page.Item(IDC_CHAPTER_DELETE)));
        EXPECT_EQ("0", TextOf(page.Item(IDC_CHAPTER_HOURS)));
        EXPECT_EQ(
            (std::vector<std::string>{"??:??:??:??|Before", "0:00:00.000|", "0:20:34.567|Intro", "60:00:00.000|Late"}),
            page.List());

        // Minutes above 59 carry over: 1 hour and 75 minutes are 8100 s, which is 81,000,000,000
        // units and is listed as 2:15:00.000.
        page.Insert("1", "75", "0", "Act two");
        // Empty number boxes count as zero, and a chapter may have an empty name.
        page.Insert("", "", "", "");
        // 3,000,000 hours and 59 seconds are 10,800,000,059 s, so even the seconds do not fit into
        // 32 bits.
        page.Insert("3000000", "0", "59", "Far");
        // After an insert the boxes are back at their starting values, ready for the next chapter.
        EXPECT_EQ("0", TextOf(page.Item(IDC_CHAPTER_MINUTES)));
        EXPECT_EQ("", TextOf(page.Item(IDC_CHAPTER_NAME)));
        // The new chapters appear in order of time, not in the order in which they were inserted.
        EXPECT_EQ((std::vector<std::string>{"??:??:??:??|Before", "0:00:00.000|", "0:00:00.000|", "0:20:34.567|Intro",
                                            "2:15:00.000|Act two", "60:00:00.000|Late", "3000000:00:59.000|Far"}),
                  page.List());

        LVITEMA none{};
        none.stateMask = LVIS_SELECTED;
        // Index -1 addresses every row at once, so this clears whatever selection the list had.
        SendWithin(page.Item(IDC_CHAPTER_LIST), LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                   reinterpret_cast<LPARAM>(&none));
        Click(page.Item(IDC_CHAPTER_DELETE));
        EXPECT_TRUE(muxer->deleted.empty()) << "a delete without a selection reached the multiplexer";
        // Row 4 counts from zero and is "Act two"; once it is gone, "Late" moves up into its
        // place.
        SelectRow(page.Item(IDC_CHAPTER_LIST), 4);
        Click(page.Item(IDC_CHAPTER_DELETE));
        EXPECT_EQ(6u, page.List().size());
        EXPECT_EQ("60:00:00.000|Late", page.List()[4]);
    });
    ASSERT_EQ(3u, muxer->inserted.size());
    EXPECT_EQ(81'000'000'000LL, muxer->inserted[0].time);
    EXPECT_EQ(L"Act two", muxer->inserted[0].text);
    EXPECT_EQ(0, muxer->inserted[1].time);
    EXPECT_EQ(L"", muxer->inserted[1].text);
    EXPECT_EQ(108'000'000'590'000'000LL, muxer->inserted[2].time);
    // The multiplexer receives the row's index, and only from the delete that had a selection.
    EXPECT_EQ((std::vector<LONG>{4}), muxer->deleted);
}

TEST(ChapterPage, EditsOnlyTheMultiplexerItWasLastGiven) {
    auto muxer = test::StandInMuxer::Create({});
    auto other = test::StandInEncoder::Create();
    ComPtr<IPropertyPage> page;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_MuxerChapterPage, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                     reinterpret_cast<void**>(page.GetAddressOf())));
    HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    IUnknown* chapters[] = {static_cast<IBaseFilter*>(muxer.Get())};
    IUnknown* plain[] = {other.Get()};
    IUnknown* null_object[] = {nullptr};
    struct Case {
        const char* name;
        ULONG count;
        IUnknown** objects;
    };
    for (Case replacement :
         {Case{"no chapters", 1, plain}, Case{"an empty call", 0, nullptr}, Case{"a null object", 1, null_object}}) {
        // Each case first gives the page a real multiplexer, so a replacement that failed to
        // displace it would leave that one editable.
        ASSERT_EQ(S_OK, page->SetObjects(1, chapters));
        // The result is left unchecked; what counts is that the page no longer reaches the earlier
        // multiplexer.
        page->SetObjects(replacement.count, replacement.objects);
        RECT area{0, 0, 500, 300};
        ASSERT_EQ(S_OK, page->Activate(parent, &area, FALSE)) << replacement.name;
        HWND window = GetParent(test::FindDescendant(parent, IDC_CHAPTER_LIST));
        ASSERT_TRUE(window) << replacement.name;
        for (int id : {IDC_CHAPTER_LIST, IDC_CHAPTER_HOURS, IDC_CHAPTER_NAME, IDC_CHAPTER_INSERT, IDC_CHAPTER_DELETE})
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, id))) << replacement.name << ' ' << id;
        // A disabled button ignores clicks, so the command goes straight to the dialog. This shows
        // that the page itself refuses the insert, not merely its greyed button.
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_CHAPTER_INSERT, BN_CLICKED), 0);
        page->Deactivate();
        EXPECT_TRUE(muxer->inserted.empty()) << replacement.name;
    }
    // An empty call makes the page let go of its objects before the test ends.
    EXPECT_EQ(S_OK, page->SetObjects(0, nullptr));
    DestroyWindow(parent);
}

// The pin-statistics page

TEST(PinStatistics, ListsEveryPinThatDescribesItselfWithItsFullCounts) {
    // "Broken" is left out of the list, so four pins give three rows. "Audio" is listed, but with
    // empty count cells.
    auto muxer = test::StandInMuxer::Create({
        {L"Video", PINDIR_INPUT, true, false, 100, 5'000'000'000ull, 10, 1000},
        {L"Broken", PINDIR_INPUT, true, true},
        {L"Audio", PINDIR_INPUT, false},
        {L"Output", PINDIR_OUTPUT, true, false, 7, 123},
    });
    InFrame(CLSID_MuxerDynCtrl, {static_cast<IBaseFilter*>(muxer.Get())}, IDC_PIN_LIST, [&](HWND page) {
        HWND list = GetDlgItem(page, IDC_PIN_LIST);
        // The page's own timer fills the list.
        ASSERT_TRUE(WaitUntil([&] { return !Rows(list).empty(); }));
        SendWithin(page, WM_TIMER, kPinTimer, 0);
        std::vector<std::string> rows = Rows(list);
        ASSERT_EQ(3u, rows.size());
        EXPECT_EQ("Audio|Input||", rows[1]);
        // The first 14 characters are exactly the name and direction cells with their separators;
        // the counts are not compared here.
        EXPECT_EQ("Output|Output|", rows[2].substr(0, 14));
        // Each refresh reads the counts anew.
        SendWithin(page, WM_TIMER, kPinTimer, 0);
        EXPECT_NE(rows[0], Rows(list)[0]);
        EXPECT_EQ(0u, Rows(list)[0].find("Video|Input|"));
        // The counts move on between refreshes, so only the leading digits of the byte count can
        // be expected.
        EXPECT_NE(std::string::npos, Rows(list)[0].find("|500000"));

        // When the pins cannot be enumerated, the list is emptied instead of keeping its last
        // rows.
        muxer->enum_pins_answer = E_FAIL;
        SendWithin(page, WM_TIMER, kPinTimer, 0);
        EXPECT_TRUE(Rows(list).empty());
    });
}

TEST(PinStatistics, ShowsExactCountsAndNothingForAnObjectThatIsNoFilter) {
    // Both counts need more than 32 bits: 2^32 + 1 has to show as 4294967297, where a cut to 32
    // bits would leave 1. No increments are given, so the whole row can be compared.
    auto muxer =
        test::StandInMuxer::Create({{L"Video", PINDIR_INPUT, true, false, (1ull << 32) + 1, 5'000'000'000ull}});
    InFrame(CLSID_MuxerDynCtrl, {static_cast<IBaseFilter*>(muxer.Get())}, IDC_PIN_LIST, [&](HWND page) {
        SendWithin(page, WM_TIMER, kPinTimer, 0);
        EXPECT_EQ((std::vector<std::string>{"Video|Input|4294967297|5000000000"}),
                  Rows(GetDlgItem(page, IDC_PIN_LIST)));
        HWND header = reinterpret_cast<HWND>(SendWithin(GetDlgItem(page, IDC_PIN_LIST), LVM_GETHEADER, 0, 0));
        // Name, direction and the two counts make four columns.
        EXPECT_EQ(4, SendWithin(header, HDM_GETITEMCOUNT, 0, 0));
    });
    auto encoder = test::StandInEncoder::Create();
    InFrame(CLSID_MuxerDynCtrl, {encoder.Get()}, IDC_PIN_LIST, [&](HWND page) {
        SendWithin(page, WM_TIMER, kPinTimer, 0);
        EXPECT_TRUE(Rows(GetDlgItem(page, IDC_PIN_LIST)).empty());
    });
}

// The about page

TEST(AboutPage, ShowsThePictureAndTheFixedVersionAndAlwaysApplies) {
    // The about page needs no filter, so it is opened without objects.
    InFrame(CLSID_CVexaDigitalAboutPage, {}, IDC_ABOUT_VERSION, [&](HWND page) {
        EXPECT_EQ("Version:", TextOf(GetDlgItem(page, IDC_ABOUT_VERSION_LABEL)));
        EXPECT_EQ("2.6.4.101", TextOf(GetDlgItem(page, IDC_ABOUT_VERSION)));
        // The picture is found as the dialog's first child window, so its place in the template
        // matters.
        HWND picture = GetWindow(page, GW_CHILD);
        EXPECT_TRUE(SendWithin(picture, STM_GETIMAGE, IMAGE_BITMAP, 0)) << "no picture";
    });
    ComPtr<IPropertyPage> page;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_CVexaDigitalAboutPage, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                     reinterpret_cast<void**>(page.GetAddressOf())));
    // Sets the structure's size field and zeroes the rest, so the strings start out null.
    PROPPAGEINFO info{sizeof info};
    ASSERT_EQ(S_OK, page->GetPageInfo(&info));
    EXPECT_STREQ(L"About", info.pszTitle);
    // The page allocates these strings and the caller frees them; CoTaskMemFree accepts null for
    // any that were not filled.
    CoTaskMemFree(info.pszTitle);
    CoTaskMemFree(info.pszDocString);
    CoTaskMemFree(info.pszHelpFile);
    // With no objects and nothing to store, Apply still succeeds, and S_FALSE says that the page
    // has no unsaved changes.
    EXPECT_EQ(S_OK, page->Apply());
    EXPECT_EQ(S_FALSE, page->IsPageDirty());
}

}  // namespace
