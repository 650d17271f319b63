/*
 * Edits the coding-tool flags of the H.264 parameters together with the deblocking options. Load
 * sets the controls from the parameters and Store writes them back, both through the kTools table
 * for the flag bits. UpdateControls derives which controls are enabled or visible from the device
 * permissions, the deblocking box and the mode list. It has to run after each change to one of
 * those controls.
 */
#include "pages/h264/avc_tools_page.h"

#include "h264/orbu.h"
#include "pages/combo_lists.h"
#include "pages/flag_boxes.h"
#include "pages/h264/track_bar.h"
#include "pages/labels.h"

namespace {

constexpr Label kToolLabels[] = {
    {IDC_AVC_CABAC, IDS_AVC_CABAC},
    {IDC_AVC_B_PICTURES, IDS_AVC_BIDIRECTIONAL_PREDICTION},
    {IDC_AVC_PARTITIONS, IDS_AVC_MACROBLOCK_PARTITIONS},
    {IDC_AVC_WEIGHTED_PREDICTION, IDS_AVC_WEIGHTED_PREDICTION},
    {IDC_AVC_DEBLOCKING, IDS_DEBLOCKING},
    {IDC_AVC_DEBLOCKING_GROUP, IDS_DEBLOCKING_OPTIONS},
    {IDC_AVC_ADAPTIVE_DEBLOCKING, IDS_DEBLOCKING_ADAPTIVE},
    {IDC_AVC_STRENGTH_LABEL, IDS_DEBLOCKING_STRENGTH},
};

// Each box maps to one bit of Feature. A new tool needs an entry here, a label and a permission
// line in UpdateControls.
constexpr FlagBox kTools[] = {
    {IDC_AVC_B_PICTURES, FEATURE_B_PICTURES},
    {IDC_AVC_CABAC, FEATURE_CABAC},
    {IDC_AVC_DEBLOCKING, FEATURE_DEBLOCKING},
    {IDC_AVC_PARTITIONS, FEATURE_PARTITIONS},
    {IDC_AVC_WEIGHTED_PREDICTION, FEATURE_WEIGHTED_PREDICTION},
};

// lAutoDeblocking: "off" takes the strength of the track bar.
constexpr ComboItem kDeblockingModes[] = {{IDS_DEBLOCKING_MANUAL, AUTO_DEBLOCKING_OFF},
                                          {IDS_DEBLOCKING_AUTO_SHARP, AUTO_DEBLOCKING_SHARP},
                                          {IDS_DEBLOCKING_AUTO_SMOOTH, AUTO_DEBLOCKING_SMOOTH}};

// The track bar runs from 0 to 12 for strengths -6 to 6.
constexpr LONG kStrengthOffset = 6, kStrengthSteps = 12;

}  // namespace

PageAnswer CAvcToolsPage::OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT&) {
    switch (message) {
        case WM_INITDIALOG:
            FillCombo(Item(IDC_DEBLOCKING_MODE), kDeblockingModes);
            SendMessageW(Item(IDC_DEBLOCKING_MODE), CB_SETCURSEL, 0, 0);
            SetTrackRange(Item(IDC_AVC_STRENGTH), 0, kStrengthSteps);
            // Position 6 stands for strength 0, the neutral middle until Load sets the real value.
            SendMessageW(Item(IDC_AVC_STRENGTH), TBM_SETPOS, TRUE, kStrengthOffset);
            SetLabels(m_hWnd, kToolLabels);
            return PageAnswer::PassedOn;
        case WM_COMMAND: {
            WORD control = LOWORD(wparam), code = HIWORD(wparam);
            // These three controls are the ones that decide the state of others; clicks on the
            // remaining tool boxes change nothing else on the page.
            if ((code == BN_CLICKED && (control == IDC_AVC_DEBLOCKING || control == IDC_AVC_ADAPTIVE_DEBLOCKING)) ||
                (code == CBN_SELCHANGE && control == IDC_DEBLOCKING_MODE))
                UpdateControls();
            return PageAnswer::PassedOn;
        }
        case WM_HSCROLL:
            if (reinterpret_cast<HWND>(lparam) != Item(IDC_AVC_STRENGTH)) return PageAnswer::PassedOn;
            ShowStrength();
            return PageAnswer::Answered;
        default: return PageAnswer::PassedOn;
    }
}

void CAvcToolsPage::Load() {
    const CBasePropertyPage& data = Data();
    const orbu_params& params = data.m_avcParams;
    SetChecked(IDC_AVC_ADAPTIVE_DEBLOCKING, params.isAdaptiveDeblocking != 0);
    HWND strength = Item(IDC_AVC_STRENGTH);
    // The offset makes the position non-negative: strength -2 becomes position 4, and strength 6
    // becomes position 12.
    SendMessageW(strength, TBM_SETPOS, TRUE, params.nDeblockingStrength + kStrengthOffset);
    UpdateWindow(strength);
    SetEditInt(IDC_AVC_STRENGTH_VALUE, params.nDeblockingStrength);
    SelectComboByData(Item(IDC_DEBLOCKING_MODE), static_cast<uint32_t>(data.m_avcExtra.lAutoDeblocking), false);
    LoadFlagBoxes(m_hWnd, kTools, params.Feature);
    // Comes last because it reads the deblocking box and the mode selection set just above.
    UpdateControls();
}

void CAvcToolsPage::Store() {
    CBasePropertyPage& data = Data();
    orbu_params& params = data.m_avcParams;
    // The present word goes in because Feature also carries FEATURE_MULTIPLE_REFERENCES, which the
    // general page sets and which has no box here.
    params.Feature = StoreFlagBoxes(m_hWnd, kTools, params.Feature);
    data.m_avcExtra.lAutoDeblocking = static_cast<LONG>(GetComboSelData(Item(IDC_DEBLOCKING_MODE)));
    // With deblocking off both values stay 0, so an earlier strength is not remembered. With it
    // on, the strength is stored even while an automatic mode hides the track bar.
    params.isAdaptiveDeblocking = 0;
    params.nDeblockingStrength = 0;
    if (params.Feature & FEATURE_DEBLOCKING) {
        params.isAdaptiveDeblocking = IsChecked(IDC_AVC_ADAPTIVE_DEBLOCKING) ? 1 : 0;
        // Reverses the offset of Load: position 4 gives strength -2 again.
        params.nDeblockingStrength = TrackPosition(Item(IDC_AVC_STRENGTH)) - kStrengthOffset;
    }
}

void CAvcToolsPage::UpdateControls() const {
    const AvcFeaturePermissions& allowed = Data().m_constraints.avc.features;
    // The device permissions alone decide whether the five tool boxes can be clicked; the
    // read-only state of the profile plays no part.
    EnableWindow(Item(IDC_AVC_B_PICTURES), allowed.bFeature3 != 0);
    EnableWindow(Item(IDC_AVC_CABAC), allowed.bFeature4 != 0);
    EnableWindow(Item(IDC_AVC_DEBLOCKING), allowed.bFeature5 != 0);
    EnableWindow(Item(IDC_AVC_PARTITIONS), allowed.bFeature13 != 0);
    EnableWindow(Item(IDC_AVC_WEIGHTED_PREDICTION), allowed.bFeature20 != 0);

    bool deblocking = IsChecked(IDC_AVC_DEBLOCKING);
    // A fixed strength counts only when the filter is on and its automatic mode is off. With the
    // filter on and the sharp mode chosen, the list and the adaptive box are enabled but the
    // strength controls vanish.
    bool manual = deblocking && GetComboSelData(Item(IDC_DEBLOCKING_MODE)) == AUTO_DEBLOCKING_OFF;
    for (int control : {IDC_DEBLOCKING_MODE, IDC_AVC_DEBLOCKING_GROUP, IDC_AVC_ADAPTIVE_DEBLOCKING})
        EnableWindow(Item(control), deblocking);
    for (int control : {IDC_AVC_STRENGTH, IDC_AVC_STRENGTH_LABEL, IDC_AVC_STRENGTH_VALUE}) {
        EnableWindow(Item(control), manual);
        ShowWindow(Item(control), manual ? SW_SHOW : SW_HIDE);
    }
}

void CAvcToolsPage::ShowStrength() const {
    SetEditInt(IDC_AVC_STRENGTH_VALUE, TrackPosition(Item(IDC_AVC_STRENGTH)) - kStrengthOffset);
}
