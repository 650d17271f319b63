#include "pages/preprocessor/resize_page.h"

#include "pages/combo_lists.h"
#include "pages/labels.h"
#include "pages/preprocessor/preprocessor_rules.h"

using namespace preprocessor;

namespace {

// The picture's place in client pixels: between the switch and the size edits.
constexpr POINT kPictureOrigin = {60, 45};
// A width steps by whole macroblocks; an H.264 height by 8 lines, an MPEG-4 one by whole macroblocks.
constexpr int kMacroblockSize = 16;
constexpr int kAvcHeightStep = 8;

}  // namespace

CResizePage::CResizePage(CBasePropertyPage* data)
    : CProfileSubPage(data), m_picture(IDB_RESIZE_PICTURE, kPictureOrigin) {}

PageAnswer CResizePage::OnPageMessage(UINT message, WPARAM wparam, LPARAM, LRESULT& result) {
    static constexpr Label kLabels[] = {{IDC_RESIZE, IDS_TREE_RESIZE}};
    // Lanczos keeps the value 7 that the encoder filters know it by.
    static constexpr ComboItem kMethods[] = {{IDS_RESIZE_AUTO, 0},     {IDS_RESIZE_BILINEAR, 1},
                                             {IDS_RESIZE_BICUBIC, 2},  {IDS_RESIZE_POLYNOMIAL, 3},
                                             {IDS_RESIZE_B_SPLINE, 4}, {IDS_RESIZE_LANCZOS, 7}};
    if (m_picture.TakePaintMessage(m_hWnd, message, result)) return PageAnswer::Answered;
    switch (message) {
        case WM_INITDIALOG:
            FillCombo(Item(IDC_RESIZE_METHOD), kMethods);
            SendMessageW(Item(IDC_RESIZE_METHOD), CB_SETCURSEL, 0, 0);
            SetLabels(m_hWnd, kLabels);
            return PageAnswer::PassedOn;
        case WM_COMMAND:
            if (LOWORD(wparam) == IDC_RESIZE && HIWORD(wparam) == BN_CLICKED) UpdateControls(IsChecked(IDC_RESIZE));
            return PageAnswer::PassedOn;
        default: return PageAnswer::PassedOn;
    }
}

void CResizePage::Load() {
    PreprocessorImage& image = Data().m_preproc;
    InitResizeLimits();
    SetChecked(IDC_RESIZE, IsOn(image.vbResize));
    SelectComboByData(Item(IDC_RESIZE_METHOD), static_cast<uint32_t>(image.ResizeMethod), false);
    SetEditInt(IDC_RESIZE_WIDTH, image.lWidth, false);
    SetEditInt(IDC_RESIZE_HEIGHT, image.lHeight, false);
    UpdateControls(IsOn(image.vbResize));
}

void CResizePage::Store() {
    PreprocessorImage& image = Data().m_preproc;
    image.vbResize = ToVariantBool(IsChecked(IDC_RESIZE));
    image.ResizeMethod = static_cast<LONG>(GetComboSelData(Item(IDC_RESIZE_METHOD)));
    image.lWidth = EditInt(IDC_RESIZE_WIDTH, false);
    image.lHeight = EditInt(IDC_RESIZE_HEIGHT, false);
}

void CResizePage::InitResizeLimits() {
    const ConstraintsBlock& limits = Data().m_constraints;
    if (Data().IsH264()) {
        m_minWidth = limits.avc.lMinWidth, m_maxWidth = limits.avc.lMaxWidth;
        m_minHeight = limits.avc.lMinHeight, m_maxHeight = limits.avc.lMaxHeight;
    } else {
        m_minWidth = limits.video.lMinWidth, m_maxWidth = limits.video.lMaxWidth;
        m_minHeight = limits.video.lMinHeight, m_maxHeight = limits.video.lMaxHeight;
    }
}

void CResizePage::ValidateEdits(int, int control) {
    int height_step = Data().IsH264() ? kAvcHeightStep : kMacroblockSize;
    if (control == -1 || control == IDC_RESIZE_WIDTH)
        ClampEditValue(IDC_RESIZE_WIDTH, FALSE, m_minWidth, m_maxWidth, kMacroblockSize);
    if (control == -1 || control == IDC_RESIZE_HEIGHT)
        ClampEditValue(IDC_RESIZE_HEIGHT, FALSE, m_minHeight, m_maxHeight, height_step);
}

void CResizePage::UpdateControls(bool fields_on) const {
    bool enabled = SwitchEnabled(Data(), true);
    EnableWindow(Item(IDC_RESIZE), enabled);
    for (int control : {IDC_RESIZE_WIDTH, IDC_RESIZE_HEIGHT, IDC_RESIZE_METHOD})
        EnableWindow(Item(control), enabled && fields_on);
}
