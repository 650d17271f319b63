#include "pages/status/about_page.h"

#include "resources/resource.h"

CVexaDigitalAboutPage::CVexaDigitalAboutPage()
    : PropertyPage(IDD_ABOUT, IDS_ABOUT_TITLE, IDS_ABOUT_HELP_FILE, IDS_ABOUT_DOC) {}

CVexaDigitalAboutPage::~CVexaDigitalAboutPage() { DestroyWindow(); }

bool CVexaDigitalAboutPage::ProcessWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
    switch (message) {
        case WM_INITDIALOG:
            platform::SetDefaultGuiFont(m_hWnd);
            SetDlgItemTextA(m_hWnd, IDC_ABOUT_VERSION, kVersion);
            result = TRUE;
            return true;
        case WM_STYLECHANGING: result = platform::KeepControlParentStyle(wparam, lparam); return true;
        default: return false;
    }
}
