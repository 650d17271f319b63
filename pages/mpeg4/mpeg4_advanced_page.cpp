/*
 * Shows part of dwEncFlag as two lists and a set of check boxes. ShowEncFlags and ReadEncFlags
 * convert between bits and controls, and Load and Store apply them to the page data.
 * UpdateControls runs after each load and each click on the Simple profile switch; it may rewrite
 * the controls before it enables or locks them. The switch has no bit of its own in the flags.
 */
#include "pages/mpeg4/mpeg4_advanced_page.h"

#include "mpeg4/asp_params.h"
#include "pages/combo_lists.h"
#include "pages/flag_boxes.h"
#include "pages/labels.h"

namespace {

constexpr Label kLabels[] = {
    {IDC_SIMPLE_PROFILE, IDS_MPEG4_SIMPLE_PROFILE}, {IDC_SPATIAL_PREDICTION, IDS_MPEG4_SPATIAL_PREDICTION},
    {IDC_PREDICTED_VOP, IDS_MPEG4_PREDICTED_VOP},   {IDC_UNRESTRICTED_MV, IDS_MPEG4_UNRESTRICTED_VECTORS},
    {IDC_FOUR_MV, IDS_MPEG4_FOUR_VECTORS},          {IDC_BIDIRECTIONAL_VOP, IDS_MPEG4_BIDIRECTIONAL_VOP},
    {IDC_INTERLACED_VOP, IDS_MPEG4_INTERLACED_VOP}, {IDC_GLOBAL_MOTION, IDS_MPEG4_GLOBAL_MOTION},
};

constexpr ComboItem kQuantizations[] = {
    {IDS_MPEG4_MPEG_QUANTIZATION, ASP_ENC_MPEG_QUANT},
    {IDS_MPEG4_H263_QUANTIZATION, ASP_ENC_H263_QUANT},
};
constexpr ComboItem kPrecisions[] = {
    {IDS_MPEG4_HALF_PIXEL, ASP_ENC_HALF_PIXEL},
    {IDS_MPEG4_QUARTER_PIXEL, ASP_ENC_QUARTER_PIXEL},
};

constexpr FlagBox kTools[] = {
    {IDC_BIDIRECTIONAL_VOP, ASP_ENC_B_VOP},
    {IDC_FOUR_MV, ASP_ENC_4MV},
    {IDC_PREDICTED_VOP, ASP_ENC_P_VOP},
    {IDC_SPATIAL_PREDICTION, ASP_ENC_SPATIAL_PREDICTION},
    {IDC_UNRESTRICTED_MV, ASP_ENC_UNRESTRICTED_MV},
    {IDC_GLOBAL_MOTION, ASP_ENC_GMC},
    {IDC_INTERLACED_VOP, ASP_ENC_INTERLACED},
};

// The bits that this page's controls stand for; a store keeps every other bit of dwEncFlag.
constexpr uint32_t kOwnBits = ASP_ENC_HALF_PIXEL | ASP_ENC_MPEG_QUANT | ASP_ENC_H263_QUANT | ASP_ENC_B_VOP |
                              ASP_ENC_4MV | ASP_ENC_QUARTER_PIXEL | ASP_ENC_P_VOP | ASP_ENC_SPATIAL_PREDICTION |
                              ASP_ENC_UNRESTRICTED_MV | ASP_ENC_GMC | ASP_ENC_INTERLACED;
// Bits 0 to 5 and 11 to 15. A changed flag value or a bit dropped from the list above stops the
// build.
static_assert(kOwnBits == 0xF83F);

// The Simple profile of ISO/IEC 14496-2 codes with H.263 quantisation at half-pixel precision and without
// B-VOPs, global motion compensation or interlace.
constexpr uint32_t kSimpleProfileExcluded =
    ASP_ENC_MPEG_QUANT | ASP_ENC_B_VOP | ASP_ENC_QUARTER_PIXEL | ASP_ENC_GMC | ASP_ENC_INTERLACED;
// Clearing the excluded bits is not enough: with MPEG quantisation and quarter pixel gone, neither
// list would have an entry to match.
constexpr uint32_t kSimpleProfileTools = ASP_ENC_HALF_PIXEL | ASP_ENC_H263_QUANT;

}  // namespace

PageAnswer CMpeg4AdvancedPage::OnPageMessage(UINT message, WPARAM wparam, LPARAM, LRESULT&) {
    switch (message) {
        case WM_INITDIALOG:
            m_quantization = Item(IDC_QUANTIZATION);
            m_precision = Item(IDC_PIXEL_PRECISION);
            SetLabels(m_hWnd, kLabels);
            FillCombo(m_quantization, kQuantizations);
            FillCombo(m_precision, kPrecisions);
            SendMessageW(m_quantization, CB_SETCURSEL, 0, 0);
            SendMessageW(m_precision, CB_SETCURSEL, 0, 0);
            return PageAnswer::PassedOn;
        case WM_COMMAND:
            if (LOWORD(wparam) == IDC_SIMPLE_PROFILE && HIWORD(wparam) == BN_CLICKED) {
                UpdateControls();
                return PageAnswer::Answered;
            }
            return PageAnswer::PassedOn;
        default: return PageAnswer::PassedOn;
    }
}

void CMpeg4AdvancedPage::Load() {
    OLE_IVRA_PARAMS& params = Data().m_mpeg4Params;
    ShowEncFlags(params.dwEncFlag);
    UpdateControls();
}

void CMpeg4AdvancedPage::Store() {
    OLE_IVRA_PARAMS& params = Data().m_mpeg4Params;
    // Old bits of this page are masked out first, or an unticked box would stay set. If the old
    // word is 0x0041 and the controls give 0x0006, the result is 0x0046.
    params.dwEncFlag = ReadEncFlags() | (params.dwEncFlag & ~kOwnBits);
}

void CMpeg4AdvancedPage::ShowEncFlags(uint32_t flags) {
    // Custom matrices quantise the MPEG way.
    if (Data().m_bCustomMatrices) flags = (flags & ~ASP_ENC_H263_QUANT) | ASP_ENC_MPEG_QUANT;
    // Both lists get the whole flag word, so true is passed where pages that look up a single
    // value pass false.
    SelectComboByData(m_quantization, flags, true);
    SelectComboByData(m_precision, flags, true);
    LoadFlagBoxes(m_hWnd, kTools, flags);
}

// Starts the boxes from 0, so the result holds this page's bits alone; Store adds the others.
uint32_t CMpeg4AdvancedPage::ReadEncFlags() const {
    return GetComboSelData(m_quantization) | GetComboSelData(m_precision) | StoreFlagBoxes(m_hWnd, kTools, 0);
}

void CMpeg4AdvancedPage::UpdateControls() {
    CBasePropertyPage& data = Data();
    bool simple = IsChecked(IDC_SIMPLE_PROFILE);
    if (simple) {
        uint32_t q = ReadEncFlags();
        // Must be off before ShowEncFlags runs, which would otherwise turn H.263 quantisation back
        // into MPEG. This changes the page data at once, not at the next store.
        data.m_bCustomMatrices = FALSE;
        // Switching the profile off later only unlocks the controls; the tools cleared here stay
        // cleared until they are set or loaded again.
        ShowEncFlags((q & ~kSimpleProfileExcluded) | kSimpleProfileTools);
    }
    const VideoConstraints& device = data.m_constraints.video;
    bool editable = data.m_vbReadOnly == VARIANT_FALSE;
    auto enable = [&](HWND control, bool allowed) { EnableWindow(control, editable && allowed); };
    // Locked with custom matrices too, since ShowEncFlags then forces MPEG quantisation and leaves
    // no choice.
    enable(m_quantization, !data.m_bCustomMatrices && device.bMPEGQuantization && !simple);
    enable(m_precision, device.bQuarterPixel && !simple);
    enable(Item(IDC_BIDIRECTIONAL_VOP), device.bBVOP && !simple);
    // This tool and the next three ignore the switch, as kSimpleProfileExcluded does not name
    // them.
    enable(Item(IDC_FOUR_MV), device.b4MV);
    enable(Item(IDC_PREDICTED_VOP), device.bPVOP);
    enable(Item(IDC_SPATIAL_PREDICTION), device.bSPED);
    enable(Item(IDC_UNRESTRICTED_MV), device.bUMV);
    enable(Item(IDC_GLOBAL_MOTION), device.bGMC && !simple);
    enable(Item(IDC_INTERLACED_VOP), device.bInterlace && !simple);
}
