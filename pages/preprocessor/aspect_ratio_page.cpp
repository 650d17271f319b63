#include "pages/preprocessor/aspect_ratio_page.h"

#include "pages/labels.h"
#include "pages/preprocessor/preprocessor_rules.h"

using namespace preprocessor;

namespace {

constexpr int kAspectEdits[] = {IDC_DISPLAY_ASPECT_WIDTH, IDC_DISPLAY_ASPECT_HEIGHT, IDC_PIXEL_ASPECT_WIDTH,
                                IDC_PIXEL_ASPECT_HEIGHT};
// Each term of both ratios: 1 to 255, as the 8-bit par_width and par_height of ISO/IEC 14496-2, 6.3.3.
constexpr int kLowestAspectTerm = 1, kHighestAspectTerm = 255;

}  // namespace

PageAnswer CAspectRatioPage::OnPageMessage(UINT message, WPARAM wparam, LPARAM, LRESULT&) {
    static constexpr Label kLabels[] = {{IDC_ASPECT_AUTO, IDS_ASPECT_AUTO},
                                        {IDC_PIXEL_ASPECT, IDS_PIXEL_ASPECT_RATIO},
                                        {IDC_DISPLAY_ASPECT, IDS_DISPLAY_ASPECT_RATIO}};
    switch (message) {
        case WM_INITDIALOG:
            SetLabels(m_hWnd, kLabels);
            CheckRadioButton(m_hWnd, IDC_ASPECT_AUTO, IDC_DISPLAY_ASPECT, IDC_ASPECT_AUTO);
            return PageAnswer::PassedOn;
        case WM_COMMAND:
            if (HIWORD(wparam) != BN_CLICKED) return PageAnswer::PassedOn;
            switch (LOWORD(wparam)) {
                case IDC_ASPECT_AUTO: EnableRows(false, false); return PageAnswer::PassedOn;
                case IDC_PIXEL_ASPECT: EnableRows(false, true); return PageAnswer::PassedOn;
                case IDC_DISPLAY_ASPECT: EnableRows(true, false); return PageAnswer::PassedOn;
                default: return PageAnswer::PassedOn;
            }
        default: return PageAnswer::PassedOn;
    }
}

void CAspectRatioPage::Load() {
    PreprocessorImage& image = Data().m_preproc;
    bool pixel = IsOn(image.vbPixelAspectRatio);
    // One aspect at a time; the pixel's wins.
    bool display = IsOn(image.vbAspectRatio) && !pixel;
    image.vbAspectRatio = ToVariantBool(display);
    image.vbPixelAspectRatio = ToVariantBool(pixel);
    SetEditInt(IDC_DISPLAY_ASPECT_WIDTH, image.lAspectWidth, false);
    SetEditInt(IDC_DISPLAY_ASPECT_HEIGHT, image.lAspectHeight, false);
    SetEditInt(IDC_PIXEL_ASPECT_WIDTH, image.lPixelAspectWidth, false);
    SetEditInt(IDC_PIXEL_ASPECT_HEIGHT, image.lPixelAspectHeight, false);
    EnableRows(display, pixel);
    int chosen = pixel ? IDC_PIXEL_ASPECT : display ? IDC_DISPLAY_ASPECT : IDC_ASPECT_AUTO;
    CheckRadioButton(m_hWnd, IDC_ASPECT_AUTO, IDC_DISPLAY_ASPECT, chosen);
}

void CAspectRatioPage::Store() {
    PreprocessorImage& image = Data().m_preproc;
    image.vbAspectRatio = ToVariantBool(IsChecked(IDC_DISPLAY_ASPECT));
    image.lAspectWidth = EditInt(IDC_DISPLAY_ASPECT_WIDTH, false);
    image.lAspectHeight = EditInt(IDC_DISPLAY_ASPECT_HEIGHT, false);
    image.vbPixelAspectRatio = ToVariantBool(IsChecked(IDC_PIXEL_ASPECT));
    image.lPixelAspectWidth = EditInt(IDC_PIXEL_ASPECT_WIDTH, false);
    image.lPixelAspectHeight = EditInt(IDC_PIXEL_ASPECT_HEIGHT, false);
}

void CAspectRatioPage::EnableRows(bool display_chosen, bool pixel_chosen) const {
    const CBasePropertyPage& data = Data();
    bool enabled = SwitchEnabled(data, true);
    EnableWindow(Item(IDC_DISPLAY_ASPECT), enabled);
    EnableWindow(Item(IDC_DISPLAY_ASPECT_WIDTH), enabled && display_chosen);
    EnableWindow(Item(IDC_DISPLAY_ASPECT_HEIGHT), enabled && display_chosen);
    EnableWindow(Item(IDC_PIXEL_ASPECT), enabled);
    EnableWindow(Item(IDC_PIXEL_ASPECT_WIDTH), enabled && pixel_chosen);
    EnableWindow(Item(IDC_PIXEL_ASPECT_HEIGHT), enabled && pixel_chosen);
    // "Auto" stays reachable in a read-only profile.
    bool automatic = IsOn(data.m_preproc.vbAutomatic);
    EnableWindow(Item(IDC_ASPECT_AUTO), !automatic && !IsFixedPictureType(data.m_lType));
}

void CAspectRatioPage::ValidateEdits(int, int control) {
    for (int edit : kAspectEdits)
        if (control == -1 || control == edit) ClampEditValue(edit, FALSE, kLowestAspectTerm, kHighestAspectTerm, 1);
}
