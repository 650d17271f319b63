#include "platform/property_page.h"

#include <cstring>

#include "platform/module_instance.h"

namespace platform {

namespace {

// A string-table entry as the frame's task memory, or null when the entry is empty.
LPOLESTR TaskString(UINT id) {
    const wchar_t* text = nullptr;
    int length = LoadStringW(ModuleInstance(), id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || !text) return nullptr;
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((length + 1) * sizeof(wchar_t)));
    if (!copy) throw ComError(E_OUTOFMEMORY);
    std::memcpy(copy, text, length * sizeof(wchar_t));
    copy[length] = L'\0';
    return copy;
}

}  // namespace

HRESULT PropertyPageCore::SetPageSite(IPropertyPageSite* site) {
    if (site && m_site) return E_UNEXPECTED;
    m_site = site;
    return S_OK;
}

HRESULT PropertyPageCore::Activate(HWND parent, LPCRECT rect, BOOL) {
    if (!rect) return E_POINTER;
    if (IsWindow()) return E_UNEXPECTED;
    if (!Create(parent)) return E_FAIL;
    return Move(rect);
}

HRESULT PropertyPageCore::Deactivate() {
    DestroyWindow();
    return S_OK;
}

HRESULT PropertyPageCore::GetPageInfo(PROPPAGEINFO* info) {
    if (!info) return E_POINTER;
    if (info->cb && info->cb < sizeof(PROPPAGEINFO)) return E_INVALIDARG;
    PROPPAGEINFO filled{};
    filled.cb = sizeof(PROPPAGEINFO);
    filled.pszTitle = TaskString(m_title);
    filled.size = TemplatePixelSize(TemplateId());
    filled.pszHelpFile = TaskString(m_help_file);
    filled.pszDocString = TaskString(m_doc_string);
    filled.dwHelpContext = 0;
    *info = filled;
    return S_OK;
}

HRESULT PropertyPageCore::SetObjects(ULONG count, IUnknown** objects) {
    if (count && !objects) return E_POINTER;
    std::vector<ComPtr<IUnknown>> taken;
    for (ULONG i = 0; i < count; ++i) taken.emplace_back(objects[i]);
    m_objects.swap(taken);
    return S_OK;
}

HRESULT PropertyPageCore::Show(UINT command) {
    if (!IsWindow()) return E_UNEXPECTED;
    ShowWindow(m_hWnd, command);
    return S_OK;
}

HRESULT PropertyPageCore::Move(LPCRECT rect) {
    if (!rect) return E_POINTER;
    if (!IsWindow()) return E_UNEXPECTED;
    MoveWindow(m_hWnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
    return S_OK;
}

HRESULT PropertyPageCore::TranslateAccelerator(MSG* message) {
    if (!message) return E_POINTER;
    if (!IsWindow()) return S_FALSE;
    // The dialog manager moves the focus with the tab and arrow keys through the page and the controls in it.
    if ((message->message >= WM_KEYFIRST && message->message <= WM_KEYLAST) &&
        (message->hwnd == m_hWnd || IsChild(m_hWnd, message->hwnd)) && IsDialogMessageW(m_hWnd, message))
        return S_OK;
    return S_FALSE;
}

void PropertyPageCore::SetDirty(bool dirty) {
    if (m_dirty == dirty) return;
    m_dirty = dirty;
    if (m_site) m_site->OnStatusChange(dirty ? PROPPAGESTATUS_DIRTY | PROPPAGESTATUS_VALIDATE : PROPPAGESTATUS_CLEAN);
}

}  // namespace platform
