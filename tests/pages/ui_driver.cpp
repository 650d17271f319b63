#include "tests/pages/ui_driver.h"

#include <gtest/gtest.h>

#include <thread>

namespace test {

void PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

HWND FindDescendant(HWND root, int id) {
    for (HWND child = GetWindow(root, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetDlgCtrlID(child) == id) return child;
        if (HWND found = FindDescendant(child, id)) return found;
    }
    return nullptr;
}

HWND FindDescendantWith(HWND root, int id, int inner) {
    for (HWND child = GetWindow(root, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetDlgCtrlID(child) == id && GetDlgItem(child, inner)) return child;
        if (HWND found = FindDescendantWith(child, id, inner)) return found;
    }
    return nullptr;
}

namespace {

struct WindowSearch {
    const char* caption;
    HWND found;
};

BOOL CALLBACK MatchCaption(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<WindowSearch*>(context);
    char text[256] = {};
    GetWindowTextA(window, text, sizeof(text));
    if (IsWindowVisible(window) && strcmp(text, search->caption) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

HWND WaitForWindow(DWORD thread, const char* caption, DWORD milliseconds) {
    for (DWORD waited = 0; waited < milliseconds; waited += 20) {
        WindowSearch search{caption, nullptr};
        EnumThreadWindows(thread, MatchCaption, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            // Let the window finish its initialisation.
            SendMessageTimeoutW(search.found, WM_NULL, 0, 0, SMTO_BLOCK, 5000, nullptr);
            return search.found;
        }
        Sleep(20);
    }
    ADD_FAILURE() << "no window \"" << caption << "\" appeared";
    return nullptr;
}

void PressAndWait(HWND dialog, int id) {
    ASSERT_TRUE(dialog);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    for (int tries = 0; tries < 500 && IsWindow(dialog) && IsWindowVisible(dialog); ++tries) Sleep(20);
    EXPECT_FALSE(IsWindow(dialog) && IsWindowVisible(dialog)) << "the dialog stayed open";
}

std::string TextOf(HWND window) {
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof(text));
    std::string result = text;
    if (result.empty() || GetDlgItem(window, 0xFFFF)) {
        if (HWND body = GetDlgItem(window, 0xFFFF)) {
            GetWindowTextA(body, text, sizeof(text));
            result = text;
        }
    }
    return result;
}

namespace {

std::string ItemText(HWND tree, HTREEITEM item) {
    char text[256] = {};
    TVITEMA data{};
    data.mask = TVIF_TEXT;
    data.hItem = item;
    data.pszText = text;
    data.cchTextMax = sizeof(text);
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
    return text;
}

void Outline(HWND tree, HTREEITEM item, int depth, std::string& out) {
    for (; item; item = TreeView_GetNextSibling(tree, item)) {
        out += std::string(2 * depth, ' ') + ItemText(tree, item) + "\n";
        Outline(tree, TreeView_GetChild(tree, item), depth + 1, out);
    }
}

HTREEITEM FindItem(HWND tree, HTREEITEM item, const char* wanted) {
    for (; item; item = TreeView_GetNextSibling(tree, item)) {
        if (ItemText(tree, item) == wanted) return item;
        if (HTREEITEM found = FindItem(tree, TreeView_GetChild(tree, item), wanted)) return found;
    }
    return nullptr;
}

}  // namespace

std::string TreeOutline(HWND tree) {
    std::string out;
    Outline(tree, TreeView_GetRoot(tree), 0, out);
    return out;
}

bool SelectTreeItem(HWND tree, const char* text) {
    HTREEITEM item = FindItem(tree, TreeView_GetRoot(tree), text);
    return item && TreeView_SelectItem(tree, item);
}

LRESULT SendWithin(HWND window, UINT message, WPARAM wparam, LPARAM lparam, DWORD milliseconds) {
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(window, message, wparam, lparam, SMTO_NORMAL, milliseconds, &answer))
        ADD_FAILURE() << "message " << message << " was not answered in time";
    return static_cast<LRESULT>(answer);
}

void ChooseComboItem(HWND combo, int index, bool post) {
    SendMessageW(combo, CB_SETCURSEL, index, 0);
    WPARAM command = MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE);
    if (post) {
        PostMessageW(GetParent(combo), WM_COMMAND, command, reinterpret_cast<LPARAM>(combo));
    } else {
        SendWithin(GetParent(combo), WM_COMMAND, command, reinterpret_cast<LPARAM>(combo));
    }
}

void PostClick(HWND button) {
    PostMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

void TypeText(HWND edit, const char* text) {
    ASSERT_TRUE(edit);
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    SendWithin(GetParent(edit), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(edit), EN_KILLFOCUS),
               reinterpret_cast<LPARAM>(edit));
}

void RunWithUser(const std::function<void()>& modal, const std::function<void()>& user) {
    std::thread acting([&] { user(); });
    modal();
    acting.join();
}

}  // namespace test
