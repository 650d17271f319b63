#include "pages/h264/avc_encoder_page.h"

#include "pages/page_parts.h"

namespace {

constexpr Label kLabels[] = {{IDC_THREAD_PRIORITY_LABEL, IDS_THREAD_PRIORITY}};

constexpr ComboItem kPriorities[] = {
    {IDS_PRIORITY_IDLE, static_cast<uint32_t>(THREAD_PRIORITY_IDLE)},
    {IDS_PRIORITY_LOWEST, static_cast<uint32_t>(THREAD_PRIORITY_LOWEST)},
    {IDS_PRIORITY_BELOW_NORMAL, static_cast<uint32_t>(THREAD_PRIORITY_BELOW_NORMAL)},
    {IDS_PRIORITY_NORMAL, THREAD_PRIORITY_NORMAL},
    {IDS_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_ABOVE_NORMAL},
    {IDS_PRIORITY_HIGHEST, THREAD_PRIORITY_HIGHEST},
    {IDS_PRIORITY_TIME_CRITICAL, THREAD_PRIORITY_TIME_CRITICAL},
};

}  // namespace

bool CAvcEncoderPage::OnPageMessage(UINT message, WPARAM wparam, LPARAM, LRESULT& result) {
    HWND list = Item(IDC_THREAD_PRIORITY);
    switch (message) {
        case WM_INITDIALOG:
            SetLabels(m_hWnd, kLabels);
            FillCombo(list, kPriorities);
            m_priorityListed = SelectComboByData(list, static_cast<uint32_t>(Data().m_lPriority), false);
            return false;
        case WM_PAGE_EXCHANGE:
            if (wparam != PAGE_STORE) {
                m_priorityListed = SelectComboByData(list, static_cast<uint32_t>(Data().m_lPriority), false);
                EnableWindow(list, Data().m_vbReadOnly == VARIANT_FALSE);
            } else if (m_priorityListed) {
                Data().m_lPriority = static_cast<LONG>(GetComboSelData(list));
            }
            result = 0;
            return true;
        case WM_COMMAND:
            if (LOWORD(wparam) == IDC_THREAD_PRIORITY && HIWORD(wparam) == CBN_SELCHANGE &&
                SendMessageW(list, CB_GETCURSEL, 0, 0) != CB_ERR) {
                Data().m_lPriority = static_cast<LONG>(GetComboSelData(list));
                m_priorityListed = true;
            }
            return false;
        default: return false;
    }
}
