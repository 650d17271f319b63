#include "pages/preprocessor/crop_page.h"

#include "pages/labels.h"
#include "pages/preprocessor/preprocessor_rules.h"

using namespace preprocessor;

namespace {

// A margin's edit and the field that it shows.
struct CropMargin {
    int edit;
    LONG PreprocessorImage::*field;
};
constexpr CropMargin kCropMargins[] = {
    {IDC_CROP_TOP, &PreprocessorImage::lCropUp},
    {IDC_CROP_BOTTOM, &PreprocessorImage::lCropDown},
    {IDC_CROP_LEFT, &PreprocessorImage::lCropLeft},
    {IDC_CROP_RIGHT, &PreprocessorImage::lCropRight},
};
constexpr LONG kMaxCropMargin = 1024;
// The picture's place in client pixels: beside the switch, with the margins' edits around it.
constexpr POINT kPictureOrigin = {40, 16};

}  // namespace

CCropPage::CCropPage(CBasePropertyPage* data) : CProfileSubPage(data), m_picture(IDB_CROP_PICTURE, kPictureOrigin) {}

PageAnswer CCropPage::OnPageMessage(UINT message, WPARAM wparam, LPARAM, LRESULT& result) {
    static constexpr Label kLabels[] = {{IDC_CROP, IDS_CROP}};
    if (m_picture.TakePaintMessage(m_hWnd, message, result)) return PageAnswer::Answered;
    switch (message) {
        case WM_INITDIALOG: SetLabels(m_hWnd, kLabels); return PageAnswer::PassedOn;
        case WM_COMMAND:
            if (LOWORD(wparam) == IDC_CROP && HIWORD(wparam) == BN_CLICKED) UpdateControls(IsChecked(IDC_CROP));
            return PageAnswer::PassedOn;
        default: return PageAnswer::PassedOn;
    }
}

void CCropPage::Load() {
    PreprocessorImage& image = Data().m_preproc;
    SetChecked(IDC_CROP, IsOn(image.vbCrop));
    for (const CropMargin& margin : kCropMargins) SetEditInt(margin.edit, image.*margin.field, false);
    UpdateControls(IsOn(image.vbCrop));
}

void CCropPage::Store() {
    PreprocessorImage& image = Data().m_preproc;
    image.vbCrop = ToVariantBool(IsChecked(IDC_CROP));
    for (const CropMargin& margin : kCropMargins) image.*margin.field = EditInt(margin.edit, false);
}

void CCropPage::ValidateEdits(int, int control) {
    for (const CropMargin& margin : kCropMargins)
        if (control == -1 || control == margin.edit) ClampEditValue(margin.edit, FALSE, 0, kMaxCropMargin, 1);
}

void CCropPage::UpdateControls(bool fields_on) const {
    bool enabled = SwitchEnabled(Data(), false);
    EnableWindow(Item(IDC_CROP), enabled);
    for (const CropMargin& margin : kCropMargins) EnableWindow(Item(margin.edit), enabled && fields_on);
}
