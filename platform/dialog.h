// A dialog window made from a template in the image's resources, modeless (a child page or a control's window) or
// modal, whose messages go to one virtual message map.
//
//     class CAboutBox : public platform::Dialog {
//     public:
//         CAboutBox() : Dialog(IDD_ABOUT) {}
//     private:
//         bool ProcessWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override {
//             if (message == WM_COMMAND && LOWORD(wparam) == IDOK) return EndDialog(IDOK), true;
//             return false;
//         }
//     };
#pragma once

#include <windows.h>

#include <cstddef>

namespace platform {

class Dialog {
public:
    explicit Dialog(UINT template_id) : m_template_id(template_id) {}
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // A modeless dialog, child or owned window of `parent`; null when the template is missing. `init` reaches
    // WM_INITDIALOG as its lParam.
    HWND Create(HWND parent, LPARAM init = 0);
    // Runs the dialog until EndDialog; -1 when it cannot be made.
    INT_PTR DoModal(HWND owner, LPARAM init = 0);
    // Destroys a modeless dialog's window; nothing when there is none.
    void DestroyWindow();
    void EndDialog(INT_PTR result) { ::EndDialog(m_hWnd, result); }

    HWND Window() const { return m_hWnd; }
    HWND Item(int id) const { return GetDlgItem(m_hWnd, id); }
    UINT TemplateId() const { return m_template_id; }
    bool IsWindow() const { return m_hWnd && ::IsWindow(m_hWnd); }

    // The window's size in pixels for a template's size in dialog units, from the template's own font; zero when the
    // template is missing.
    static SIZE TemplatePixelSize(UINT template_id);

protected:
    // The message map. True when the message was handled; `result` is then the answer (for WM_INITDIALOG and the
    // WM_CTLCOLOR* messages the dialog procedure's own return value, for all others the message result).
    virtual bool ProcessWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) = 0;
    // After the window's last message (WM_NCDESTROY); the window handle is already cleared.
    virtual void OnFinalMessage() {}

    HWND m_hWnd = nullptr;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    UINT m_template_id;
    LPARAM m_init = 0;
};

// Sends WM_SETFONT with the system's default GUI font to every descendant of `window`, depth first: each child in
// z-order, then its own descendants.
void SetDefaultGuiFont(HWND window);

// Adds WS_EX_CONTROLPARENT, so that the dialog manager's tab key walks into the window's children.
void AddControlParentStyle(HWND window);

// Handles WM_STYLECHANGING for a page or control that must stay a control parent: for the extended style it adds
// WS_EX_CONTROLPARENT and answers 0, for the plain style it answers 1.
LRESULT OnStyleChanging(WPARAM which, LPARAM styles);

// 8-bit text of a dialog item, cut to `size` - 1 characters.
void GetItemText(HWND dialog, int id, char* text, int size);

// One WM_COMMAND that a window answers: a control's notification and the member that handles it.
template <class Owner>
struct CommandHandler {
    int control;
    WORD notification;
    void (Owner::*handle)();
};

// Calls the member of `handlers` that takes the WM_COMMAND whose wParam is `wparam`; false when none does.
template <class Owner, std::size_t N>
bool DispatchCommand(Owner& owner, WPARAM wparam, const CommandHandler<Owner> (&handlers)[N]) {
    for (const CommandHandler<Owner>& handler : handlers) {
        if (LOWORD(wparam) == handler.control && HIWORD(wparam) == handler.notification) {
            (owner.*handler.handle)();
            return true;
        }
    }
    return false;
}

}  // namespace platform
