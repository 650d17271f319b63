#include "pages/preprocessor/crop_page.h"

#include "pages/labels.h"
#include "pages/preprocessor/page_picture.h"
#include "pages/preprocessor/preprocessor_rules.h"

using namespace preprocessor;

namespace {

constexpr int kCropEdits[] = {IDC_CROP_TOP, IDC_CROP_BOTTOM, IDC_CROP_LEFT, IDC_CROP_RIGHT};
constexpr LONG kMaxCropMargin = 1024;

}  // namespace

CCropPage::CCropPage(CBasePropertyPage* data) : CProfileSubPage(data), m_picture(LoadPagePicture(IDB_CROP_PICTURE)) {}

CCropPage::~CCropPage() {
    if (m_picture) DeleteObject(m_picture);
}

PageAnswer CCropPage::OnPageMessage(UINT message, WPARAM wparam, LPARAM, LRESULT& result) {
    static constexpr Label kLabels[] = {{IDC_CROP, IDS_CROP}};
    switch (message) {
        case WM_INITDIALOG: SetLabels(m_hWnd, kLabels); return PageAnswer::PassedOn;
        case WM_COMMAND:
            if (LOWORD(wparam) == IDC_CROP && HIWORD(wparam) == BN_CLICKED) UpdateControls(IsChecked(IDC_CROP));
            return PageAnswer::PassedOn;
        case WM_PAINT:
            PaintPagePicture(m_hWnd, m_picture, 40, 16);
            result = 0;
            return PageAnswer::Answered;
        default: return PageAnswer::PassedOn;
    }
}

void CCropPage::Load() {
    PreprocessorImage& image = Data().m_preproc;
    LONG* margins[] = {&image.lCropUp, &image.lCropDown, &image.lCropLeft, &image.lCropRight};
    SetChecked(IDC_CROP, IsOn(image.vbCrop));
    for (int i = 0; i < 4; ++i) SetEditInt(kCropEdits[i], *margins[i], false);
    UpdateControls(IsOn(image.vbCrop));
}

void CCropPage::Store() {
    PreprocessorImage& image = Data().m_preproc;
    LONG* margins[] = {&image.lCropUp, &image.lCropDown, &image.lCropLeft, &image.lCropRight};
    image.vbCrop = ToVariantBool(IsChecked(IDC_CROP));
    for (int i = 0; i < 4; ++i) *margins[i] = EditInt(kCropEdits[i], false);
}

void CCropPage::ValidateEdits(int, int control) {
    for (int edit : kCropEdits)
        if (control == -1 || control == edit) ClampEditValue(edit, FALSE, 0, kMaxCropMargin, 1);
}

void CCropPage::UpdateControls(bool fields_on) const {
    bool enabled = SwitchEnabled(Data(), false);
    EnableWindow(Item(IDC_CROP), enabled);
    for (int edit : kCropEdits) EnableWindow(Item(edit), enabled && fields_on);
}
