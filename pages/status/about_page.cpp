#include "pages/status/about_page.h"

#include "resources/resource.h"

CVexaDigitalAboutPage::CVexaDigitalAboutPage()
    : PropertyPage(IDD_ABOUT, IDS_ABOUT_TITLE, IDS_ABOUT_HELP_FILE, IDS_ABOUT_DOC) {}

CVexaDigitalAboutPage::~CVexaDigitalAboutPage() { DestroyWindow(); }

// The picture's static loaded the bitmap from the template, and a static control does not delete its bitmap when it
// goes: take it back and delete it, or every opening of the page leaves a bitmap behind.
void CVexaDigitalAboutPage::ReleasePicture() {
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_BITMAP) continue;
        auto picture = reinterpret_cast<HGDIOBJ>(SendMessageW(child, STM_SETIMAGE, IMAGE_BITMAP, 0));
        if (picture) DeleteObject(picture);
    }
}

bool CVexaDigitalAboutPage::ProcessWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
    switch (message) {
        case WM_INITDIALOG:
            platform::SetDefaultGuiFont(m_hWnd);
            SetDlgItemTextA(m_hWnd, IDC_ABOUT_VERSION, kVersion);
            result = TRUE;
            return true;
        case WM_STYLECHANGING: result = platform::OnStyleChanging(wparam, lparam); return true;
        case WM_DESTROY: ReleasePicture(); return false;
        default: return false;
    }
}
