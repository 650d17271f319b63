#include "platform/dialog.h"

#include <commctrl.h>

#include <cstring>
#include <iterator>

#include "platform/module_instance.h"

namespace platform {

namespace {

// Dialogs that answer through their procedure's return value instead of DWLP_MSGRESULT.
bool AnswersDirectly(UINT message) {
    switch (message) {
        case WM_INITDIALOG:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_QUERYDRAGICON: return true;
        default: return false;
    }
}

// The head of an extended dialog template, up to its size.
#pragma pack(push, 1)
struct ExtendedTemplateHead {
    WORD version, signature;
    DWORD help_id, ex_style, style;
    WORD items;
    short x, y, cx, cy;
};
#pragma pack(pop)

// The signature word that marks an extended template.
constexpr WORD kExtendedTemplate = 0xFFFF;

// The font of a template that names none.
constexpr int kDefaultPoints = 8;
constexpr wchar_t kDefaultFace[] = L"MS Shell Dlg";
constexpr int kPointsPerInch = 72;

// A horizontal base unit is the letters' average width, a vertical one the font's height; a dialog unit is a quarter
// of the one and an eighth of the other.
constexpr wchar_t kLatinLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kLetterCount = int(std::size(kLatinLetters)) - 1;
constexpr int kUnitsPerBaseX = 4, kUnitsPerBaseY = 8;

// Skips a template's menu, class or caption field: 0, 0xFFFF and an ordinal, or a NUL-terminated UTF-16 text.
const WORD* SkipField(const WORD* field) {
    if (*field == 0xFFFF) return field + 2;
    while (*field) ++field;
    return field + 1;
}

// The window classes of the common controls that templates name: tree views, track bars, lists, and the rest.
void RegisterCommonControls() {
    static const bool registered = [] {
        INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
        return InitCommonControlsEx(&classes) != FALSE;
    }();
    (void)registered;
}

}  // namespace

Dialog::~Dialog() { DestroyWindow(); }

HWND Dialog::Create(HWND parent, LPARAM init) {
    RegisterCommonControls();
    m_init = init;
    return CreateDialogParamW(ModuleInstance(), MAKEINTRESOURCEW(m_template_id), parent, DialogProc,
                              reinterpret_cast<LPARAM>(this));
}

INT_PTR Dialog::DoModal(HWND owner, LPARAM init) {
    RegisterCommonControls();
    m_init = init;
    return DialogBoxParamW(ModuleInstance(), MAKEINTRESOURCEW(m_template_id), owner, DialogProc,
                           reinterpret_cast<LPARAM>(this));
}

void Dialog::DestroyWindow() {
    if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
}

INT_PTR CALLBACK Dialog::DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    Dialog* dialog = nullptr;
    if (message == WM_INITDIALOG) {
        dialog = reinterpret_cast<Dialog*>(lparam);
        dialog->m_hWnd = window;
        SetWindowLongPtrW(window, DWLP_USER, lparam);
        lparam = dialog->m_init;
    } else {
        dialog = reinterpret_cast<Dialog*>(GetWindowLongPtrW(window, DWLP_USER));
    }
    if (!dialog) return FALSE;

    LRESULT result = 0;
    bool handled = dialog->ProcessWindowMessage(message, wparam, lparam, result);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, DWLP_USER, 0);
        if (dialog->m_hWnd == window) dialog->m_hWnd = nullptr;
        dialog->OnFinalMessage();
        return FALSE;
    }
    if (!handled) return message == WM_INITDIALOG ? TRUE : FALSE;
    if (AnswersDirectly(message)) return static_cast<INT_PTR>(result);
    SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
    return TRUE;
}

SIZE Dialog::TemplatePixelSize(UINT template_id) {
    SIZE size{};
    HRSRC found = FindResourceW(ModuleInstance(), MAKEINTRESOURCEW(template_id), MAKEINTRESOURCEW(5));
    HGLOBAL loaded = found ? LoadResource(ModuleInstance(), found) : nullptr;
    const auto* head = loaded ? static_cast<const ExtendedTemplateHead*>(LockResource(loaded)) : nullptr;
    if (!head || head->signature != kExtendedTemplate) return size;

    // The font follows the menu, the class and the caption: point size, weight, italic and character set, face.
    const WORD* field = SkipField(SkipField(SkipField(reinterpret_cast<const WORD*>(head + 1))));
    int points = kDefaultPoints;
    const wchar_t* face = kDefaultFace;
    if (head->style & DS_SETFONT) {  // which DS_SHELLFONT includes
        points = field[0];
        face = reinterpret_cast<const wchar_t*>(field + 3);
    }

    HDC screen = GetDC(nullptr);
    HFONT font = CreateFontW(-MulDiv(points, GetDeviceCaps(screen, LOGPIXELSY), kPointsPerInch), 0, 0, 0, FW_NORMAL,
                             FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH, face);
    HGDIOBJ previous = SelectObject(screen, font);
    // The dialog manager's base units: the average width of the Latin letters and the font's height.
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    SIZE letters{};
    GetTextExtentPoint32W(screen, kLatinLetters, kLetterCount, &letters);
    SelectObject(screen, previous);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);

    // The average width, rounded half up.
    int base_x = (letters.cx / (kLetterCount / 2) + 1) / 2;
    int base_y = metrics.tmHeight;
    size.cx = MulDiv(head->cx, base_x, kUnitsPerBaseX);
    size.cy = MulDiv(head->cy, base_y, kUnitsPerBaseY);
    return size;
}

void SetDefaultGuiFont(HWND window) {
    auto font = reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT));
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        SendMessageW(child, WM_SETFONT, font, TRUE);
        SetDefaultGuiFont(child);
    }
}

void AddControlParentStyle(HWND window) {
    SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
}

LRESULT OnStyleChanging(WPARAM which, LPARAM styles) {
    if (which != static_cast<WPARAM>(GWL_EXSTYLE)) return 1;
    reinterpret_cast<STYLESTRUCT*>(styles)->styleNew |= WS_EX_CONTROLPARENT;
    return 0;
}

void GetItemText(HWND dialog, int id, char* text, int size) {
    if (size <= 0) return;
    text[0] = '\0';
    GetDlgItemTextA(dialog, id, text, size);
    text[size - 1] = '\0';
}

}  // namespace platform
