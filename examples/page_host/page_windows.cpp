#include "examples/page_host/page_windows.h"

#include <cwchar>

namespace {

bool IsClass(HWND window, const wchar_t* name) {
    wchar_t found[32] = {};
    GetClassNameW(window, found, 32);
    return !wcscmp(found, name);
}

bool HoldsDialog(HWND window) {
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (IsClass(child, L"#32770") || HoldsDialog(child)) return true;
    return false;
}

}  // namespace

HWND ShownDialogWith(int id) {
    struct Search {
        int id;
        HWND found;
    } search{id, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM context) -> BOOL {
            auto* wanted = reinterpret_cast<Search*>(context);
            if (!IsClass(window, L"#32770") || !IsWindowVisible(window) || !GetDlgItem(window, wanted->id)) return TRUE;
            wanted->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND ModeList(HWND page) {
    if (!HoldsDialog(page)) return nullptr;
    for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (IsClass(child, L"ComboBox") && IsWindowVisible(child)) return child;
    return nullptr;
}
