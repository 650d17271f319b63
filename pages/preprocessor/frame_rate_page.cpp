#include "pages/preprocessor/frame_rate_page.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pages/labels.h"
#include "pages/preprocessor/preprocessor_rules.h"

using namespace preprocessor;

PageAnswer CFrameRatePage::OnPageMessage(UINT message, WPARAM wparam, LPARAM, LRESULT&) {
    static constexpr Label kLabels[] = {{IDC_CHANGE_FRAME_RATE, IDS_CHANGE_FRAME_RATE},
                                        {IDC_FRAME_RATE_LABEL, IDS_FRAME_RATE}};
    switch (message) {
        case WM_INITDIALOG: SetLabels(m_hWnd, kLabels); return PageAnswer::PassedOn;
        case WM_COMMAND:
            if (LOWORD(wparam) == IDC_CHANGE_FRAME_RATE && HIWORD(wparam) == BN_CLICKED)
                UpdateControls(IsChecked(IDC_CHANGE_FRAME_RATE));
            return PageAnswer::PassedOn;
        default: return PageAnswer::PassedOn;
    }
}

void CFrameRatePage::Load() {
    PreprocessorImage& image = Data().m_preproc;
    SetChecked(IDC_CHANGE_FRAME_RATE, IsOn(image.vbFrameRate));
    std::snprintf(m_written, sizeof(m_written), "%.2f", image.dFrameRate);
    SetDlgItemTextA(m_hWnd, IDC_FRAME_RATE, m_written);
    UpdateControls(IsOn(image.vbFrameRate));
}

void CFrameRatePage::Store() {
    PreprocessorImage& image = Data().m_preproc;
    image.vbFrameRate = ToVariantBool(IsChecked(IDC_CHANGE_FRAME_RATE));
    char text[63];
    platform::GetItemText(m_hWnd, IDC_FRAME_RATE, text, sizeof(text));
    // An untouched text keeps every digit of the rate; text that is no rate keeps the old one.
    if (std::strcmp(text, m_written) != 0) {
        double rate = std::strtod(text, nullptr);
        if (std::isfinite(rate) && rate > 0) image.dFrameRate = rate;
    }
}

void CFrameRatePage::UpdateControls(bool fields_on) const {
    bool enabled = SwitchEnabled(Data(), true);
    EnableWindow(Item(IDC_CHANGE_FRAME_RATE), enabled);
    EnableWindow(Item(IDC_FRAME_RATE), enabled && fields_on);
}
