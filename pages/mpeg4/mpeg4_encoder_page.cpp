/*
 * Hands each message to the priority list and answers none itself.
 */
#include "pages/mpeg4/mpeg4_encoder_page.h"

PageAnswer CMpeg4EncoderPage::OnPageMessage(UINT message, WPARAM wparam, LPARAM, LRESULT&) {
    m_priority.OnPageMessage(m_hWnd, Data(), message, wparam);
    return PageAnswer::PassedOn;
}
