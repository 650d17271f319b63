/*
 * Copies windows off the screen into bitmap files and drives the Video Profiles page through its
 * states, taking pictures on the way. The tour works the controls by sending the messages a user's
 * clicks would cause, then pumps messages so that the windows repaint before the copy. A thread
 * timer runs beside it, because a modal dialog holds up the tour's own call until something closes
 * it. The timer callback reaches the tour's state through one global pointer, set before the timer
 * starts.
 */
#include "examples/page_host/window_picture.h"

#include <commctrl.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "examples/page_host/page_windows.h"
#include "examples/page_host/property_frame.h"
#include "resources/resource.h"

namespace {

// Five rounds with a 40 ms sleep after each take about 200 ms or more, and messages that one
// round's work posts are handled in the next. Timer callbacks run in here too, so a caller that is
// itself such a callback can be re-entered.
void Settle() {
    for (int round = 0; round < 5; ++round) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(40);
    }
}

// A name that any file system takes: the text's ASCII letters and digits, the rest as single dashes. The text is in
// the system's code page, whose double-byte characters may end in ASCII letters.
std::wstring FileName(const std::string& text) {
    std::wstring name;
    for (size_t at = 0; at < text.size(); ++at) {
        const unsigned char c = text[at];
        if (c < 0x80 && isalnum(c)) {
            name += static_cast<wchar_t>(tolower(c));
            continue;
        }
        // Steps over the trail byte, which could otherwise pass as a letter. The whole character
        // becomes one dash, or none after another dash or at the start.
        if (IsDBCSLeadByte(c)) ++at;
        if (!name.empty() && name.back() != L'-') name += L'-';
    }
    while (!name.empty() && name.back() == L'-') name.pop_back();
    return name;
}

std::string ItemText(HWND tree, HTREEITEM item) {
    char text[128] = {};
    TVITEMA data{};
    data.mask = TVIF_TEXT;
    data.hItem = item;
    data.pszText = text;
    data.cchTextMax = sizeof(text);
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
    return text;
}

void CollectItems(HWND tree, HTREEITEM item, std::vector<HTREEITEM>& items) {
    for (; item; item = TreeView_GetNextSibling(tree, item)) {
        items.push_back(item);
        TreeView_Expand(tree, item, TVE_EXPAND);
        CollectItems(tree, TreeView_GetChild(tree, item), items);
    }
}

// The shown sub-page: the visible child dialog of the editor's frame.
HWND ShownSubPage(HWND editor_frame) {
    for (HWND child = GetWindow(editor_frame, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (IsWindowVisible(child)) return child;
    return nullptr;
}

struct Tour {
    std::wstring folder;
    int count = 0;
    bool ok = true;
    bool new_profile_taken = false;

    void Picture(HWND window, const std::string& name) {
        Settle();
        std::wstring path = folder + L"\\" + FileName(name) + L".bmp";
        if (!SaveWindowPicture(window, path.c_str())) ok = false;
        ++count;
    }
};

Tour* g_tour = nullptr;

// Runs inside modal loops: the New Profile dialog gets its picture and is cancelled; the question before a profile
// switch (the tour's mode changes are edits) is answered No. Both are known by their controls, whose texts and
// captions are the user's language.
void CALLBACK AnswerModalWindows(HWND, UINT, UINT_PTR, DWORD) {
    if (HWND question = ShownDialogWith(IDNO)) {
        PostMessageW(question, WM_COMMAND, IDNO, 0);
        return;
    }
    HWND dialog = ShownDialogWith(IDC_NEW_NAME);
    if (!dialog || g_tour->new_profile_taken) return;
    // Set before the picture is taken: Picture pumps messages, so this callback can fire again
    // meanwhile and would start on the same dialog.
    g_tour->new_profile_taken = true;
    g_tour->Picture(dialog, "new-profile");
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

void WalkTree(Tour& tour, HWND frame_window, HWND editor, const std::string& prefix) {
    HWND tree = GetDlgItem(editor, IDC_PAGE_TREE);
    HWND editor_frame = GetDlgItem(editor, IDC_PAGE_FRAME);
    std::vector<HTREEITEM> items;
    CollectItems(tree, TreeView_GetRoot(tree), items);
    for (size_t position = 0; position < items.size(); ++position) {
        HTREEITEM item = items[position];
        TreeView_SelectItem(tree, item);
        // The position keeps the names apart in languages whose section names have no ASCII letters.
        char number[8];
        std::snprintf(number, sizeof number, "-%02zu-", position + 1);
        // With the prefix h264, a third item named Motion Search gives h264-03-motion-search.bmp,
        // and its second mode gives h264-03-motion-search-mode-2.bmp.
        std::string name = prefix + number + ItemText(tree, item);
        tour.Picture(frame_window, name);
        HWND page = ShownSubPage(editor_frame);
        HWND modes = page ? ModeList(page) : nullptr;
        if (!modes) continue;
        int count = static_cast<int>(SendMessageW(modes, CB_GETCOUNT, 0, 0));
        for (int mode = 0; mode < count; ++mode) {
            SendMessageW(modes, CB_SETCURSEL, mode, 0);
            // CB_SETCURSEL sends no CBN_SELCHANGE of its own, so the page has to be told of the
            // new choice by this message.
            SendMessageW(page, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(modes), CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(modes));
            tour.Picture(frame_window, name + "-mode-" + std::to_string(mode + 1));
        }
    }
}

}  // namespace

bool SaveWindowPicture(HWND window, const wchar_t* path) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    Settle();
    // The client area: without a window manager nobody draws the caption.
    RECT area{};
    GetClientRect(window, &area);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&area), 2);
    int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return false;

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    // A positive height means rows from the bottom up, the order a bitmap file uses too, so the
    // bits can be written as they are.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB};
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, picture);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    // Takes the bitmap out of the context, since DeleteObject fails on one that is still selected.
    SelectObject(memory, previous);

    // Rows are padded to a multiple of four bytes: 101 pixels take 303 bytes and fill 304. The DIB
    // section pads the same way, so its rows go out in one write.
    int stride = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    file.bfSize = file.bfOffBits + stride * height;
    bool written = false;
    if (FILE* out = _wfopen(path, L"wb")) {
        written = fwrite(&file, sizeof(file), 1, out) == 1 &&
                  fwrite(&info.bmiHeader, sizeof(info.bmiHeader), 1, out) == 1 &&
                  fwrite(bits, stride, height, out) == static_cast<size_t>(height);
        fclose(out);
    }
    DeleteObject(picture);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return written;
}

bool TakeTour(PropertyFrame& frame, const wchar_t* folder) {
    Tour tour{folder};
    g_tour = &tour;
    CreateDirectoryW(folder, nullptr);
    HWND window = frame.Window();
    HWND page = frame.PageWindow();
    HWND list = page ? GetDlgItem(page, IDC_PROFILE_LIST) : nullptr;
    HWND editor_host = page ? GetDlgItem(page, IDC_EDITOR_FRAME) : nullptr;
    HWND editor = editor_host ? GetWindow(editor_host, GW_CHILD) : nullptr;
    if (!list || !editor) return false;
    tour.Picture(window, "chooser");
    // Without a window the ticks go to the thread's queue, so any message loop on this thread, a
    // modal dialog's included, delivers them.
    UINT_PTR timer = SetTimer(nullptr, 0, 100, AnswerModalWindows);

    // Simple mode first, then the expert tree of an MPEG-4 and of an H.264 profile.
    HWND expert = GetDlgItem(editor, IDC_EXPERT_MODE);
    // The click toggles the box, so it is sent only when the box is checked. That makes the later
    // clicks predictable: the next one turns expert mode on, and the one after the loop turns it
    // off.
    if (IsDlgButtonChecked(editor, IDC_EXPERT_MODE) == BST_CHECKED) SendMessageW(expert, BM_CLICK, 0, 0);
    tour.Picture(window, "simple-encoder");
    SendMessageW(expert, BM_CLICK, 0, 0);
    int count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
    bool seen_mpeg4 = false, seen_avc = false;
    for (int index = 0; index < count && !(seen_mpeg4 && seen_avc); ++index) {
        char name[256] = {};
        SendMessageA(list, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(name));
        bool avc = strstr(name, "AVC") != nullptr;
        // A name without AVC counts as MPEG-4, and just the first profile of each sort is walked:
        // from A, B and AVC C the tour takes A, skips B and takes AVC C.
        if (avc ? seen_avc : seen_mpeg4) continue;
        (avc ? seen_avc : seen_mpeg4) = true;
        SendMessageW(list, CB_SETCURSEL, index, 0);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_PROFILE_LIST, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        WalkTree(tour, window, editor, avc ? "h264" : "mpeg4");
    }
    SendMessageW(expert, BM_CLICK, 0, 0);

    // Returns once the modal New Profile dialog has closed, which the timer callback brings about,
    // so the timer must outlive this call.
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_NEW_PROFILE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_NEW_PROFILE)));
    KillTimer(nullptr, timer);
    std::printf("%d pictures in %ls\n", tour.count, folder);
    return tour.ok;
}
