/*
 * Shows three bits of dwEncFlag as check boxes and dwVpLen as a packet size. Load and Store move
 * the values, and UpdateControls decides what the user may change, after each load and each click
 * on the resync box.
 */
#include "pages/mpeg4/error_resilience_page.h"

#include "mpeg4/asp_params.h"
#include "pages/flag_boxes.h"
#include "pages/labels.h"

namespace {

constexpr Label kLabels[] = {
    {IDC_RESYNC, IDS_MPEG4_RESYNC},
    {IDC_DATA_PARTITIONING, IDS_MPEG4_DATA_PARTITIONING},
    {IDC_RVLC, IDS_MPEG4_RVLC},
};

constexpr FlagBox kTools[] = {
    {IDC_RESYNC, ASP_ENC_RESYNC},
    {IDC_DATA_PARTITIONING, ASP_ENC_DATA_PARTITIONING},
    {IDC_RVLC, ASP_ENC_RVLC},
};

}  // namespace

PageAnswer CErrorResiliencePage::OnPageMessage(UINT message, WPARAM wparam, LPARAM, LRESULT&) {
    switch (message) {
        case WM_INITDIALOG: SetLabels(m_hWnd, kLabels); return PageAnswer::PassedOn;
        case WM_COMMAND:
            if (LOWORD(wparam) == IDC_RESYNC && HIWORD(wparam) == BN_CLICKED) {
                // The packet size depends on this box, so its state must follow the click without
                // waiting for a load.
                UpdateControls();
                return PageAnswer::Answered;
            }
            return PageAnswer::PassedOn;
        default: return PageAnswer::PassedOn;
    }
}

void CErrorResiliencePage::Load() {
    OLE_IVRA_PARAMS& params = Data().m_mpeg4Params;
    LoadFlagBoxes(m_hWnd, kTools, params.dwEncFlag);
    SetEditInt(IDC_PACKET_SIZE, params.dwVpLen, false);
    UpdateControls();
}

void CErrorResiliencePage::Store() {
    OLE_IVRA_PARAMS& params = Data().m_mpeg4Params;
    // The current flags go in because dwEncFlag also holds bits that this page does not show.
    params.dwEncFlag = StoreFlagBoxes(m_hWnd, kTools, params.dwEncFlag);
    params.dwVpLen = EditInt(IDC_PACKET_SIZE, false);
}

void CErrorResiliencePage::UpdateControls() const {
    const CBasePropertyPage& data = Data();
    // A read-only profile, a target that does not stream or one without resync markers is each
    // enough to lock the box.
    bool resync = data.m_vbReadOnly == VARIANT_FALSE && data.m_constraints.permisions.bStreamable &&
                  data.m_constraints.video.bResyncMarkers;
    EnableWindow(Item(IDC_RESYNC), resync);
    // Data partitioning and reversible codes pass through as they are: the user cannot change them.
    EnableWindow(Item(IDC_DATA_PARTITIONING), FALSE);
    EnableWindow(Item(IDC_RVLC), FALSE);
    // A ticked box that is itself locked does not unlock the packet size.
    bool packets = resync && IsDlgButtonChecked(m_hWnd, IDC_RESYNC) != BST_UNCHECKED;
    EnableWindow(Item(IDC_PACKET_SIZE), packets);
    EnableWindow(Item(IDC_PACKET_SIZE_LABEL), packets);
}
