#include "pages/h264/avc_encoder_page.h"

bool CAvcEncoderPage::OnPageMessage(UINT message, WPARAM wparam, LPARAM, LRESULT&) {
    m_priority.OnPageMessage(m_hWnd, Data(), message, wparam);
    return false;
}
