/*
 * Hosts five mode pages in one frame and shows the one that matches the selected rate-control
 * mode. A selection writes RateMode and then swaps the pages in ShowModePage. The pages are
 * created once with the dialog and exchange their values through the same property data, so the
 * outgoing page has to be stored before the incoming one is loaded. m_shown is the window on
 * display, or null.
 */
#include "pages/h264/avc_rate_control_page.h"

#include "pages/combo_lists.h"
#include "pages/general/rate_mode_lists.h"
#include "pages/labels.h"

namespace {

constexpr Label kLabels[] = {{IDC_AVC_RATE_CONTROL_LABEL, IDS_AVC_RATE_CONTROL}};

}  // namespace

// The array keeps the addresses of this object's own members, so a copied or moved object would
// point at the pages of the old one.
CAvcRateControlPage::CAvcRateControlPage(CBasePropertyPage* data)
    : CProfileSubPage(data),
      m_quantizer(data),
      m_average(data),
      m_firstPass(data),
      m_analysisPass(data),
      m_secondPass(data),
      m_modePages{&m_quantizer, &m_average, &m_firstPass, &m_analysisPass, &m_secondPass} {}

PageAnswer CAvcRateControlPage::OnPageMessage(UINT message, WPARAM wparam, LPARAM, LRESULT&) {
    switch (message) {
        case WM_INITDIALOG: OnInitDialog(); return PageAnswer::PassedOn;
        case WM_COMMAND:
            if (LOWORD(wparam) == IDC_AVC_RATE_CONTROL && HIWORD(wparam) == CBN_SELCHANGE) OnModeSelected();
            return PageAnswer::PassedOn;
        case WM_DESTROY:
            for (CAvcRateModePage* page : m_modePages) page->DestroyWindow();
            // The handle is dead once its page is destroyed; a later Load or Store must not send
            // to it.
            m_shown = nullptr;
            return PageAnswer::PassedOn;
        default: return PageAnswer::PassedOn;
    }
}

void CAvcRateControlPage::OnInitDialog() {
    platform::AddControlParentStyle(m_hWnd);
    SetLabels(m_hWnd, kLabels);
    FillCombo(Item(IDC_AVC_RATE_CONTROL), AvcRateModes(RateModeList::Full));
    SendMessageW(Item(IDC_AVC_RATE_CONTROL), CB_SETCURSEL, 0, 0);
    HWND frame = Item(IDC_AVC_MODE_FRAME);
    // Dialog keyboard navigation enters nested windows only through the control-parent style, so
    // the page, the frame and each mode page all need it.
    platform::AddControlParentStyle(frame);
    for (CAvcRateModePage* page : m_modePages) {
        if (HWND window = page->Create(frame)) platform::AddControlParentStyle(window);
    }
    m_shown = nullptr;
}

void CAvcRateControlPage::SetCodecFlags(DWORD bit31, DWORD bit30) {
    if (!IsWindow()) return;
    RateModeList list = ChooseRateModeList(bit31 != 0, bit30 != 0);
    // Every mode of the three lists has its page.
    FillCombo(Item(IDC_AVC_RATE_CONTROL), AvcRateModes(list));
    bool show_files = list != RateModeList::TwoChoices;
    m_firstPass.ShowFileRow(show_files);
    m_analysisPass.ShowFileRow(show_files);
    m_secondPass.ShowFileRow(show_files);
}

void CAvcRateControlPage::OnModeSelected() {
    HWND combo = Item(IDC_AVC_RATE_CONTROL);
    // A refilled list has no selection; RateMode and the shown page then stay as they are.
    if (SendMessageW(combo, CB_GETCURSEL, 0, 0) == CB_ERR) return;
    LONG mode = static_cast<LONG>(GetComboSelData(combo));
    Data().m_avcParams.RateMode = mode;
    ShowModePage(mode);
}

void CAvcRateControlPage::ShowModePage(LONG mode) {
    HWND page = nullptr;
    for (const CAvcRateModePage* candidate : m_modePages)
        if (candidate->Mode() == static_cast<uint32_t>(mode)) page = candidate->Window();
    // Reselecting the current mode neither stores nor reloads the page, so edits in progress
    // survive.
    if (page && page == m_shown) return;
    if (m_shown) {
        SendMessageW(m_shown, WM_PAGE_EXCHANGE, PAGE_STORE, 0);
        ShowWindow(m_shown, SW_HIDE);
        EnableWindow(m_shown, FALSE);
        m_shown = nullptr;
    }
    if (!page) return;
    SendMessageW(page, WM_PAGE_EXCHANGE, PAGE_LOAD, 0);
    ShowWindow(page, SW_SHOW);
    EnableWindow(page, TRUE);
    m_shown = page;
}

void CAvcRateControlPage::Load() {
    // The shown page reloads first because OnModeSelected may store it while switching; its old
    // edits would then overwrite the newly loaded parameters.
    if (m_shown) SendMessageW(m_shown, WM_PAGE_EXCHANGE, PAGE_LOAD, 0);
    // A mode that the list does not hold takes the first item's.
    SelectComboByData(Item(IDC_AVC_RATE_CONTROL), static_cast<uint32_t>(Data().m_avcParams.RateMode), false);
    // Selecting by message raises no CBN_SELCHANGE, so the page switch is called directly.
    OnModeSelected();
}

void CAvcRateControlPage::Store() {
    if (m_shown) SendMessageW(m_shown, WM_PAGE_EXCHANGE, PAGE_STORE, 0);
    HWND combo = Item(IDC_AVC_RATE_CONTROL);
    if (SendMessageW(combo, CB_GETCOUNT, 0, 0) > 0)
        Data().m_avcParams.RateMode = static_cast<LONG>(GetComboSelData(combo));
}
