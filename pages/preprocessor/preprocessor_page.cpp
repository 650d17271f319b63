#include "pages/preprocessor/preprocessor_page.h"

#include "pages/labels.h"
#include "pages/preprocessor/preprocessor_rules.h"

using namespace preprocessor;

bool CPreprocessorPage::OnPageMessage(UINT message, WPARAM wparam, LPARAM, LRESULT& result) {
    static constexpr Label kLabels[] = {{IDC_PREPROCESSOR_AUTO, IDS_PREPROCESSOR_AUTO}};
    if (message == WM_INITDIALOG) {
        SetLabels(m_hWnd, kLabels);
        return false;
    }
    if (message != WM_PAGE_EXCHANGE) return false;
    PreprocessorImage& image = Data().m_preproc;
    if (IsLoad(wparam)) {
        SetChecked(IDC_PREPROCESSOR_AUTO, IsOn(image.vbAutomatic));
        // The automatic mode does not lock its own switch.
        EnableWindow(Item(IDC_PREPROCESSOR_AUTO), Data().m_vbReadOnly == VARIANT_FALSE);
    } else {
        image.vbAutomatic = ToVariantBool(IsChecked(IDC_PREPROCESSOR_AUTO));
    }
    result = 0;
    return true;
}
