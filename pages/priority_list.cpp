#include "pages/priority_list.h"

#include "pages/base_property_page.h"
#include "pages/combo_lists.h"
#include "pages/labels.h"
#include "resources/resource.h"

namespace {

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

void PriorityList::Attach(HWND page, const CBasePropertyPage& data) {
    static constexpr Label kLabels[] = {{IDC_THREAD_PRIORITY_LABEL, IDS_THREAD_PRIORITY}};
    SetLabels(page, kLabels);
    m_list = GetDlgItem(page, IDC_THREAD_PRIORITY);
    FillCombo(m_list, kPriorities);
    m_listed = SelectComboByData(m_list, static_cast<uint32_t>(data.m_lPriority), false);
}

void PriorityList::Load(const CBasePropertyPage& data) {
    m_listed = SelectComboByData(m_list, static_cast<uint32_t>(data.m_lPriority), false);
    EnableWindow(m_list, data.m_vbReadOnly == VARIANT_FALSE);
}

void PriorityList::Store(CBasePropertyPage& data) const {
    if (m_listed) data.m_lPriority = static_cast<LONG>(GetComboSelData(m_list));
}

void PriorityList::OnSelectionChange(CBasePropertyPage& data) {
    if (SendMessageW(m_list, CB_GETCURSEL, 0, 0) == CB_ERR) return;
    m_listed = true;
    data.m_lPriority = static_cast<LONG>(GetComboSelData(m_list));
}

void PriorityList::OnPageMessage(HWND page, CBasePropertyPage& data, UINT message, WPARAM wparam) {
    if (message == WM_INITDIALOG) Attach(page, data);
    if (message == WM_COMMAND && LOWORD(wparam) == IDC_THREAD_PRIORITY && HIWORD(wparam) == CBN_SELCHANGE)
        OnSelectionChange(data);
}

PageAnswer CPriorityPage::OnPageMessage(UINT message, WPARAM wparam, LPARAM, LRESULT&) {
    m_priority.OnPageMessage(m_hWnd, Data(), message, wparam);
    return PageAnswer::PassedOn;
}
