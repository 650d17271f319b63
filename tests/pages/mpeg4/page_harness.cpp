/*
 * Runs pages in a real window and answers the dialogs they open, all on the test's own thread.
 * Page data names the shared host as the window to notify; the host counts the notifications in a
 * file-scope counter, and TakeChanges pumps the queue before it reads and clears that counter. For
 * modal dialogs a thread timer ticks inside the dialog's own message loop and lets the current
 * driver run its next step. Counter and driver pointer are global, so one harness and one driver
 * are meant to be in use at a time.
 */
#include "tests/pages/mpeg4/page_harness.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>

#include "platform/dialog.h"
#include "profiles/quant_matrices.h"

namespace {

constexpr wchar_t kHostClass[] = L"QuovPageTestHost";
int g_changes = 0;

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_PAGE_CHANGED) {
        ++g_changes;
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

void RegisterHostClass() {
    // The initialiser of a static local runs once, so further calls do not register the class
    // again.
    static const ATOM atom = [] {
        WNDCLASSW type{};
        type.lpfnWndProc = HostProc;
        type.hInstance = GetModuleHandleW(nullptr);
        type.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        type.lpszClassName = kHostClass;
        type.hCursor = LoadCursor(nullptr, IDC_ARROW);
        return RegisterClassW(&type);
    }();
    (void)atom;
}

// Returns as soon as the queue is empty; it does not wait for messages still to come.
void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

std::wstring WindowText(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

// A timer callback gets no context pointer, so it finds its driver here.
ModalDriver* g_driver = nullptr;

}  // namespace

// Making a top-level window waits for the display; one host serves every test of the program.
static HWND SharedHost() {
    static HWND host = [] {
        RegisterHostClass();
        // The control-parent style lets the Tab search descend into the pages. The window must be
        // visible, because a child of a hidden window never counts as visible.
        return CreateWindowExW(WS_EX_CONTROLPARENT, kHostClass, L"Page under test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               40, 40, 520, 420, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }();
    return host;
}

PageHarness::PageHarness() : m_data(std::make_unique<CBasePropertyPage>()), m_host(SharedHost()) {
    SetForegroundWindow(m_host);
    SetActiveWindow(m_host);
    m_data->m_hwndNotify = m_host;
    // Runs before the counter is cleared, so messages left from activation or an earlier test are
    // not counted.
    Pump();
    g_changes = 0;
}

PageHarness::~PageHarness() {
    // The windows go while their page objects still live, so messages sent during destruction
    // reach a valid object. The page data is a member and outlives both.
    for (auto& page : m_pages) page->DestroyWindow();
    m_pages.clear();
    Pump();
}

void PageHarness::Adopt(std::unique_ptr<CProfileSubPageBase> page) {
    HWND window = page->Create(m_host);
    platform::AddControlParentStyle(window);
    SetWindowPos(window, nullptr, 8, 8, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(window, SW_SHOW);
    EnableWindow(window, TRUE);
    // The vector moves only the owning pointers when it grows, so references returned by Open stay
    // valid until the harness ends.
    m_pages.push_back(std::move(page));
    Pump();
}

int PageHarness::TakeChanges() {
    Pump();
    int changes = g_changes;
    g_changes = 0;
    return changes;
}

// Fills the page data only; an open page shows it after its next load.
void PageHarness::UseTemplate(const TemplateRecord& record) {
    CBasePropertyPage& data = *m_data;
    data.m_mpeg4Params = record.mpeg4Params;
    data.m_constraints = record.constraints;
    data.m_preproc = record.preprocessor;
    data.m_lPriority = record.priority;
    data.m_lType = record.type;
    data.m_vbReadOnly = record.readonly ? VARIANT_TRUE : VARIANT_FALSE;
    data.m_bCustomMatrices = record.bUseCustomQuant;
    std::memcpy(data.m_intraMatrix, kDefaultIntraMatrix, kMatrixSize);
    std::memcpy(data.m_interMatrix, kDefaultInterMatrix, kMatrixSize);
}

void PageHarness::SetText(CProfileSubPageBase& page, int edit, const char* text) {
    SetDlgItemTextA(page.Window(), edit, text);
}

std::string PageHarness::Text(CProfileSubPageBase& page, int control) {
    char text[512] = {};
    GetDlgItemTextA(page.Window(), control, text, sizeof(text));
    return text;
}

void PageHarness::TypeAndLeave(CProfileSubPageBase& page, int edit, const char* text) {
    HWND control = page.Item(edit);
    SetFocus(control);
    SetWindowTextA(control, text);
    // Any other window of the thread takes the focus away.
    SetFocus(GetParent(page.Window()));
    Pump();
}

void PageHarness::Click(CProfileSubPageBase& page, int button) {
    SendMessageW(page.Item(button), BM_CLICK, 0, 0);
    Pump();
}

void PageHarness::Choose(CProfileSubPageBase& page, int combo, int index) {
    HWND list = page.Item(combo);
    SendMessageW(list, CB_SETCURSEL, index, 0);
    // CB_SETCURSEL does not notify the parent, so the message a user's choice would cause is sent
    // by hand.
    SendMessageW(page.Window(), WM_COMMAND, MAKEWPARAM(combo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    Pump();
}

// The modal driver

ModalDriver::ModalDriver(std::vector<Step> steps) : m_steps(std::move(steps)) {
    g_driver = this;
    // With no window the system picks the timer's identifier, which KillTimer needs later.
    m_timer = SetTimer(nullptr, 0, 50, OnTimer);
}

ModalDriver::~ModalDriver() {
    KillTimer(nullptr, m_timer);
    g_driver = nullptr;
}

void CALLBACK ModalDriver::OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    // A tick already queued when the timer is killed can still arrive, and then finds no driver.
    if (g_driver) g_driver->Poll();
}

namespace {

struct DialogSearch {
    const std::vector<HWND>* handled;
    HWND found;
};

// A visible, enabled dialog window of the thread that no step has handled yet.
BOOL CALLBACK FindNewDialog(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<DialogSearch*>(context);
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    // #32770 is the window class of Windows dialogs. A dialog that has opened another modal one is
    // disabled, so the search passes over it. TRUE continues the enumeration, FALSE ends it.
    if (std::wcscmp(name, L"#32770") != 0 || !IsWindowVisible(window) || !IsWindowEnabled(window)) return TRUE;
    for (HWND handled : *search->handled) {
        if (handled == window) return TRUE;
    }
    search->found = window;
    return FALSE;
}

BOOL CALLBACK CollectStaticText(HWND child, LPARAM context) {
    wchar_t name[16] = {};
    GetClassNameW(child, name, 16);
    if (_wcsicmp(name, L"Static") == 0)
        reinterpret_cast<std::vector<std::wstring>*>(context)->push_back(WindowText(child));
    return TRUE;
}

}  // namespace

void ModalDriver::Poll() {
    // Once the steps are used up, further dialogs stay open, so the steps have to cover each
    // dialog a test opens.
    if (m_next >= m_steps.size()) return;
    DialogSearch search{&m_handled, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), FindNewDialog, reinterpret_cast<LPARAM>(&search));
    if (!search.found) return;
    m_handled.push_back(search.found);
    m_seen.push_back(WindowText(search.found));
    EnumChildWindows(search.found, CollectStaticText, reinterpret_cast<LPARAM>(&m_seen));
    // The dialog is recorded and the index advanced before the step runs, so a tick during the
    // step cannot repeat it.
    m_steps[m_next++](search.found);
}

ModalDriver::Step ModalDriver::ChooseFile(const std::wstring& path) {
    // The path is captured by value, because the step runs after ChooseFile has returned.
    return [path](HWND dialog) {
        // The file-name box of the explorer-style dialog, or of the older one.
        for (int id : {0x47c, 0x480}) {
            if (HWND box = GetDlgItem(dialog, id)) SetWindowTextW(box, path.c_str());
        }
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    };
}

ModalDriver::Step ModalDriver::Press(int button) {
    return [button](HWND dialog) {
        // Posted rather than sent, so the step returns to Poll before the dialog begins to close.
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
    };
}

// Files

TemporaryFolder::TemporaryFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    // Process id and tick count keep the folders of separate runs apart.
    m_path = std::wstring(base) + L"quov-pages-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
             std::to_wstring(GetTickCount());
    CreateDirectoryW(m_path.c_str(), nullptr);
}

TemporaryFolder::~TemporaryFolder() {
    // The shell expects a list of paths ended by two nulls: one is appended here, c_str supplies
    // the other.
    std::wstring from = m_path + L'\0';
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    SHFileOperationW(&operation);
}

// A file that cannot be opened gives the same empty string as an empty file.
std::string ReadFileBytes(const std::wstring& path) {
    std::string bytes;
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file) return bytes;
    char block[4096];
    size_t count;
    while ((count = std::fread(block, 1, sizeof(block), file)) > 0) bytes.append(block, count);
    std::fclose(file);
    return bytes;
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file) return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}
