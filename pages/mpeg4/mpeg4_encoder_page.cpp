#include "pages/mpeg4/mpeg4_encoder_page.h"

bool CMpeg4EncoderPage::OnPageMessage(UINT message, WPARAM wparam, LPARAM, LRESULT& result) {
    switch (message) {
        case WM_INITDIALOG: m_priority.Attach(m_hWnd, Data()); return false;
        case WM_PAGE_EXCHANGE:
            if (wparam != PAGE_STORE) {
                m_priority.Load(Data());
            } else {
                m_priority.Store(Data());
            }
            result = 0;
            return true;
        case WM_COMMAND:
            if (LOWORD(wparam) == IDC_THREAD_PRIORITY && HIWORD(wparam) == CBN_SELCHANGE) {
                m_priority.OnSelectionChange(Data());
                return true;
            }
            return false;
        default: return false;
    }
}
