/*
 * Hosts the rate-mode pages in one frame and shows at most one of them, following the method list.
 * They are created with this page's dialog and destroyed with it. SelectMode writes the chosen
 * mode to rcMode and swaps the pages; Load and Store pass their exchange on to the page in
 * m_shown.
 */
#include "pages/mpeg4/encoding_method_page.h"

#include "pages/combo_lists.h"
#include "pages/general/rate_mode_lists.h"
#include "pages/labels.h"

namespace {

constexpr Label kLabels[] = {{IDC_ENCODING_METHOD_LABEL, IDS_ENCODING_METHOD}};

void ShowPage(HWND page, bool show) {
    ShowWindow(page, show ? SW_SHOW : SW_HIDE);
    EnableWindow(page, show);
}

}  // namespace

// The array points at members of this same object, so it is valid only while the object stays
// where it is.
CEncodingMethodPage::CEncodingMethodPage(CBasePropertyPage* data)
    : CProfileSubPage(data),
      m_averageBitrate(data),
      m_constantBitrate(data),
      m_quantizer(data),
      m_firstPass(data),
      m_analysisPass(data),
      m_secondPass(data),
      m_modePages{&m_averageBitrate, &m_constantBitrate, &m_quantizer, &m_firstPass, &m_analysisPass, &m_secondPass} {}

PageAnswer CEncodingMethodPage::OnPageMessage(UINT message, WPARAM wparam, LPARAM, LRESULT&) {
    switch (message) {
        case WM_INITDIALOG: OnInitDialog(); return PageAnswer::PassedOn;
        case WM_COMMAND:
            if (LOWORD(wparam) == IDC_MPEG4_METHOD && HIWORD(wparam) == CBN_SELCHANGE) {
                SelectMode();
                return PageAnswer::Answered;
            }
            return PageAnswer::PassedOn;
        case WM_DESTROY:
            for (CMpeg4ModePage* page : m_modePages) page->DestroyWindow();
            // Keeps a later Load or Store from sending messages to a page that is gone.
            m_shown = nullptr;
            return PageAnswer::PassedOn;
        default: return PageAnswer::PassedOn;
    }
}

// The shown mode page moves its own fields first.
void CEncodingMethodPage::Load() {
    CBasePropertyPage& data = Data();
    if (m_shown && m_shown->IsWindow()) SendMessageW(m_shown->Window(), WM_PAGE_EXCHANGE, PAGE_LOAD, 0);
    SelectComboByData(m_method, data.m_mpeg4Params.rcMode, false);
    // Reads the mode back from the list, so the selection must come first. The old page was
    // reloaded above; if it is stored on the way out, it writes back the new data and not stale
    // edits.
    SelectMode();
    EnableWindow(m_method, data.m_vbReadOnly == VARIANT_FALSE);
}

void CEncodingMethodPage::Store() {
    if (m_shown && m_shown->IsWindow()) SendMessageW(m_shown->Window(), WM_PAGE_EXCHANGE, PAGE_STORE, 0);
    Data().m_mpeg4Params.rcMode = GetComboSelData(m_method);
}

void CEncodingMethodPage::OnInitDialog() {
    SetLabels(m_hWnd, kLabels);
    m_method = Item(IDC_MPEG4_METHOD);
    HWND frame = Item(IDC_MPEG4_MODE_FRAME);
    // The tab key walks through the frame into the shown mode page.
    platform::AddControlParentStyle(m_hWnd);
    platform::AddControlParentStyle(frame);
    for (CMpeg4ModePage* page : m_modePages) {
        page->Create(frame);
        platform::AddControlParentStyle(page->Window());
    }
    FillCombo(m_method, Mpeg4RateModes(RateModeList::Full));
    SendMessageW(m_method, CB_SETCURSEL, 0, 0);
    // Only a starting point: Load moves on to the page of rcMode.
    m_shown = &m_averageBitrate;
    SendMessageW(m_shown->Window(), WM_PAGE_EXCHANGE, PAGE_LOAD, 0);
    ShowPage(m_shown->Window(), true);
}

// Null when no page serves the mode; SelectMode then hides the old page and leaves the frame
// empty.
CMpeg4ModePage* CEncodingMethodPage::ModePage(uint32_t mode) {
    for (CMpeg4ModePage* page : m_modePages) {
        if (page->Mode() == mode) return page;
    }
    return nullptr;
}

void CEncodingMethodPage::SelectMode() {
    CBasePropertyPage& data = Data();
    data.m_mpeg4Params.rcMode = GetComboSelData(m_method);
    CMpeg4ModePage* target = ModePage(data.m_mpeg4Params.rcMode);
    // Without this return, an unchanged page would be shown and then hidden by the last step.
    if (target == m_shown) return;
    // Stored before the new page loads, so that a field which both pages edit, such as the minimum
    // quantiser, carries over.
    if (m_shown) SendMessageW(m_shown->Window(), WM_PAGE_EXCHANGE, PAGE_STORE, 0);
    if (target) {
        SendMessageW(target->Window(), WM_PAGE_EXCHANGE, PAGE_LOAD, 0);
        ShowPage(target->Window(), true);
    }
    if (m_shown) ShowPage(m_shown->Window(), false);
    m_shown = target;
}

void CEncodingMethodPage::SetCodecFlags(DWORD bit31, DWORD bit30) {
    if (!IsWindow()) return;
    RateModeList list = ChooseRateModeList(bit31 != 0, bit30 != 0);
    FillCombo(m_method, Mpeg4RateModes(list));
    // The one-pass list starts at the average bit rate, the full one at the first pass.
    uint32_t first = 0;
    if (list == RateModeList::OnePass) first = ASP_RC_ABR;
    if (list == RateModeList::Full) first = ASP_RC_FIRST_PASS;
    if (first) {
        // Selecting by program sends no CBN_SELCHANGE, so SelectMode does not run here.
        SelectComboByData(m_method, first, false);
    } else {
        SendMessageW(m_method, CB_SETCURSEL, 0, 0);
    }
    // The one-pass list leaves the mode pages as they are.
    if (list == RateModeList::OnePass) return;
    for (CMpeg4ModePage* page : m_modePages) page->ShowFileRow(list == RateModeList::Full);
}
