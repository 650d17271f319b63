/*
 * Moves the two interval edits to and from dwMinGop and dwMaxGop. Load and Store copy the numbers
 * unchecked; the limits are applied to the edits in ValidateEdits.
 */
#include "pages/mpeg4/keyframes_page.h"

#include "pages/labels.h"

namespace {

constexpr Label kLabels[] = {
    {IDC_MIN_KEYFRAME_LABEL, IDS_MPEG4_MIN_KEYFRAME_INTERVAL},
    {IDC_MAX_KEYFRAME_LABEL, IDS_MPEG4_MAX_KEYFRAME_INTERVAL},
};

constexpr uint32_t kShortestInterval = 5;
constexpr uint32_t kLongestInterval = 9999;
// The profile types whose targets take keyframes at most 150 frames apart.
constexpr LONG kShortGroupTypes[] = {13, 14};
// One below the limit of 150, because the longest interval may be one above this value.
constexpr uint32_t kShortGroupLongestInterval = 149;

}  // namespace

PageAnswer CKeyframesPage::OnPageMessage(UINT message, WPARAM, LPARAM, LRESULT&) {
    if (message == WM_INITDIALOG) SetLabels(m_hWnd, kLabels);
    return PageAnswer::PassedOn;
}

void CKeyframesPage::Load() {
    CBasePropertyPage& data = Data();
    OLE_IVRA_PARAMS& params = data.m_mpeg4Params;
    SetEditInt(IDC_MIN_KEYFRAME, params.dwMinGop, false);
    SetEditInt(IDC_MAX_KEYFRAME, params.dwMaxGop, false);
    BOOL editable = data.m_vbReadOnly == VARIANT_FALSE;
    EnableWindow(Item(IDC_MIN_KEYFRAME), editable);
    EnableWindow(Item(IDC_MAX_KEYFRAME), editable);
}

void CKeyframesPage::Store() {
    OLE_IVRA_PARAMS& params = Data().m_mpeg4Params;
    params.dwMinGop = EditInt(IDC_MIN_KEYFRAME, false);
    params.dwMaxGop = EditInt(IDC_MAX_KEYFRAME, false);
}

// With profile type 13, upper is 149: a typed minimum of 200 becomes 149, and a typed maximum of
// 100 is then raised to 149. Other types allow 5 to 9999 for the minimum and up to 10000 for the
// maximum.
void CKeyframesPage::ValidateEdits(int, int) {
    uint32_t upper = kLongestInterval;
    for (LONG type : kShortGroupTypes) {
        if (Data().m_lType == type) upper = kShortGroupLongestInterval;
    }
    uint32_t minimum = ClampInterval(IDC_MIN_KEYFRAME, kShortestInterval, upper);
    // Uses the minimum already clamped, so the maximum cannot end below it.
    ClampInterval(IDC_MAX_KEYFRAME, minimum, upper + 1);
}

// Compared unsigned, so that a long run of digits ends at the maximum rather than below zero.
uint32_t CKeyframesPage::ClampInterval(int control, uint32_t minimum, uint32_t maximum) {
    auto value = static_cast<uint32_t>(EditInt(control, false));
    if (value < minimum) value = minimum;
    if (value > maximum) value = maximum;
    SetEditInt(control, static_cast<LONG>(value), false);
    return value;
}
