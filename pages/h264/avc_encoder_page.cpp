/*
 * Forwards each message to the priority controls and always passes it on.
 */
#include "pages/h264/avc_encoder_page.h"

PageAnswer CAvcEncoderPage::OnPageMessage(UINT message, WPARAM wparam, LPARAM, LRESULT&) {
    m_priority.OnPageMessage(m_hWnd, Data(), message, wparam);
    return PageAnswer::PassedOn;
}
