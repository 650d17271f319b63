#include "pages/preprocessor/preprocessor_page.h"

#include "pages/labels.h"
#include "pages/preprocessor/preprocessor_rules.h"

using namespace preprocessor;

PageAnswer CPreprocessorPage::OnPageMessage(UINT message, WPARAM, LPARAM, LRESULT&) {
    static constexpr Label kLabels[] = {{IDC_PREPROCESSOR_AUTO, IDS_PREPROCESSOR_AUTO}};
    if (message == WM_INITDIALOG) SetLabels(m_hWnd, kLabels);
    return PageAnswer::PassedOn;
}

void CPreprocessorPage::Load() {
    SetChecked(IDC_PREPROCESSOR_AUTO, IsOn(Data().m_preproc.vbAutomatic));
    // The automatic mode does not lock its own switch.
    EnableWindow(Item(IDC_PREPROCESSOR_AUTO), Data().m_vbReadOnly == VARIANT_FALSE);
}

void CPreprocessorPage::Store() { Data().m_preproc.vbAutomatic = ToVariantBool(IsChecked(IDC_PREPROCESSOR_AUTO)); }
