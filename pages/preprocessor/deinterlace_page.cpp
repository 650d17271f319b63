#include "pages/preprocessor/deinterlace_page.h"

#include "pages/combo_lists.h"
#include "pages/labels.h"
#include "pages/preprocessor/preprocessor_rules.h"

using namespace preprocessor;

PageAnswer CDeinterlacePage::OnPageMessage(UINT message, WPARAM wparam, LPARAM, LRESULT&) {
    static constexpr Label kLabels[] = {{IDC_DEINTERLACE, IDS_TREE_DEINTERLACE}};
    static constexpr ComboItem kMethods[] = {
        {IDS_DEINTERLACE_AUTO, 0}, {IDS_DEINTERLACE_BOB, 1}, {IDS_DEINTERLACE_WEAVE, 2}};
    switch (message) {
        case WM_INITDIALOG:
            FillCombo(Item(IDC_DEINTERLACE_METHOD), kMethods);
            SendMessageW(Item(IDC_DEINTERLACE_METHOD), CB_SETCURSEL, 0, 0);
            SetLabels(m_hWnd, kLabels);
            return PageAnswer::PassedOn;
        case WM_COMMAND:
            if (LOWORD(wparam) == IDC_DEINTERLACE && HIWORD(wparam) == BN_CLICKED) UpdateControls();
            return PageAnswer::PassedOn;
        default: return PageAnswer::PassedOn;
    }
}

void CDeinterlacePage::Load() {
    PreprocessorImage& image = Data().m_preproc;
    SetChecked(IDC_DEINTERLACE, IsOn(image.vbDeinterlace));
    m_methodListed =
        SelectComboByData(Item(IDC_DEINTERLACE_METHOD), static_cast<uint32_t>(image.DeinterlaceMethod), false);
    UpdateControls();
}

void CDeinterlacePage::Store() {
    PreprocessorImage& image = Data().m_preproc;
    image.vbDeinterlace = ToVariantBool(IsChecked(IDC_DEINTERLACE));
    if (m_methodListed) image.DeinterlaceMethod = static_cast<LONG>(GetComboSelData(Item(IDC_DEINTERLACE_METHOD)));
}

void CDeinterlacePage::UpdateControls() const {
    bool enabled = SwitchEnabled(Data(), false);
    EnableWindow(Item(IDC_DEINTERLACE), enabled);
    EnableWindow(Item(IDC_DEINTERLACE_METHOD), enabled && IsChecked(IDC_DEINTERLACE));
}
