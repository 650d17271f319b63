/*
 * Moves the general H.264 settings between the controls and the m_avcParams of the shared property
 * data. Load writes the parameters into the controls and rebuilds the list of vector ranges from
 * the device limits; Store reads the controls back. ValidateEdits holds the three number edits to
 * the same limits. The quality name beside the track bar is derived from the bar's position and
 * must be refreshed whenever that moves.
 */
#include "pages/h264/avc_general_page.h"

#include <algorithm>
#include <span>

#include "h264/orbu.h"
#include "localisation/localized_string.h"
#include "pages/combo_lists.h"
#include "pages/h264/track_bar.h"
#include "pages/labels.h"

namespace {

constexpr Label kGeneralLabels[] = {
    {IDC_AVC_DECISION_GROUP, IDS_AVC_DECISION_QUALITY},
    {IDC_AVC_HIGH_SPEED_LABEL, IDS_AVC_HIGH_SPEED},
    {IDC_AVC_HIGH_QUALITY_LABEL, IDS_AVC_HIGH_QUALITY},
    {IDC_AVC_VECTORS_GROUP, IDS_AVC_MOTION_VECTORS},
    {IDC_AVC_VECTOR_RANGE_LABEL, IDS_AVC_MAX_VECTOR_RANGE},
    {IDC_AVC_GOP_GROUP, IDS_AVC_GOP_PROPERTIES},
    {IDC_AVC_REFERENCE_FRAMES_LABEL, IDS_AVC_MAX_REFERENCE_FRAMES},
    {IDC_AVC_GOP_SIZE_LABEL, IDS_AVC_MAX_GOP_SIZE},
    {IDC_AVC_B_FRAMES_LABEL, IDS_AVC_MAX_B_FRAMES},
};

// The track bar's six steps of decision quality, by position.
constexpr LONG kLowestQuality = 1, kHighestQuality = 6;
// Indexed by position minus kLowestQuality, so the order and the count of six must match the track
// bar's range.
constexpr UINT kQualityNames[] = {IDS_AVC_FASTEST, IDS_AVC_FAST, IDS_AVC_NORMAL,
                                  IDS_AVC_GOOD,    IDS_AVC_BEST, IDS_AVC_EXTRA};

// Vector ranges in luma samples, offered up to the device's limit.
constexpr ComboItem kVectorRanges[] = {{IDS_AVC_RANGE_32, 32},
                                       {IDS_AVC_RANGE_64, 64},
                                       {IDS_AVC_RANGE_128, 128},
                                       {IDS_AVC_RANGE_256, 256},
                                       {IDS_AVC_RANGE_512, 512}};

}  // namespace

PageAnswer CAvcGeneralPage::OnPageMessage(UINT message, WPARAM, LPARAM lparam, LRESULT&) {
    switch (message) {
        case WM_INITDIALOG:
            SetTrackRange(Item(IDC_AVC_QUALITY), kLowestQuality, kHighestQuality);
            SetLabels(m_hWnd, kGeneralLabels);
            return PageAnswer::PassedOn;
        case WM_HSCROLL:
            // A track bar sends WM_HSCROLL to its parent with its own handle in lparam; scrolling
            // from another control is left to others.
            if (reinterpret_cast<HWND>(lparam) != Item(IDC_AVC_QUALITY)) return PageAnswer::PassedOn;
            ShowQualityName();
            return PageAnswer::Answered;
        default: return PageAnswer::PassedOn;
    }
}

void CAvcGeneralPage::Load() {
    const CBasePropertyPage& data = Data();
    const orbu_params& params = data.m_avcParams;
    SetEditInt(IDC_AVC_REFERENCE_FRAMES, params.nMaxReferenceFrames, false);
    SetEditInt(IDC_AVC_GOP_SIZE, params.nMaxGopSize, false);
    SetEditInt(IDC_AVC_B_FRAMES, params.nMaxConsecutiveBFrames, false);
    // The count matters only with B pictures, whose flag the tools page edits in the same Feature
    // word.
    EnableWindow(Item(IDC_AVC_B_FRAMES), (params.Feature & FEATURE_B_PICTURES) != 0);
    LONG quality = std::clamp<LONG>(params.Quality, kLowestQuality, kHighestQuality);
    SendMessageW(Item(IDC_AVC_QUALITY), TBM_SETPOS, TRUE, quality);
    // TBM_SETPOS sends no WM_HSCROLL, so the name has to be refreshed here.
    ShowQualityName();

    HWND ranges = Item(IDC_AVC_VECTOR_RANGE);
    SendMessageW(ranges, CB_RESETCONTENT, 0, 0);
    size_t offered = 0;
    // The table must stay in ascending order, as counting stops at the first range above the
    // limit. A lMaxMV of 200 offers 32, 64 and 128; a lMaxMV of 16 offers nothing.
    while (offered < std::size(kVectorRanges) &&
           static_cast<LONG>(kVectorRanges[offered].data) <= data.m_constraints.avc.lMaxMV)
        ++offered;
    FillCombo(ranges, std::span(kVectorRanges, offered));
    SelectComboByData(ranges, static_cast<uint32_t>(params.nMaxMotionRange), false);
}

void CAvcGeneralPage::Store() {
    orbu_params& params = Data().m_avcParams;
    params.nMaxReferenceFrames = EditInt(IDC_AVC_REFERENCE_FRAMES, false);
    // The flag follows from the count and has no control of its own here: 2 or more frames set it,
    // 1 or 0 clear it. The other bits of Feature stay as they are.
    if (params.nMaxReferenceFrames > 1) {
        params.Feature |= FEATURE_MULTIPLE_REFERENCES;
    } else {
        params.Feature &= ~static_cast<uint32_t>(FEATURE_MULTIPLE_REFERENCES);
    }
    params.nMaxGopSize = EditInt(IDC_AVC_GOP_SIZE, false);
    params.nMaxConsecutiveBFrames = EditInt(IDC_AVC_B_FRAMES, false);
    params.Quality = TrackPosition(Item(IDC_AVC_QUALITY));
    // Below the smallest range the list is empty: the profile's range stays.
    HWND ranges = Item(IDC_AVC_VECTOR_RANGE);
    if (SendMessageW(ranges, CB_GETCOUNT, 0, 0) > 0)
        params.nMaxMotionRange = static_cast<int32_t>(GetComboSelData(ranges));
}

void CAvcGeneralPage::ShowQualityName() const {
    // The clamp keeps the array index within 0 to 5. Position 3, for example, gives index 2, the
    // normal quality.
    LONG position = std::clamp(TrackPosition(Item(IDC_AVC_QUALITY)), kLowestQuality, kHighestQuality);
    SetDlgItemTextA(m_hWnd, IDC_AVC_QUALITY_NAME, CLocalizedString(kQualityNames[position - kLowestQuality]));
}

void CAvcGeneralPage::ValidateEdits(int, int control) {
    const AvcConstraints& limits = Data().m_constraints.avc;
    const struct {
        int edit;
        LONG maximum;
    } fields[] = {{IDC_AVC_REFERENCE_FRAMES, limits.lMaxReferenceFrames},
                  {IDC_AVC_GOP_SIZE, limits.lMaxGopSize},
                  {IDC_AVC_B_FRAMES, limits.lMaxConsecutiveBFrames}};
    // A control of -1 checks all three edits; an id checks just the edit that bears it.
    for (const auto& field : fields)
        if (control == -1 || control == field.edit) ClampEditValue(field.edit, FALSE, 0, field.maximum, 1);
}
