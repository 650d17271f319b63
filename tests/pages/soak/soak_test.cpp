// Each property page opened and closed a hundred times as a host drives it (site, objects, activation, showing,
// deactivation, release), and the editor control a hundred times in Wine's AtlAxWin container, visiting every
// section of its tree on some rounds and switching its language on others. After a warm-up the rounds may not grow
// the process's kernel handles, window and drawing objects or private memory, and once all is released the module
// can unload and the stand-in filters hold only their creators' references.
#include <windows.h>
#include <commctrl.h>
#include <ocidl.h>
#include <olectl.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "resources/resource.h"
#include "resources/type_library.h"
#include "tests/pages/ui_driver.h"
#include "tests/support/editor_host.h"
#include "tests/support/stand_in_encoder.h"
#include "tests/support/stand_in_filter.h"
#include "tests/support/stand_in_muxer.h"

namespace {

using platform::ComPtr;

constexpr int kRounds = 100;
// The editor and the chooser that hosts it take half a second a round under Wine: they make half as many.
constexpr int kHeavyRounds = 50;
constexpr int kWarmUp = 5;

// What all the rounds together may leave behind: a few handles and objects that the system caches on first use, a
// few kilobytes of heap and a few pages of address space. One object or two hundred bytes lost a round show well
// beyond these.
constexpr LONG kHandleSlack = 4;
constexpr LONG kObjectSlack = 4;
constexpr LONGLONG kHeapSlack = 8 << 10;
constexpr LONGLONG kMemorySlack = 4 << 20;

struct Usage {
    LONG handles = 0, gdi = 0, user = 0;
    LONGLONG heap_bytes = 0, private_bytes = 0;
};

// The counting calls answer nothing under Wine, so where they give 0 the objects are counted one by one: every
// kernel handle value that the process holds, every drawing-object slot in use (a handle whose upper half is zero
// names a slot whatever its reuse count), and the windows and menus of this thread.
LONG KernelHandles() {
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) && count) return static_cast<LONG>(count);
    DWORD flags = 0;
    for (UINT_PTR value = 4; value < 0x10000; value += 4)
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
    return static_cast<LONG>(count);
}

LONG DrawingObjects() {
    if (DWORD count = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)) return static_cast<LONG>(count);
    LONG count = 0;
    for (UINT_PTR slot = 1; slot < 0x10000; ++slot)
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(slot))) ++count;
    return count;
}

BOOL CALLBACK CountWindow(HWND window, LPARAM context) {
    ++*reinterpret_cast<LONG*>(context);
    EnumChildWindows(window, CountWindow, context);
    return TRUE;
}

LONG WindowObjects() {
    if (DWORD count = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS)) return static_cast<LONG>(count);
    LONG count = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountWindow, reinterpret_cast<LPARAM>(&count));
    for (UINT_PTR value = 0x20; value < 0xfff0; value += 2)
        if (IsMenu(reinterpret_cast<HMENU>(value))) ++count;
    return count;
}

// The bytes in use in every heap of the process, the module's runtime heap among them.
LONGLONG HeapBytes() {
    HANDLE heaps[64];
    DWORD count = GetProcessHeaps(64, heaps);
    LONGLONG bytes = 0;
    for (DWORD index = 0; index < count && index < 64; ++index) {
        if (!HeapLock(heaps[index])) continue;
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heaps[index], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += entry.cbData;
        HeapUnlock(heaps[index]);
    }
    return bytes;
}

Usage Measure() {
    test::PumpMessages();
    Usage usage;
    usage.handles = KernelHandles();
    usage.gdi = DrawingObjects();
    usage.user = WindowObjects();
    usage.heap_bytes = HeapBytes();
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory);
    usage.private_bytes = static_cast<LONGLONG>(memory.PrivateUsage ? memory.PrivateUsage : memory.PagefileUsage);
    return usage;
}

void ExpectNoGrowth(const Usage& before, const Usage& after, const std::string& what) {
    EXPECT_LE(after.handles - before.handles, kHandleSlack) << what << ": kernel handles";
    EXPECT_LE(after.gdi - before.gdi, kObjectSlack) << what << ": drawing objects";
    EXPECT_LE(after.user - before.user, kObjectSlack) << what << ": window objects";
    EXPECT_LE(after.heap_bytes - before.heap_bytes, kHeapSlack) << what << ": heap bytes";
    EXPECT_LE(after.private_bytes - before.private_bytes, kMemorySlack) << what << ": private bytes";
    std::printf(
        "%s: handles %ld -> %ld, GDI %ld -> %ld, USER %ld -> %ld, heap %lld -> %lld, private %lld -> %lld KiB\n",
        what.c_str(), before.handles, after.handles, before.gdi, after.gdi, before.user, after.user, before.heap_bytes,
        after.heap_bytes, before.private_bytes >> 10, after.private_bytes >> 10);
}

// An object's references now, as AddRef and Release report them.
ULONG References(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

HRESULT CanUnloadNow() {
    HMODULE module = GetModuleHandleW(L"QuovGui.dll");
    if (!module) return S_OK;
    auto can_unload = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    return can_unload ? can_unload() : E_FAIL;
}

// The frame's side of a page: its site, counting its references and the status changes it hears of.
class PageSite final : public IPropertyPageSite {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid != IID_IUnknown && iid != IID_IPropertyPageSite) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IPropertyPageSite*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references)); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(InterlockedDecrement(&references)); }
    STDMETHODIMP OnStatusChange(DWORD) override { return S_OK; }
    STDMETHODIMP GetLocaleID(LCID* locale) override {
        if (!locale) return E_POINTER;
        *locale = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);
        return S_OK;
    }
    STDMETHODIMP GetPageContainer(IUnknown** container) override {
        if (container) *container = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }

    LONG references = 1;
};

// A top-level window for the pages to live in, as a frame's dialog would be.
class HostWindow {
public:
    HostWindow() {
        m_window = CreateWindowExW(WS_EX_CONTROLPARENT, L"Static", L"soak", WS_POPUP | WS_VISIBLE, 0, 0, 720, 520,
                                   nullptr, nullptr, nullptr, nullptr);
    }
    ~HostWindow() {
        if (m_window) DestroyWindow(m_window);
        test::PumpMessages();
    }
    HWND Get() const { return m_window; }

private:
    HWND m_window;
};

// One round of a page as a property frame drives it; `marker` is a control the shown page must hold.
void OpenAndClosePage(const CLSID& clsid, const std::vector<IUnknown*>& objects, int marker, HWND parent,
                      PageSite& site) {
    ComPtr<IPropertyPage> page;
    ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                     reinterpret_cast<void**>(page.GetAddressOf())));
    ASSERT_EQ(S_OK, page->SetPageSite(&site));
    std::vector<IUnknown*> given = objects;
    ASSERT_EQ(S_OK, page->SetObjects(static_cast<ULONG>(given.size()), given.empty() ? nullptr : given.data()));
    PROPPAGEINFO info{};
    info.cb = sizeof info;
    if (SUCCEEDED(page->GetPageInfo(&info))) {
        CoTaskMemFree(info.pszTitle);
        CoTaskMemFree(info.pszDocString);
        CoTaskMemFree(info.pszHelpFile);
    }
    RECT area{0, 0, info.size.cx ? info.size.cx : 600, info.size.cy ? info.size.cy : 400};
    ASSERT_EQ(S_OK, page->Activate(parent, &area, FALSE));
    ASSERT_EQ(S_OK, page->Show(SW_SHOW));
    test::PumpMessages();
    EXPECT_TRUE(test::FindDescendant(parent, marker)) << "the page shows no control " << marker;
    page->IsPageDirty();
    EXPECT_EQ(S_OK, page->Show(SW_HIDE));
    EXPECT_EQ(S_OK, page->Deactivate());
    EXPECT_EQ(S_OK, page->SetObjects(0, nullptr));
    EXPECT_EQ(S_OK, page->SetPageSite(nullptr));
    page.Reset();
    test::PumpMessages();
}

// The pages with the filters they serve. Each row is one page's soak; the objects are made per row so that their
// references are checked per page.
struct PageCase {
    const char* name;
    const CLSID* clsid;
    int marker;
    int rounds;
    std::function<std::vector<ComPtr<IUnknown>>()> objects;
};

std::vector<ComPtr<IUnknown>> Filter() {
    auto filter = test::StandInFilter::Create();
    return {ComPtr<IUnknown>(static_cast<IEncoderProfile*>(filter.Get()))};
}
std::vector<ComPtr<IUnknown>> Encoder() { return {ComPtr<IUnknown>(test::StandInEncoder::Create().Get())}; }
std::vector<ComPtr<IUnknown>> Muxer() {
    auto muxer = test::StandInMuxer::Create(
        {{L"Video", PINDIR_INPUT, true, false, 10, 1000, 1, 100}, {L"Output", PINDIR_OUTPUT, true, false, 7, 123}});
    muxer->chapters = {{0, L"Start"}, {600000000, L"Ten minutes"}};
    return {ComPtr<IUnknown>(static_cast<IBaseFilter*>(muxer.Get()))};
}
std::vector<ComPtr<IUnknown>> Nothing() { return {}; }

const PageCase kPages[] = {
    {"VideoProfilesPage", &CLSID_VideoProfilesPage, IDC_PROFILE_LIST, kHeavyRounds, Filter},
    {"VideoDynCtlPage", &CLSID_VideoDynCtlPage, IDC_DYN_CTL_FRAME, kRounds, Encoder},
    {"MuxerDynCtrl", &CLSID_MuxerDynCtrl, IDC_PIN_LIST, kRounds, Muxer},
    {"MuxerChapterPage", &CLSID_MuxerChapterPage, IDC_CHAPTER_LIST, kRounds, Muxer},
    // Its picture's bitmap once stayed behind at every close: a drawing object and some 200 KB a round.
    {"CVexaDigitalAboutPage", &CLSID_CVexaDigitalAboutPage, IDC_ABOUT_VERSION, kRounds, Nothing},
};

class PageSoak : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageSoak, OpensAndClosesAHundredTimesWithoutGrowth) {
    const PageCase& row = GetParam();
    WritePrivateProfileStringA("VexaDigitalUI", "Expert", "0", "VexaDigital.ini");
    std::vector<ComPtr<IUnknown>> owned = row.objects();
    std::vector<IUnknown*> objects;
    std::vector<ULONG> start;
    for (auto& object : owned) {
        objects.push_back(object.Get());
        start.push_back(References(object.Get()));
    }
    PageSite site;
    {
        HostWindow host;
        ASSERT_TRUE(host.Get());
        for (int round = 0; round < kWarmUp; ++round)
            OpenAndClosePage(*row.clsid, objects, row.marker, host.Get(), site);
        Usage before = Measure();
        for (int round = 0; round < row.rounds && !HasFatalFailure(); ++round)
            OpenAndClosePage(*row.clsid, objects, row.marker, host.Get(), site);
        ExpectNoGrowth(before, Measure(), row.name);
    }
    EXPECT_EQ(1, site.references) << "the page kept its site";
    for (size_t index = 0; index < owned.size(); ++index)
        EXPECT_EQ(start[index], References(owned[index].Get())) << "the page kept its object " << index;
    owned.clear();
    CoFreeUnusedLibraries();
    EXPECT_EQ(S_OK, CanUnloadNow()) << "the module is still locked";
}

INSTANTIATE_TEST_SUITE_P(EveryPage, PageSoak, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<PageCase>& row) { return std::string(row.param.name); });

// Selects every item of the tree in turn, depth first, so that each section's page is created and shown.
void VisitEveryItem(HWND tree) {
    std::vector<HTREEITEM> pending{TreeView_GetRoot(tree)};
    while (!pending.empty()) {
        HTREEITEM item = pending.back();
        pending.pop_back();
        if (!item) continue;
        TreeView_Expand(tree, item, TVE_EXPAND);
        TreeView_SelectItem(tree, item);
        test::PumpMessages();
        pending.push_back(TreeView_GetNextSibling(tree, item));
        pending.push_back(TreeView_GetChild(tree, item));
    }
}

void SwitchLanguage(IProfilePage* editor, const wchar_t* code) {
    ComPtr<IProfilePageLanguage> language = test::Query<IProfilePageLanguage>(editor, IID_IProfilePageLanguage);
    ASSERT_TRUE(language);
    BSTR text = SysAllocString(code);
    EXPECT_EQ(S_OK, language->SetCurrentLanguage(text));
    SysFreeString(text);
    test::PumpMessages();
}

int SectionCount(HWND tree) { return static_cast<int>(TreeView_GetCount(tree)); }

// Wine's control container, loaded once.
HMODULE Container() {
    static HMODULE atl = [] {
        HMODULE module = LoadLibraryW(L"atl.dll");
        if (module)
            reinterpret_cast<BOOL(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(module, "AtlAxWinInit")))();
        return module;
    }();
    return atl;
}

// One round of the editor: created by its ProgID in a container window inside `frame`, given a profile of either
// codec and, on some rounds, the stand-in filter, walked through and switched to another language, then destroyed
// with its container as a host's window goes.
void EditorRound(int round, HWND frame, IProfile* avc, IProfile* mpeg4, test::StandInFilter* filter) {
    WritePrivateProfileStringA("VexaDigitalUI", "Expert", round % 2 == 0 ? "1" : "0", "VexaDigital.ini");
    HWND container = CreateWindowExA(0, "AtlAxWin", "VexaDigitalVideoEncoderUI.Vexa.ProfilePage", WS_CHILD | WS_VISIBLE,
                                     10, 10, 640, 320, frame, nullptr, nullptr, nullptr);
    ASSERT_TRUE(container);
    HWND window = nullptr;
    {
        using GetControl = HRESULT(WINAPI*)(HWND, IUnknown**);
        ComPtr<IUnknown> control;
        ASSERT_EQ(S_OK, reinterpret_cast<GetControl>(reinterpret_cast<void*>(
                            GetProcAddress(Container(), "AtlAxGetControl")))(container, control.GetAddressOf()));
        ComPtr<IProfilePage> editor = test::Query<IProfilePage>(control.Get(), IID_IProfilePage);
        ASSERT_TRUE(editor);
        if (auto ole_window = test::Query<IOleWindow>(control.Get(), IID_IOleWindow)) ole_window->GetWindow(&window);
        ASSERT_TRUE(window);
        test::PumpMessages();
        EXPECT_EQ(S_OK, editor->put_Profile(round % 3 == 0 ? mpeg4 : avc));
        if (round % 5 == 0) {
            EXPECT_EQ(S_OK, editor->put_Filter(static_cast<IEncoderProfile*>(filter)));
        }
        test::PumpMessages();
        HWND tree = GetDlgItem(window, IDC_PAGE_TREE);
        if (round % 4 == 0) {
            VisitEveryItem(tree);
            EXPECT_GT(SectionCount(tree), 1);
        }
        if (round % 6 == 2) {
            SwitchLanguage(editor.Get(), L"DEU");
            if (round % 4 == 0) VisitEveryItem(tree);
            SwitchLanguage(editor.Get(), L"ENG");
        }
        ComPtr<IUnknown> copy;
        EXPECT_EQ(S_OK, editor->get_Profile(copy.GetAddressOf()));
    }
    DestroyWindow(container);
    test::PumpMessages();
}

TEST(EditorSoak, OpensAndClosesAHundredTimesWithoutGrowth) {
    auto filter = test::StandInFilter::Create();
    ComPtr<IProfile> avc, mpeg4;
    for (LONG index = 0; index < test::TemplateCount() && (!avc || !mpeg4); ++index) {
        ComPtr<IProfile> entry = test::TemplateCopy(index);
        if (test::IsH264(entry.Get())) {
            if (!avc) avc = entry;
        } else if (!mpeg4) {
            mpeg4 = entry;
        }
    }
    ASSERT_TRUE(avc && mpeg4);
    ULONG avc_start = References(avc.Get()), mpeg4_start = References(mpeg4.Get());
    ULONG filter_start = References(static_cast<IEncoderProfile*>(filter.Get()));

    ASSERT_TRUE(Container());
    {
        HostWindow frame;
        for (int round = 0; round < kWarmUp; ++round)
            EditorRound(round, frame.Get(), avc.Get(), mpeg4.Get(), filter.Get());
        Usage before = Measure();
        for (int round = 0; round < kHeavyRounds && !HasFatalFailure(); ++round)
            EditorRound(round, frame.Get(), avc.Get(), mpeg4.Get(), filter.Get());
        ExpectNoGrowth(before, Measure(), "ProfilePage");
    }

    EXPECT_EQ(avc_start, References(avc.Get())) << "the editor kept an H.264 profile";
    EXPECT_EQ(mpeg4_start, References(mpeg4.Get())) << "the editor kept an MPEG-4 profile";
    EXPECT_EQ(filter_start, References(static_cast<IEncoderProfile*>(filter.Get()))) << "the editor kept the filter";
    avc.Reset();
    mpeg4.Reset();
    CoFreeUnusedLibraries();
    EXPECT_EQ(S_OK, CanUnloadNow()) << "the module is still locked";
}

}  // namespace
