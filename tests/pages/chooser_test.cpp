// The "Video Profiles" page in Wine's property frame over the stand-in filter, driven as a user would: the list,
// the editor's pages, the question before a switch, New, Del, Apply and OK.
#include <windows.h>
#include <commctrl.h>
#include <olectl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "examples/page_host/property_frame.h"
#include "platform/com_ptr.h"
#include "profiles/profile_interfaces.h"
#include "resources/resource.h"
#include "resources/type_library.h"
#include "tests/pages/collection_entries.h"
#include "tests/pages/ui_driver.h"
#include "tests/support/stand_in_filter.h"

namespace {

using platform::ComPtr;

// The property frame's Apply button, and the simple encoder page's bit-rate edit.
constexpr int kApplyButton = 0x3021;
constexpr int kBitrateEdit = 231;

// Gives a null pointer when the object is null or does not offer IProfile. Callers that
// dereference the result at once therefore need an object known to be a profile.
ComPtr<IProfile> AsProfile(IUnknown* object) {
    ComPtr<IProfile> profile;
    if (object) object->QueryInterface(IID_IProfile, reinterpret_cast<void**>(profile.GetAddressOf()));
    return profile;
}

// The block is copied out before it is freed, so the caller owns nothing. When the object is null
// or the read fails, the result is all zeros and a bit-rate check against it fails instead of
// crashing.
OLE_IVRA_PARAMS ParamsOf(IUnknown* object) {
    OLE_IVRA_PARAMS params{};
    OLE_IVRA_PARAMS_PTR block = nullptr;
    if (auto profile = AsProfile(object); profile && SUCCEEDED(profile->get_params(&block)) && block)
        params = *reinterpret_cast<OLE_IVRA_PARAMS*>(block);
    // Freeing null is allowed, so this line serves the failed paths too.
    CoTaskMemFree(block);
    return params;
}

GUID IdOf(IUnknown* object) {
    GUID id{};
    if (auto profile = AsProfile(object)) profile->get_unique_id(&id);
    return id;
}

// The first MPEG-4 template whose limits hold every rate these tests type.
test::CollectionEntry RoomyMpeg4Template() {
    // The range must span 1000000 to 2000000 bit/s, which covers typed rates from 1234.4 to 1700
    // kbit/s. Limits of 500000 to 4000000 pass; limits of 1200000 to 4000000 do not.
    return test::FirstEntryWhere([](const ConstraintsBlock& limits) {
        return !limits.permisions.bH264 && limits.video.lMinBitrate <= 1000000 && limits.video.lMaxBitrate >= 2000000;
    });
}

// A copy of a template with its own bit rate, as a filter would hold it.
ComPtr<IUnknown> WithBitrate(IProfile* source, LONG bitrate) {
    // The clone is what gets edited. Its whole block is read, one field changed and the block
    // written back, so the other parameters stay as the template had them.
    ComPtr<IUnknown> copy;
    EXPECT_EQ(S_OK, source->Clone(copy.GetAddressOf()));
    OLE_IVRA_PARAMS params = ParamsOf(copy.Get());
    params.dwBitRate = bitrate;
    AsProfile(copy.Get())->put_params(reinterpret_cast<OLE_IVRA_PARAMS_PTR>(&params));
    return copy;
}

// Callback for EnumThreadWindows: TRUE goes on to the next window, FALSE stops at the match. A
// frame that is still hidden, or whose page is not built yet, is passed over and found on a later
// try.
BOOL CALLBACK MatchSheet(HWND window, LPARAM context) {
    if (!IsWindowVisible(window) || !test::FindDescendant(window, IDC_EDITOR_FRAME)) return TRUE;
    *reinterpret_cast<HWND*>(context) = window;
    return FALSE;
}

HWND FindSheet(DWORD thread) {
    HWND sheet = nullptr;
    // Up to 1000 tries with 20 ms between them, so about 20 seconds before giving up.
    for (int tries = 0; tries < 1000 && !sheet; ++tries) {
        EnumThreadWindows(thread, MatchSheet, reinterpret_cast<LPARAM>(&sheet));
        if (!sheet) Sleep(20);
    }
    // An EXPECT is used because ASSERT cannot return from a function with a result. The caller has
    // to check for null itself.
    EXPECT_TRUE(sheet) << "the property frame did not open";
    return sheet;
}

// The chooser over one filter in a property frame, and the user's part on a second thread. Wine's frame shows the
// page but never applies it, so Apply and OK are driven in the example's frame.
enum class FrameKind { system, example };

class Chooser : public ::testing::Test {
protected:
    void SetUp() override {
        // Puts the stored expert setting back to 0 before each test, so a value left by an earlier
        // run cannot decide which editor page opens.
        WritePrivateProfileStringA("VexaDigitalUI", "Expert", "0", "VexaDigital.ini");
        entry = RoomyMpeg4Template();
        filter = test::StandInFilter::Create();
    }

    // Runs the frame until `user` has closed it.
    void Run(const std::function<void(const struct Frame&)>& user, FrameKind kind = FrameKind::example);

    // The template the tests copy from, with its position in the collection, which is also the
    // position expected in the page's list.
    test::CollectionEntry entry;
    // The tests set current before the frame opens, read from received what the page handed over,
    // and use put_answer to choose the filter's reply.
    ComPtr<test::StandInFilter> filter;
};

// Window handles gathered once on the user's thread. The bit-rate edit is not among them: it is
// searched for at each use, so it is also found after a switch to another profile.
struct Frame {
    DWORD thread;
    HWND sheet, page, list, description;

    HWND BitrateEdit() const { return test::FindDescendant(page, kBitrateEdit); }
    // An edit the user makes on the simple encoder page: a rate typed in kbit/s, then the focus moved on.
    void TypeBitrate(const char* kbps) const { test::TypeText(BitrateEdit(), kbps); }
    HWND Question() const { return test::WaitForWindow(thread, "Current profile is changed"); }
    // Sends the click and waits for it, so it suits only an Apply that opens no message box. The
    // refusal test posts the same command instead.
    void Apply() const { test::SendWithin(sheet, WM_COMMAND, MAKEWPARAM(kApplyButton, BN_CLICKED), 0); }
    void Ok() const { test::PressAndWait(sheet, IDOK); }
    // CB_GETCURSEL answers -1 when nothing is selected, so no valid index matches an empty
    // selection.
    int Selected() const { return static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0)); }
    int Count() const { return static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0)); }
};

// The first function given to RunWithUser opens the frame and stays in it until it closes; the
// second finds the sheet from the other thread, fills in a Frame and plays the user.
void Chooser::Run(const std::function<void(const Frame&)>& user, FrameKind kind) {
    // Taken here because the user's function runs on another thread, where the same call would
    // name the wrong one.
    DWORD thread = GetCurrentThreadId();
    IUnknown* objects[] = {static_cast<IEncoderProfile*>(filter.Get())};
    CLSID pages[] = {CLSID_VideoProfilesPage};
    // Starts as a failure, so a frame that was never opened cannot pass the check at the end.
    HRESULT shown = E_FAIL;
    test::RunWithUser(
        [&] {
            if (kind == FrameKind::system) {
                // This call is modal and returns once the frame is closed. The example's frame
                // splits the same work into Open and Run.
                shown = OleCreatePropertyFrame(nullptr, 0, 0, L"Encoder", 1, objects, 1, pages, 0, 0, nullptr);
            } else {
                PropertyFrame frame;
                shown = frame.Open(L"Encoder", objects, pages);
                if (SUCCEEDED(shown)) frame.Run();
            }
        },
        [&] {
            Frame frame{thread, FindSheet(thread), nullptr, nullptr, nullptr};
            // FindSheet has already recorded the failure, and there is no window to drive.
            if (!frame.sheet) return;
            frame.page = GetParent(test::FindDescendant(frame.sheet, IDC_PROFILE_LIST));
            frame.list = GetDlgItem(frame.page, IDC_PROFILE_LIST);
            frame.description = GetDlgItem(frame.page, IDC_PROFILE_DESCRIPTION);
            user(frame);
            // Closes a frame the test left open. That includes a failed ASSERT in the user's
            // function, which returns from that function only; without this the frame's thread
            // would go on waiting.
            if (IsWindow(frame.sheet)) test::PressAndWait(frame.sheet, IDCANCEL);
        });
    EXPECT_EQ(S_OK, shown);
}

// The page shows the rate in kbit/s with one decimal, so 1999600 reads as 1999.6. OK without any
// edit still hands the filter one profile, with the same rate and the template's id.
TEST_F(Chooser, OpensOnTheFiltersOwnSettingsAndHandsThemBackOnOk) {
    filter->current = WithBitrate(entry.profile.Get(), 1999600);
    Run([&](const Frame& frame) {
        EXPECT_EQ(entry.index, frame.Selected());
        EXPECT_EQ("1999.6", test::TextOf(frame.BitrateEdit()));
        frame.Ok();
    });
    ASSERT_EQ(1u, filter->received.size());
    EXPECT_EQ(1999600, ParamsOf(filter->received[0].Get()).dwBitRate);
    EXPECT_TRUE(IsEqualGUID(IdOf(entry.profile.Get()), IdOf(filter->received[0].Get())));
}

TEST_F(Chooser, AppliesExactlyTheTypedBitRate) {
    filter->current = WithBitrate(entry.profile.Get(), 800000);
    Run([&](const Frame& frame) {
        // 1234.4 kbit/s is 1234399.99... in binary; the page keeps the typed rate.
        frame.TypeBitrate("1234.4");
        frame.Apply();
        frame.TypeBitrate("1500");
        frame.Ok();
    });
    // One delivery from Apply and one from OK, in that order.
    ASSERT_EQ(2u, filter->received.size());
    // Cutting off the fraction would give 1234399 here.
    EXPECT_EQ(1234400, ParamsOf(filter->received[0].Get()).dwBitRate);
    EXPECT_EQ(1500000, ParamsOf(filter->received[1].Get()).dwBitRate);
}

TEST_F(Chooser, AsksOnceBeforeASwitchDropsAnEdit) {
    filter->current = WithBitrate(entry.profile.Get(), 800000);
    // Any position but the template's own: 1 when the template is at 0, otherwise 0.
    LONG other = entry.index == 0 ? 1 : 0;
    Run([&](const Frame& frame) {
        // No edit: no question.
        test::ChooseComboItem(frame.list, other, false);
        test::ChooseComboItem(frame.list, entry.index, false);

        frame.TypeBitrate("1600");
        // The last argument is true just where the choice brings up a question, as here, which the
        // next line then answers.
        test::ChooseComboItem(frame.list, other, true);
        test::PressAndWait(frame.Question(), IDYES);
        EXPECT_EQ(other, frame.Selected());
        // The answer kept the edit in the collection's entry, and the switch back asks nothing.
        test::ChooseComboItem(frame.list, entry.index, false);
        EXPECT_EQ("1600.0", test::TextOf(frame.BitrateEdit()));

        // Answering No drops 1700 and leaves the entry at the 1600 kept by the earlier Yes.
        frame.TypeBitrate("1700");
        test::ChooseComboItem(frame.list, other, true);
        test::PressAndWait(frame.Question(), IDNO);
        test::ChooseComboItem(frame.list, entry.index, false);
        EXPECT_EQ("1600.0", test::TextOf(frame.BitrateEdit()));
        frame.Ok();
    });
    // The switches and their answers stay within the page; the filter hears of a profile only at
    // OK.
    ASSERT_EQ(1u, filter->received.size());
    EXPECT_EQ(1600000, ParamsOf(filter->received[0].Get()).dwBitRate);
}

TEST_F(Chooser, OpensInTheSystemsFrameOnTheFiltersProfile) {
    filter->current = WithBitrate(entry.profile.Get(), 1999600);
    // The user only looks here and leaves the frame open, so Run closes it with Cancel.
    Run(
        [&](const Frame& frame) {
            EXPECT_EQ(entry.index, frame.Selected());
            EXPECT_EQ("1999.6", test::TextOf(frame.BitrateEdit()));
            char description[256] = {};
            GetWindowTextA(frame.description, description, sizeof(description));
            EXPECT_STRNE("", description);
        },
        FrameKind::system);
}

TEST_F(Chooser, CopiesAProfileUnderANewNameAndDeletesOnlyAfterAsking) {
    // The user's thread is outside COM: what it compares with is read here.
    ComPtr<IEnumProfiles> collection;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_EnumProfiles, nullptr, CLSCTX_INPROC_SERVER, IID_IEnumProfiles,
                                     reinterpret_cast<void**>(collection.GetAddressOf())));
    ComPtr<IProfile> first;
    collection->get_Profile(0, first.GetAddressOf());
    BSTR description = nullptr;
    first->get_description(&description);
    char first_description[256] = {};
    // Converted to the ANSI code page so that it can be compared with the text read from the
    // page's controls.
    WideCharToMultiByte(CP_ACP, 0, description, -1, first_description, sizeof(first_description), nullptr, nullptr);
    SysFreeString(description);
    Run([&](const Frame& frame) {
        int count = frame.Count();
        // Posted, not sent: the dialog is modal, and a sent click would not return until it was
        // closed.
        test::PostClick(GetDlgItem(frame.page, IDC_NEW_PROFILE));
        HWND dialog = test::WaitForWindow(frame.thread, "New Profile");
        // Room for 70 characters and the terminating zero.
        char name[71] = {};
        memset(name, 'n', 70);
        SetDlgItemTextA(dialog, IDC_NEW_NAME, name);
        test::PressAndWait(dialog, IDOK);
        ASSERT_EQ(count + 1, frame.Count());
        // Positions start at 0, so the old count is the position of the newly added entry.
        EXPECT_EQ(count, frame.Selected());
        char text[128] = {};
        SendMessageA(frame.list, CB_GETLBTEXT, count, reinterpret_cast<LPARAM>(text));
        // Of the 70 characters typed, the first 62 are kept as the name.
        EXPECT_EQ(std::string(62, 'n'), text);
        EXPECT_EQ("", test::TextOf(frame.description));

        test::PostClick(GetDlgItem(frame.page, IDC_DELETE_PROFILE));
        // Deletion is tried twice: No must leave the list as it was, and Yes must take the entry
        // out.
        test::PressAndWait(test::WaitForWindow(frame.thread, "Confirm file delete!"), IDNO);
        EXPECT_EQ(count + 1, frame.Count());
        test::PostClick(GetDlgItem(frame.page, IDC_DELETE_PROFILE));
        test::PressAndWait(test::WaitForWindow(frame.thread, "Confirm file delete!"), IDYES);
        EXPECT_EQ(count, frame.Count());
        EXPECT_EQ(0, frame.Selected());
        // The description follows the selection to the first entry.
        EXPECT_EQ(first_description, test::TextOf(frame.description));
        frame.Ok();
    });
    // Delete selected the first entry, which OK hands to the filter.
    ASSERT_EQ(1u, filter->received.size());
    EXPECT_TRUE(IsEqualGUID(IdOf(first.Get()), IdOf(filter->received[0].Get())));
}

// The filter's own profile replaces its entry; the "Copy from:" list offers it under its whole name, as the chooser's
// list does, however long that name is.
TEST_F(Chooser, OffersEveryProfileToCopyUnderItsWholeName) {
    // Longer than a 256-character buffer could hold, while the 512 characters read into below
    // leave room for all 300 and the terminating zero.
    const std::string long_name(300, 'x');
    filter->current = WithBitrate(entry.profile.Get(), 800000);
    BSTR name = SysAllocString(std::wstring(long_name.begin(), long_name.end()).c_str());
    AsProfile(filter->current.Get())->put_name(name);
    SysFreeString(name);
    Run([&](const Frame& frame) {
        // The profile still takes the template's position although its name no longer matches.
        ASSERT_EQ(entry.index, frame.Selected());
        test::PostClick(GetDlgItem(frame.page, IDC_NEW_PROFILE));
        HWND dialog = test::WaitForWindow(frame.thread, "New Profile");
        HWND copy_from = GetDlgItem(dialog, IDC_COPY_FROM);
        EXPECT_EQ(frame.Count(), SendMessageA(copy_from, CB_GETCOUNT, 0, 0));
        // The dialog proposes the profile that is selected in the chooser.
        EXPECT_EQ(entry.index, SendMessageA(copy_from, CB_GETCURSEL, 0, 0));
        for (HWND list : {frame.list, copy_from}) {
            std::string text(512, '\0');
            LRESULT length = SendMessageA(list, CB_GETLBTEXT, entry.index, reinterpret_cast<LPARAM>(text.data()));
            // CB_GETLBTEXT returns the length without the terminating zero, or a negative value on
            // failure. The test for a positive length keeps a failure from turning into a huge
            // size_t; it compares as an empty name.
            EXPECT_EQ(long_name, text.substr(0, length > 0 ? static_cast<size_t>(length) : 0));
        }
        test::PressAndWait(dialog, IDCANCEL);
        frame.Ok();
    });
}

TEST_F(Chooser, SaysSoWhenTheFilterRefusesAndStillAsksBeforeASwitch) {
    filter->current = WithBitrate(entry.profile.Get(), 800000);
    // S_FALSE counts as success for the SUCCEEDED macro, so this checks that the page takes it as
    // a refusal too.
    filter->put_answer = S_FALSE;
    LONG other = entry.index == 0 ? 1 : 0;
    Run([&](const Frame& frame) {
        frame.TypeBitrate("1600");
        // Posted because the error box keeps the frame's thread busy until it is answered, which
        // is this thread's job.
        PostMessageW(frame.sheet, WM_COMMAND, MAKEWPARAM(kApplyButton, BN_CLICKED), 0);
        HWND refusal = test::WaitForWindow(frame.thread, "Error");
        EXPECT_EQ("Cannot set the profile! Last profile is applied!", test::TextOf(refusal));
        test::PressAndWait(refusal, IDOK);
        test::ChooseComboItem(frame.list, other, true);
        // That the question appears at all shows that the refused edit still counts as unsaved.
        test::PressAndWait(frame.Question(), IDNO);
    });
    EXPECT_EQ(1u, filter->received.size());
}

TEST_F(Chooser, StaysCleanOnTheFirstEntryForAFilterWhoseProfileIsNotListed) {
    ComPtr<IUnknown> stranger;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_Profile, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                     reinterpret_cast<void**>(stranger.GetAddressOf())));
    GUID id{};
    CoCreateGuid(&id);
    // A freshly made id matches no entry, which is what makes this profile a stranger to the
    // collection.
    AsProfile(stranger.Get())->put_unique_id(id);
    filter->current = stranger;
    std::string first_description;
    {
        BSTR description = nullptr;
        // The condition accepts whatever comes first, so this is the first entry, the one the page
        // is expected to fall back on.
        test::FirstEntryWhere([](const ConstraintsBlock&) { return true; }).profile->get_description(&description);
        char text[256] = {};
        WideCharToMultiByte(CP_ACP, 0, description, -1, text, sizeof(text), nullptr, nullptr);
        SysFreeString(description);
        first_description = text;
    }
    Run([&](const Frame& frame) {
        EXPECT_EQ(0, frame.Selected());
        EXPECT_EQ(first_description, test::TextOf(frame.description));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(frame.sheet, kApplyButton)));
        frame.Ok();
    });
    // Falling back on the first entry is not a change by the user: Apply stays disabled and OK
    // leaves the filter's own profile in place.
    EXPECT_TRUE(filter->received.empty());
}

// Entries that cannot be read keep their places in the list, empty, so that every later position still opens its own
// entry: the filter's profile past them is found and shown, and choosing one past them loads that one.
TEST_F(Chooser, KeepsEachEntryAtItsPositionWhenOthersCannotBeRead) {
    // The two bad entries lie before the two that are checked. If the page left them out, entry 6
    // would stand at position 4 and entry 8 at position 6, and both checks would meet the wrong
    // profile.
    constexpr LONG kUnreadable = 1, kNameless = 3, kFilters = 6, kChosen = 8;
    std::vector<std::string> names, descriptions;
    {
        ComPtr<IEnumProfiles> collection;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_EnumProfiles, nullptr, CLSCTX_INPROC_SERVER, IID_IEnumProfiles,
                                         reinterpret_cast<void**>(collection.GetAddressOf())));
        LONG count = 0;
        collection->get_count(&count);
        for (LONG index = 0; index < count; ++index) {
            ComPtr<IProfile> profile;
            collection->get_Profile(index, profile.GetAddressOf());
            BSTR texts[2] = {};
            profile->get_name(&texts[0]);
            profile->get_description(&texts[1]);
            for (int which = 0; which < 2; ++which) {
                char text[256] = {};
                WideCharToMultiByte(CP_ACP, 0, texts[which], -1, text, sizeof(text), nullptr, nullptr);
                SysFreeString(texts[which]);
                (which == 0 ? names : descriptions).push_back(text);
            }
        }
        // Position 8 must exist, so the collection needs at least nine entries.
        ASSERT_GT(count, kChosen);
        ComPtr<IProfile> filters;
        collection->get_Profile(kFilters, filters.GetAddressOf());
        filter->current = WithBitrate(filters.Get(), 400000);
    }
    // Both bad entries are expected as empty lines, so the count still equals that of the full
    // collection.
    names[kUnreadable] = names[kNameless] = "";
    // Set up after the real names and descriptions were read, and in force until the test ends, so
    // the page meets the bad entries for as long as the frame is open.
    test::CollectionWithBadEntries bad_entries(kUnreadable, kNameless);
    Run([&](const Frame& frame) {
        ASSERT_EQ(int(names.size()), frame.Count());
        for (int index = 0; index < frame.Count(); ++index) {
            char text[256] = {};
            SendMessageA(frame.list, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
            EXPECT_EQ(names[index], text) << index;
        }
        EXPECT_EQ(kFilters, frame.Selected());
        EXPECT_EQ(descriptions[kFilters], test::TextOf(frame.description));
        test::ChooseComboItem(frame.list, kChosen, false);
        EXPECT_EQ(descriptions[kChosen], test::TextOf(frame.description));
        frame.Ok();
    });
    ASSERT_EQ(1u, filter->received.size());
    // Compares by name to show that OK delivers the entry chosen at position 8, not the filter's
    // earlier profile from position 6.
    EXPECT_EQ(names[kChosen], [&] {
        BSTR name = nullptr;
        AsProfile(filter->received[0].Get())->get_name(&name);
        char text[256] = {};
        WideCharToMultiByte(CP_ACP, 0, name, -1, text, sizeof(text), nullptr, nullptr);
        SysFreeString(name);
        return std::string(text);
    }());
}

// The control that has the keyboard focus on the frame's thread.
HWND FocusOf(DWORD thread) {
    // The structure's size must be filled in or GetGUIThreadInfo fails. GetFocus would not do
    // here, since it reports on the calling thread's own input queue.
    GUITHREADINFO info{sizeof(info)};
    GetGUIThreadInfo(thread, &info);
    return info.hwndFocus;
}

TEST_F(Chooser, TabWalksThroughThePageTheEditorAndItsSubPageAndBack) {
    filter->current = WithBitrate(entry.profile.Get(), 800000);
    Run([&](const Frame& frame) {
        HWND editor = GetWindow(GetDlgItem(frame.page, IDC_EDITOR_FRAME), GW_CHILD);
        ASSERT_TRUE(editor);
        SetForegroundWindow(frame.sheet);
        // With TRUE as the last argument, the message takes a window handle and moves the focus to
        // it, so the walk starts at the list.
        test::SendWithin(frame.sheet, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(frame.list), TRUE);
        std::vector<int> reached;
        bool in_sub_page = false;
        // The control is noted before each key press, so the list itself is the first one
        // recorded. Thirty presses must be enough for more than one full round.
        for (int press = 0; press < 30; ++press) {
            HWND focus = FocusOf(frame.thread);
            reached.push_back(GetDlgCtrlID(focus));
            // Compared by handle, so a control elsewhere with the same id would not count as the
            // sub-page.
            in_sub_page = in_sub_page || focus == frame.BitrateEdit();
            // Posted so that the key passes through the frame's message loop, where dialog
            // navigation handles Tab; a sent message would bypass that loop.
            PostMessageW(focus, WM_KEYDOWN, VK_TAB, 0);
            PostMessageW(focus, WM_KEYUP, VK_TAB, 0);
            // This round trip and the short pause give the frame's thread time to move the focus
            // before it is read again.
            test::SendWithin(frame.sheet, WM_NULL, 0, 0);
            Sleep(30);
        }
        auto has = [&](int id) { return std::find(reached.begin(), reached.end(), id) != reached.end(); };
        for (int id : {IDC_PROFILE_LIST, IDC_NEW_PROFILE, IDC_DELETE_PROFILE, IDC_PAGE_TREE, IDC_EXPERT_MODE, IDOK})
            EXPECT_TRUE(has(id)) << "the tab key never reached control " << id;
        EXPECT_TRUE(in_sub_page) << "the tab key never entered the sub-page";
        // The walk goes round: the list comes again after the frame's buttons.
        EXPECT_GT(std::count(reached.begin(), reached.end(), IDC_PROFILE_LIST), 1);
    });
}

// Last: with the frame gone, nothing of the module is alive.
TEST(ChooserModule, CanUnloadOnceTheFrameIsClosed) {
    // Lets messages still waiting on this thread be handled before the module is asked.
    test::PumpMessages();
    HMODULE module = GetModuleHandleW(L"QuovGui.dll");
    // If the module is not loaded there is nothing to ask, and the test passes. GetModuleHandleW
    // adds no reference, so the check itself does not hold the module.
    if (!module) return;
    auto can_unload = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    ASSERT_TRUE(can_unload);
    // By the COM rule, S_OK means no object or lock of the module is left; one forgotten reference
    // to a page or profile would give S_FALSE.
    EXPECT_EQ(S_OK, can_unload());
}

}  // namespace
