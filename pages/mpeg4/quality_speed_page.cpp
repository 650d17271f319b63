/*
 * Turns one word of quality flags, dwQFlag, into a preset list plus detail controls, and back
 * again. Load pushes the page data into the controls through LoadFlags, and Store gathers it
 * through StoreFlags, which also writes the motion range, the psycho-visual level and, under
 * Custom, the threshold. Choosing a preset runs both in turn, so that the detail controls show
 * what the preset contains. The lists must be filled before anything is selected in them, and the
 * preset must be selected before UpdateDetail decides what can be edited.
 */
#include "pages/mpeg4/quality_speed_page.h"

#include <commctrl.h>

#include <cstdio>

#include "mpeg4/asp_params.h"
#include "pages/combo_lists.h"
#include "pages/flag_boxes.h"
#include "pages/labels.h"

namespace {

constexpr Label kLabels[] = {
    {IDC_QUALITY_PRESET_LABEL, IDS_MPEG4_PERFORMANCE_QUALITY},
    {IDC_MOTION_SEARCH_LABEL, IDS_MPEG4_MOTION_SEARCH},
    {IDC_NC_PREDICTION_LABEL, IDS_MPEG4_NC_PREDICTION},
    {IDC_SCENE_CUT, IDS_MPEG4_SCENE_CUT},
    {IDC_FAST_ME, IDS_MPEG4_FAST_ME},
    {IDC_AUTO_ACDC, IDS_MPEG4_AUTO_AC_DC},
    {IDC_LOW_NOISE, IDS_MPEG4_LOW_NOISE},
    {IDC_HIGH_NOISE, IDS_MPEG4_HIGH_NOISE},
    {IDC_HIGH_BVOP_QUANT, IDS_MPEG4_HIGH_BVOP_QUANTIZATION},
    {IDC_MV_RANGE_LABEL, IDS_MPEG4_MAX_MV_RANGE},
    {IDC_PSYCHOVISUAL_LABEL, IDS_MPEG4_PSYCHOVISUAL},
};

constexpr uint32_t kCustom = 0;
// Custom has to stay the first entry: IsCustom tests for position 0, and SelectComboByData falls
// back to item 0, so a flag word that equals no preset shows as Custom without further code.
constexpr ComboItem kPresets[] = {
    {IDS_MPEG4_PRESET_CUSTOM, kCustom},         {IDS_MPEG4_PRESET_FASTEST, ASP_PRESET_FASTEST},
    {IDS_MPEG4_PRESET_FAST, ASP_PRESET_FAST},   {IDS_MPEG4_PRESET_NORMAL, ASP_PRESET_NORMAL},
    {IDS_MPEG4_PRESET_GOOD, ASP_PRESET_GOOD},   {IDS_MPEG4_PRESET_BEST, ASP_PRESET_BEST},
    {IDS_MPEG4_PRESET_EXTRA, ASP_PRESET_EXTRA},
};
constexpr ComboItem kSearches[] = {
    {IDS_MPEG4_SEARCH_NONE, ASP_Q_SEARCH_NONE},
    {IDS_MPEG4_SEARCH_EPZS, ASP_Q_SEARCH_EPZS},
    {IDS_MPEG4_SEARCH_EPZS_SQUARED, ASP_Q_SEARCH_EPZS2},
};
// LoadFlags selects here by shared bits, which the value 0 can never match. "None" is reached only
// by the fallback to item 0, so it must remain first.
constexpr ComboItem kPredictions[] = {
    {IDS_MPEG4_NC_NONE, 0},
    {IDS_MPEG4_NC_NORMAL, ASP_Q_NC_NORMAL},
    {IDS_MPEG4_NC_FAST, ASP_Q_NC_FAST},
};
constexpr ComboItem kPsychovisualLevels[] = {
    {IDS_MPEG4_PSYCHOVISUAL_DISABLED, ASP_PSY_DISABLED},
    {IDS_MPEG4_PSYCHOVISUAL_LOW, ASP_PSY_LOW},
    {IDS_MPEG4_PSYCHOVISUAL_HIGH, ASP_PSY_HIGH},
};
// The longest motion vector in pixels, as a power of two.
constexpr ComboItem kRanges[] = {
    {IDS_MPEG4_RANGE_16, 16},   {IDS_MPEG4_RANGE_32, 32},   {IDS_MPEG4_RANGE_64, 64},     {IDS_MPEG4_RANGE_128, 128},
    {IDS_MPEG4_RANGE_256, 256}, {IDS_MPEG4_RANGE_512, 512}, {IDS_MPEG4_RANGE_1024, 1024},
};

constexpr FlagBox kFlagBoxes[] = {
    {IDC_SCENE_CUT, ASP_Q_SCENE_CUT},
    {IDC_AUTO_ACDC, ASP_Q_AUTO_ACDC},
    {IDC_FAST_ME, ASP_Q_FAST_ME},
    {IDC_LOW_NOISE, ASP_Q_LOW_NOISE},
    {IDC_HIGH_NOISE, ASP_Q_HIGH_NOISE},
    {IDC_HIGH_BVOP_QUANT, ASP_Q_HIGH_B_QUANT},
    {IDC_RATE_DISTORTION, ASP_Q_RATE_DISTORTION},
};

void SelectFirst(HWND combo) { SendMessageW(combo, CB_SETCURSEL, 0, 0); }

}  // namespace

PageAnswer CQualitySpeedPage::OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT&) {
    switch (message) {
        case WM_INITDIALOG: OnInitDialog(); return PageAnswer::PassedOn;
        case WM_COMMAND:
            if (HIWORD(wparam) == CBN_SELCHANGE && LOWORD(wparam) == IDC_QUALITY_PRESET) {
                OnPresetChosen();
                return PageAnswer::Answered;
            }
            if (HIWORD(wparam) != BN_CLICKED) return PageAnswer::PassedOn;
            switch (LOWORD(wparam)) {
                case IDC_SCENE_CUT:
                    EnableWindow(m_threshold, IsWindowEnabled(Item(IDC_SCENE_CUT)) && IsChecked(IDC_SCENE_CUT));
                    return PageAnswer::Answered;
                // The two noise levels exclude each other.
                case IDC_HIGH_NOISE:
                    // Only ticking a box clears its opposite; unticking leaves the other alone, so
                    // both may be off.
                    if (IsChecked(IDC_HIGH_NOISE)) SetChecked(IDC_LOW_NOISE, false);
                    return PageAnswer::Answered;
                case IDC_LOW_NOISE:
                    if (IsChecked(IDC_LOW_NOISE)) SetChecked(IDC_HIGH_NOISE, false);
                    return PageAnswer::Answered;
                default: return PageAnswer::PassedOn;
            }
        case WM_HSCROLL:
            // The message carries the window of the control that moved in lParam, so scrolling
            // from anything else is left to others.
            if (reinterpret_cast<HWND>(lparam) != m_threshold) return PageAnswer::PassedOn;
            ShowThreshold();
            return PageAnswer::Answered;
        default: return PageAnswer::PassedOn;
    }
}

void CQualitySpeedPage::Load() {
    CBasePropertyPage& data = Data();
    SendMessageW(m_threshold, TBM_SETPOS, TRUE, data.m_mpeg4Params.dwSceneCutThrd);
    LoadFlags(data.m_mpeg4Params.dwQFlag);
    BOOL editable = data.m_vbReadOnly == VARIANT_FALSE;
    // This must follow LoadFlags, which selects the preset that IsCustom reads. The three lists
    // below stay usable under a preset as well, since the range and the level are stored apart
    // from the flags; only a read-only profile locks them.
    UpdateDetail(editable && IsCustom());
    for (HWND list : {m_preset, m_psychovisual, m_range}) EnableWindow(list, editable);
}

void CQualitySpeedPage::Store() { Data().m_mpeg4Params.dwQFlag = StoreFlags(); }

void CQualitySpeedPage::OnInitDialog() {
    m_preset = Item(IDC_QUALITY_PRESET);
    m_search = Item(IDC_MOTION_SEARCH);
    m_prediction = Item(IDC_NC_PREDICTION);
    m_psychovisual = Item(IDC_PSYCHOVISUAL);
    m_range = Item(IDC_MV_RANGE);
    m_threshold = Item(IDC_SCENE_CUT_THRESHOLD);
    SetLabels(m_hWnd, kLabels);
    FillCombo(m_search, kSearches);
    FillCombo(m_prediction, kPredictions);
    FillCombo(m_psychovisual, kPsychovisualLevels);
    FillCombo(m_range, kRanges);
    // FillCombo leaves a list without a selection, so each one gets a first entry until Load
    // brings the real values.
    for (HWND list : {m_search, m_prediction, m_psychovisual, m_range}) SelectFirst(list);
    SendMessageW(m_threshold, TBM_SETRANGE, FALSE, MAKELPARAM(ASP_SCENE_CUT_MIN, ASP_SCENE_CUT_MAX));
    SendMessageW(m_threshold, TBM_SETTICFREQ, 1, 0);
    FillCombo(m_preset, kPresets);
    SelectComboByData(m_preset, Data().m_mpeg4Params.dwQFlag, false);
    UpdateDetail(IsCustom());
}

bool CQualitySpeedPage::IsCustom() const { return SendMessageW(m_preset, CB_GETCURSEL, 0, 0) == 0; }

void CQualitySpeedPage::UpdateDetail(bool on) {
    EnableWindow(m_search, on);
    EnableWindow(m_prediction, on);
    EnableFlagBoxes(m_hWnd, kFlagBoxes, on);
    // The threshold depends on the scene-cut box being both enabled and ticked, so this comes
    // after EnableFlagBoxes has set the box's state.
    EnableWindow(m_threshold, IsWindowEnabled(Item(IDC_SCENE_CUT)) && IsChecked(IDC_SCENE_CUT));
}

bool CQualitySpeedPage::LoadFlags(uint32_t q) {
    const OLE_IVRA_PARAMS& params = Data().m_mpeg4Params;
    SendMessageW(m_threshold, TBM_SETPOS, TRUE, params.dwSceneCutThrd);
    LoadFlagBoxes(m_hWnd, kFlagBoxes, q);
    SelectComboByData(m_search, q, true);
    SelectComboByData(m_prediction, q, true);
    SelectComboByData(m_psychovisual, static_cast<uint32_t>(params.dwPsyLevel), false);
    RefillMvRange(params.dwMaxMvRange);
    // Moving the bar with TBM_SETPOS sends no WM_HSCROLL, so the percentage text has to be
    // refreshed by hand.
    ShowThreshold();
    return SelectComboByData(m_preset, q, false);
}

uint32_t CQualitySpeedPage::StoreFlags() {
    OLE_IVRA_PARAMS& params = Data().m_mpeg4Params;
    // A device that allows no range leaves an empty list, and the profile keeps its range.
    if (SendMessageW(m_range, CB_GETCOUNT, 0, 0) > 0) params.dwMaxMvRange = GetComboSelData(m_range);
    params.dwPsyLevel = static_cast<int32_t>(GetComboSelData(m_psychovisual));
    // Under a preset the detail controls are ignored: the preset's own value is the whole flag
    // word, and the page data keeps its earlier threshold.
    if (!IsCustom()) return GetComboSelData(m_preset);
    uint32_t q = GetComboSelData(m_search) | GetComboSelData(m_prediction) | StoreFlagBoxes(m_hWnd, kFlagBoxes, 0);
    params.dwSceneCutThrd = static_cast<int32_t>(SendMessageW(m_threshold, TBM_GETPOS, 0, 0));
    return q;
}

// Counts the leading ranges up to the device's limit, which relies on kRanges being in ascending
// order. With a limit of 100 the entries 16, 32 and 64 pass and 128 stops the count at 3. A
// `value` beyond the offered ranges selects the first one, 16; a limit below 16 empties the list.
void CQualitySpeedPage::RefillMvRange(uint32_t value) {
    auto limit = static_cast<uint32_t>(Data().m_constraints.video.lMaxMV);
    size_t count = 0;
    while (count < std::size(kRanges) && kRanges[count].data <= limit) ++count;
    FillCombo(m_range, std::span(kRanges).first(count));
    SelectComboByData(m_range, value, false);
}

void CQualitySpeedPage::OnPresetChosen() {
    LRESULT index = SendMessageW(m_preset, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) return;
    // StoreFlags runs first and saves the range and level on screen, so LoadFlags shows them again
    // unchanged. The threshold bar returns to the page data's value, because StoreFlags saves it
    // only under Custom. Choosing Custom skips this step, and the controls keep the last flags
    // shown as a starting point.
    if (index != 0) LoadFlags(StoreFlags());
    UpdateDetail(index == 0);
}

void CQualitySpeedPage::ShowThreshold() {
    char text[16];
    std::snprintf(text, sizeof(text), "%02d %%", static_cast<int>(SendMessageW(m_threshold, TBM_GETPOS, 0, 0)));
    SetDlgItemTextA(m_hWnd, IDC_SCENE_CUT_VALUE, text);
}
