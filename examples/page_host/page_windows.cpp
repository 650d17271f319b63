/*
 * Finds windows by walking the live window tree, going by window class and control id.
 * ShownDialogWith searches the calling thread's top-level windows and ModeList a page's direct
 * children; both give null when nothing fits.
 */
#include "examples/page_host/page_windows.h"

#include <cwchar>

namespace {

bool IsClass(HWND window, const wchar_t* name) {
    wchar_t found[32] = {};
    GetClassNameW(window, found, 32);
    return wcscmp(found, name) == 0;
}

// Goes depth first through the descendants, so a dialog inside a plain container child counts too.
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
    // A named callback: a lambda would not take the calling convention of a 32-bit window callback.
    struct Visit {
        static BOOL CALLBACK Window(HWND window, LPARAM context) {
            auto* wanted = reinterpret_cast<Search*>(context);
            // TRUE carries the enumeration on; the FALSE below ends it at the first match, which
            // leaves through the Search structure.
            if (!IsClass(window, L"#32770") || !IsWindowVisible(window) || !GetDlgItem(window, wanted->id)) return TRUE;
            wanted->found = window;
            return FALSE;
        }
    };
    EnumThreadWindows(GetCurrentThreadId(), Visit::Window, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND ModeList(HWND page) {
    if (!HoldsDialog(page)) return nullptr;
    for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (IsClass(child, L"ComboBox") && IsWindowVisible(child)) return child;
    return nullptr;
}
