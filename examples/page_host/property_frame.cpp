/*
 * Hosts COM property pages in a tabbed window with OK, Cancel and Apply buttons, acting as their
 * page site. Open builds the window and the pages, Layout sizes the frame around the largest page,
 * and SelectTab shows one page at a time. Run pumps messages, which WindowProc turns into calls of
 * ApplyPages, SelectTab and Close. Close is the one teardown path: it sets m_closed, which ends
 * Run, and releases the pages before it destroys the window.
 */
#include "examples/page_host/property_frame.h"

#include <commctrl.h>

#include <algorithm>

namespace {

constexpr wchar_t kFrameClass[] = L"QuovPageHostFrame";
constexpr int kMargin = 7, kButtonWidth = 75, kButtonHeight = 23;

}  // namespace

// The pages were given this object as their site, so they must be detached before it goes away.
PropertyFrame::~PropertyFrame() {
    if (!m_closed) Close(IDCANCEL);
}

STDMETHODIMP PropertyFrame::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IPropertyPageSite) return E_NOINTERFACE;
    *object = static_cast<IPropertyPageSite*>(this);
    return S_OK;
}

// Open leaves Apply disabled; a page reporting itself dirty enables it here, and ApplyPages
// disables it again. Other status flags are accepted without effect.
STDMETHODIMP PropertyFrame::OnStatusChange(DWORD flags) {
    if (flags & PROPPAGESTATUS_DIRTY) EnableWindow(m_apply, TRUE);
    return S_OK;
}

STDMETHODIMP PropertyFrame::GetLocaleID(LCID* locale) {
    if (!locale) return E_POINTER;
    *locale = GetUserDefaultLCID();
    return S_OK;
}

STDMETHODIMP PropertyFrame::GetPageContainer(IUnknown** container) {
    if (container) *container = nullptr;
    return E_NOTIMPL;
}

// A page that cannot be created, or that refuses its site or its information, is skipped, so a
// tab's index follows m_pages and not the span passed in. The call fails with E_FAIL when no page
// is left.
HRESULT PropertyFrame::Open(const wchar_t* caption, std::span<IUnknown* const> objects, std::span<const CLSID> pages) {
    INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&classes);
    WNDCLASSEXW frame_class{sizeof(frame_class)};
    frame_class.lpfnWndProc = WindowProc;
    frame_class.hInstance = GetModuleHandleW(nullptr);
    frame_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    frame_class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    frame_class.lpszClassName = kFrameClass;
    RegisterClassExW(&frame_class);

    // The last argument hands this object to WindowProc, which stores it on WM_NCCREATE. The size
    // is provisional, as Layout sets the final one.
    m_window = CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, kFrameClass, caption,
                               WS_POPUP | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT, 400, 300, nullptr,
                               nullptr, frame_class.hInstance, this);
    if (!m_window) return HRESULT_FROM_WIN32(GetLastError());
    auto font = reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT));
    m_tabs = CreateWindowExW(0, WC_TABCONTROLW, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP, 0, 0, 10, 10,
                             m_window, nullptr, nullptr, nullptr);
    auto button = [&](const wchar_t* text, int id, DWORD style) {
        HWND made = CreateWindowExW(0, L"Button", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 0, 0, kButtonWidth,
                                    kButtonHeight, m_window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                                    nullptr);
        SendMessageW(made, WM_SETFONT, font, TRUE);
        return made;
    };
    m_ok = button(L"OK", IDOK, BS_DEFPUSHBUTTON);
    m_cancel = button(L"Cancel", IDCANCEL, BS_PUSHBUTTON);
    m_apply = button(L"&Apply", kApplyButton, BS_PUSHBUTTON);
    EnableWindow(m_apply, FALSE);
    SendMessageW(m_tabs, WM_SETFONT, font, TRUE);

    for (const CLSID& clsid : pages) {
        Page entry{};
        if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                    reinterpret_cast<void**>(entry.page.GetAddressOf()))))
            continue;
        PROPPAGEINFO info{sizeof(info)};
        if (FAILED(entry.page->SetPageSite(this)) || FAILED(entry.page->GetPageInfo(&info))) continue;
        entry.size = info.size;
        TCITEMW tab{};
        tab.mask = TCIF_TEXT;
        tab.pszText = info.pszTitle ? info.pszTitle : const_cast<wchar_t*>(L"Page");
        // Inserting at m_pages.size() before the push_back keeps tab index and page index equal,
        // which SelectTab relies on.
        SendMessageW(m_tabs, TCM_INSERTITEMW, m_pages.size(), reinterpret_cast<LPARAM>(&tab));
        // The strings of GetPageInfo belong to the caller. The tab control has copied the title by
        // now, so all three can be freed.
        CoTaskMemFree(info.pszTitle);
        CoTaskMemFree(info.pszHelpFile);
        CoTaskMemFree(info.pszDocString);
        entry.page->SetObjects(static_cast<ULONG>(objects.size()), const_cast<IUnknown**>(objects.data()));
        m_pages.push_back(entry);
    }
    if (m_pages.empty()) return E_FAIL;
    Layout();
    SelectTab(0);
    ShowWindow(m_window, SW_SHOW);
    return S_OK;
}

// Takes the tab control's rectangle from screen to frame client coordinates, then TCM_ADJUSTRECT
// with FALSE shrinks it to the area inside the tabs. Pages are children of the frame, so they need
// frame coordinates.
RECT PropertyFrame::PageArea() const {
    RECT area{};
    GetWindowRect(m_tabs, &area);
    MapWindowPoints(nullptr, m_window, reinterpret_cast<POINT*>(&area), 2);
    SendMessageW(m_tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    return area;
}

void PropertyFrame::Layout() {
    SIZE largest{};
    for (const Page& page : m_pages) {
        largest.cx = std::max(largest.cx, page.size.cx);
        largest.cy = std::max(largest.cy, page.size.cy);
    }
    // The tab control's own border and tab row around the largest page.
    RECT tabs{0, 0, largest.cx, largest.cy};
    SendMessageW(m_tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&tabs));
    // With TRUE the rectangle grows outwards from the page area, so its left and top can turn
    // negative; the size has to come from the differences.
    int tab_width = tabs.right - tabs.left, tab_height = tabs.bottom - tabs.top;
    MoveWindow(m_tabs, kMargin, kMargin, tab_width, tab_height, FALSE);
    int client_width = tab_width + 2 * kMargin;
    int buttons_top = kMargin + tab_height + kMargin;
    // Right-aligns three buttons with gaps of 6. For a tab_width of 400 the client is 414 wide and
    // x starts at 170; the buttons stand at 170, 251 and 332, and the last ends at 407, one margin
    // from the edge.
    int x = client_width - kMargin - 3 * kButtonWidth - 2 * 6;
    for (HWND button : {m_ok, m_cancel, m_apply}) {
        MoveWindow(button, x, buttons_top, kButtonWidth, kButtonHeight, FALSE);
        x += kButtonWidth + 6;
    }
    RECT outer{0, 0, client_width, buttons_top + kButtonHeight + kMargin};
    AdjustWindowRectEx(&outer, GetWindowLongW(m_window, GWL_STYLE), FALSE, GetWindowLongW(m_window, GWL_EXSTYLE));
    SetWindowPos(m_window, nullptr, 40, 40, outer.right - outer.left, outer.bottom - outer.top, SWP_NOZORDER);
}

void PropertyFrame::SelectTab(int index) {
    // A negative m_current means that no page is shown yet. Further down, Move answering
    // E_UNEXPECTED marks a page not yet activated, which then gets its window; others are just
    // moved to the current area.
    if (index == m_current || index < 0 || index >= static_cast<int>(m_pages.size())) return;
    RECT area = PageArea();
    if (m_current >= 0) m_pages[m_current].page->Show(SW_HIDE);
    IPropertyPage* page = m_pages[index].page.Get();
    // Each page's window is made when its tab is first chosen, and then kept.
    if (page->Move(&area) == E_UNEXPECTED) page->Activate(m_window, &area, TRUE);
    page->Show(SW_SHOW);
    m_current = index;
    // Keeps the tab row in step when the call comes from code and not from a click. This message
    // raises no TCN_SELCHANGE, so it does not lead back here.
    SendMessageW(m_tabs, TCM_SETCURSEL, index, 0);
}

HWND PropertyFrame::PageWindow() const {
    // The page window is the frame's child that is neither the tab control nor a button.
    for (HWND child = GetWindow(m_window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // Pages visited earlier keep their hidden windows as children of the frame, so visibility
        // tells the current one apart.
        if (child != m_tabs && child != m_ok && child != m_cancel && child != m_apply && IsWindowVisible(child))
            return child;
    }
    return nullptr;
}

void PropertyFrame::ApplyPages() {
    for (const Page& page : m_pages) {
        // A clean page answers S_FALSE, which is also a success code, so the comparison has to be
        // with S_OK.
        if (page.page->IsPageDirty() == S_OK) page.page->Apply();
    }
    EnableWindow(m_apply, FALSE);
}

void PropertyFrame::Close(int result) {
    if (m_closed) return;
    // Set before the teardown, so that a nested call returns at once.
    m_closed = true;
    m_result = result;
    for (Page& page : m_pages) {
        // Pages give up their windows while the parent still exists, then their objects and site,
        // before the references are dropped.
        page.page->Deactivate();
        page.page->SetObjects(0, nullptr);
        page.page->SetPageSite(nullptr);
    }
    m_pages.clear();
    if (m_window) DestroyWindow(m_window);
    m_window = nullptr;
}

int PropertyFrame::Run() {
    MSG message;
    // Close posts no quit message, so the loop tests m_closed before it waits for another one.
    while (!m_closed && GetMessageW(&message, nullptr, 0, 0) > 0) {
        // The current page sees a message first, for its own shortcuts; then IsDialogMessageW
        // handles the frame's keyboard navigation. A message that either has taken must not be
        // dispatched again.
        if (m_current >= 0 && m_current < static_cast<int>(m_pages.size()) &&
            m_pages[m_current].page->TranslateAccelerator(&message) == S_OK)
            continue;
        if (m_window && IsDialogMessageW(m_window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return m_result;
}

LRESULT CALLBACK PropertyFrame::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* frame = reinterpret_cast<PropertyFrame*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages that arrive before WM_NCCREATE, such as WM_GETMINMAXINFO, find no pointer yet and
    // take the default path.
    if (frame) {
        switch (message) {
            case WM_COMMAND:
                switch (LOWORD(wparam)) {
                    case IDOK:
                        // Applying comes first because Close empties m_pages.
                        frame->ApplyPages();
                        frame->Close(IDOK);
                        return 0;
                    case IDCANCEL: frame->Close(IDCANCEL); return 0;
                    case kApplyButton: frame->ApplyPages(); return 0;
                }
                break;
            // Not passed on to DefWindowProcW, which would destroy the window itself; Close does
            // so after detaching the pages.
            case WM_CLOSE: frame->Close(IDCANCEL); return 0;
            case WM_NOTIFY:
                if (reinterpret_cast<NMHDR*>(lparam)->code == static_cast<UINT>(TCN_SELCHANGE)) {
                    frame->SelectTab(static_cast<int>(SendMessageW(frame->m_tabs, TCM_GETCURSEL, 0, 0)));
                    return 0;
                }
                break;
        }
    }
    return DefWindowProcW(window, message, wparam, lparam);
}
