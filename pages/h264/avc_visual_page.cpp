/*
 * Maps two groups of radio buttons to fields of the H.264 parameters. Load checks one button in
 * each group and disables the groups for a read-only profile; Store turns the checked buttons back
 * into numbers.
 */
#include "pages/h264/avc_visual_page.h"

#include "h264/orbu.h"
#include "pages/labels.h"

namespace {

constexpr Label kLabels[] = {
    {IDC_AVC_SOURCE_GROUP, IDS_AVC_SOURCE_MATERIAL},      {IDC_AVC_SOURCE_NORMAL, IDS_AVC_NORMAL},
    {IDC_AVC_SOURCE_CHROMA, IDS_AVC_CHROMA_OPTIMIZATION}, {IDC_AVC_SOURCE_BLACK_AND_WHITE, IDS_AVC_BLACK_AND_WHITE},
    {IDC_AVC_PSYCHOVISUAL_GROUP, IDS_AVC_PSYCHOVISUAL},   {IDC_AVC_PSYCHOVISUAL_OFF, IDS_AVC_PSYCHOVISUAL_DISABLED},
    {IDC_AVC_PSYCHOVISUAL_LOW, IDS_AVC_PSYCHOVISUAL_LOW}, {IDC_AVC_PSYCHOVISUAL_HIGH, IDS_AVC_PSYCHOVISUAL_HIGH},
};
// Radio buttons by psychovisualLevel.
constexpr int kLevels[] = {IDC_AVC_PSYCHOVISUAL_OFF, IDC_AVC_PSYCHOVISUAL_LOW, IDC_AVC_PSYCHOVISUAL_HIGH};

}  // namespace

PageAnswer CAvcVisualPage::OnPageMessage(UINT message, WPARAM, LPARAM, LRESULT&) {
    if (message == WM_INITDIALOG) SetLabels(m_hWnd, kLabels);
    return PageAnswer::PassedOn;
}

void CAvcVisualPage::Load() {
    CBasePropertyPage& data = Data();
    const orbu_params& params = data.m_avcParams;
    // A level outside 0 to 2 falls back to 0, so 5 shows as off and one button is always checked.
    int level = params.psychovisualLevel >= 0 && params.psychovisualLevel <= 2 ? params.psychovisualLevel : 0;
    // Every button is set explicitly, on or off, so no earlier choice stays checked beside the new
    // one.
    for (int i = 0; i < 3; ++i) SetChecked(kLevels[i], i == level);
    int source = params.isCartoon ? IDC_AVC_SOURCE_CHROMA : IDC_AVC_SOURCE_NORMAL;
    for (int radio : {IDC_AVC_SOURCE_NORMAL, IDC_AVC_SOURCE_CHROMA, IDC_AVC_SOURCE_BLACK_AND_WHITE})
        SetChecked(radio, radio == source);
    BOOL editable = data.m_vbReadOnly == VARIANT_FALSE;
    for (int control : {IDC_AVC_SOURCE_NORMAL, IDC_AVC_SOURCE_CHROMA, IDC_AVC_PSYCHOVISUAL_OFF,
                        IDC_AVC_PSYCHOVISUAL_LOW, IDC_AVC_PSYCHOVISUAL_HIGH, IDC_AVC_PSYCHOVISUAL_GROUP})
        EnableWindow(Item(control), editable);
    // The encoder's black-and-white mode is not offered.
    EnableWindow(Item(IDC_AVC_SOURCE_BLACK_AND_WHITE), FALSE);
}

void CAvcVisualPage::Store() {
    orbu_params& params = Data().m_avcParams;
    // Load unchecks this button and keeps it disabled, so after a Load the stored value is 0.
    params.isBlackAndWhite = IsChecked(IDC_AVC_SOURCE_BLACK_AND_WHITE) ? 1 : 0;
    params.isCartoon = IsChecked(IDC_AVC_SOURCE_CHROMA) ? 1 : 0;
    // High is tested first, then low; with neither checked the level is 0.
    params.psychovisualLevel = IsChecked(IDC_AVC_PSYCHOVISUAL_HIGH) ? 2 : IsChecked(IDC_AVC_PSYCHOVISUAL_LOW) ? 1 : 0;
}
