/*
 * Gives the sub-pages their common message handling and their numeric edit helpers. Each message
 * passes through FrameworkMessage first and reaches the page's own handler only if it was not
 * answered there. User edits are validated where needed and then announced to the editor by a
 * posted message, while the values stay in the controls until the editor sends WM_PAGE_EXCHANGE to
 * store them.
 */
#include "pages/profile_sub_page.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Track-bar notifications that a keyboard move sends before TB_ENDTRACK.
bool IsKeyboardTrackCode(WORD code) {
    switch (code) {
        case TB_LINEUP:
        case TB_LINEDOWN:
        case TB_PAGEUP:
        case TB_PAGEDOWN:
        case TB_TOP:
        case TB_BOTTOM: return true;
        default: return false;
    }
}

// Scroll messages from a window's own scroll bars carry a null handle, which counts as no track
// bar.
bool IsTrackBar(HWND window) {
    wchar_t name[32] = {};
    return window && GetClassNameW(window, name, 32) && lstrcmpiW(name, TRACKBAR_CLASSW) == 0;
}

}  // namespace

void CProfileSubPageBase::NotifyChanged() {
    if (m_pData->m_hwndNotify) PostMessageW(m_pData->m_hwndNotify, WM_PAGE_CHANGED, 0, 0);
}

void CProfileSubPageBase::ValidateEdits(int, int) {}

// Parsing stops at the first character that is not a digit: "12abc" gives 12 and "abc" gives 0.
LONG CProfileSubPageBase::EditInt(int control, bool is_signed) const {
    char text[64];
    platform::GetItemText(m_hWnd, control, text, sizeof(text));
    if (is_signed) return static_cast<LONG>(std::strtol(text, nullptr, 10));
    return static_cast<LONG>(std::strtoul(text, nullptr, 10));
}

void CProfileSubPageBase::SetEditInt(int control, LONG value, bool is_signed) const {
    char text[16];
    if (is_signed) {
        std::snprintf(text, sizeof(text), "%ld", static_cast<long>(value));
    } else {
        std::snprintf(text, sizeof(text), "%lu", static_cast<unsigned long>(static_cast<ULONG>(value)));
    }
    SetDlgItemTextA(m_hWnd, control, text);
}

// With step 2 and the range 0 to 2048, 37 becomes 36, and -3 becomes -2 and then 0. The limits are
// applied after the rounding, so a limit that is no multiple of the step can still be the result.
// If the limits cross, the maximum wins.
int CProfileSubPageBase::ClampEditValue(int control, BOOL is_signed, int minimum, int maximum, int step) {
    LONG value = EditInt(control, is_signed != FALSE);
    // A step of 0 would divide by zero in the remainder below.
    if (step < 1) step = 1;
    value -= value % step;
    if (value < minimum) value = minimum;
    if (value > maximum) value = maximum;
    SetEditInt(control, value, is_signed != FALSE);
    return 1;
}

PageAnswer CProfileSubPageBase::FrameworkMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
    switch (message) {
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC: {
            HBRUSH brush = m_pData->m_hbrBackground ? m_pData->m_hbrBackground : m_pData->m_hbrFace;
            LOGBRUSH colour{};
            GetObjectW(brush, sizeof(colour), &colour);
            // Text is drawn on the brush's own colour, so labels do not stand out from the page.
            SetBkColor(reinterpret_cast<HDC>(wparam), colour.lbColor);
            result = reinterpret_cast<LRESULT>(brush);
            return PageAnswer::Answered;
        }
        case WM_COMMAND: {
            WORD code = HIWORD(wparam);
            if (code == BN_CLICKED || code == CBN_SELCHANGE || code == EN_KILLFOCUS) {
                // Clamped before the notice goes out, so the host does not read an out-of-range
                // number. The notice is posted, so the page's own handler for this command still
                // runs first.
                if (code == EN_KILLFOCUS) ValidateEdits(1, -1);
                NotifyChanged();
            }
            return PageAnswer::PassedOn;
        }
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lparam);
            if (header && header->code == static_cast<UINT>(NM_RELEASEDCAPTURE)) NotifyChanged();
            return PageAnswer::PassedOn;
        }
        case WM_HSCROLL:
        case WM_VSCROLL: {
            // A mouse move ends with NM_RELEASEDCAPTURE; a keyboard move only with TB_ENDTRACK, which the mouse
            // sends too. Only the keyboard's own codes arrive while the track bar does not hold the mouse.
            HWND bar = reinterpret_cast<HWND>(lparam);
            if (!IsTrackBar(bar)) return PageAnswer::PassedOn;
            WORD code = LOWORD(wparam);
            // A click in the bar's channel sends page codes too, but the bar then holds the
            // capture, so the flag stays clear and the mouse move is announced once, by
            // NM_RELEASEDCAPTURE.
            if (IsKeyboardTrackCode(code) && GetCapture() != bar) m_keyboardTrack = true;
            if (code == TB_ENDTRACK && m_keyboardTrack) {
                m_keyboardTrack = false;
                NotifyChanged();
            }
            return PageAnswer::PassedOn;
        }
        case WM_PAGE_EXCHANGE:
            if (wparam == PAGE_STORE) {
                ValidateEdits(1, -1);
                Store();
            } else {
                ValidateEdits(0, -1);
                Load();
            }
            // Always answered: left to the dialog manager it would be DM_SETDEFID.
            result = 0;
            return PageAnswer::Answered;
        case WM_INITDIALOG: platform::SetDefaultGuiFont(m_hWnd); return PageAnswer::PassedOn;
        default: return PageAnswer::PassedOn;
    }
}

bool CProfileSubPageBase::ProcessWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
    if (FrameworkMessage(message, wparam, lparam, result) == PageAnswer::Answered) return true;
    return OnPageMessage(message, wparam, lparam, result) == PageAnswer::Answered;
}
