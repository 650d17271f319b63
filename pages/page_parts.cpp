/*
 * Moves values between the page data and common dialog controls, so that a page supplies tables
 * instead of code. The free functions keep no state and work on the window they are given.
 * BitrateRow and PriorityList do keep state: the row remembers the text it last wrote in order to
 * recognise typing, and the list remembers whether it really shows the stored priority. Both must
 * be attached to their page's windows before their other methods can show anything.
 */
#include "pages/page_parts.h"

#include <commctrl.h>
#include <commdlg.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "localisation/localized_string.h"
#include "pages/base_property_page.h"
#include "pages/profile_sub_page.h"
#include "platform/dialog.h"
#include "resources/resource.h"

void SetLabels(HWND page, std::span<const Label> labels) {
    for (const Label& label : labels) SetDlgItemTextA(page, label.control, CLocalizedString(label.text));
}

void LoadFlagBoxes(HWND page, std::span<const FlagBox> boxes, uint32_t word) {
    // A box for several bits is ticked only when all are present: flag 6 in word 2 gives 2, not 6,
    // and stays unticked.
    for (const FlagBox& box : boxes) CheckDlgButton(page, box.control, (word & box.flag) == box.flag ? 1 : 0);
}

uint32_t StoreFlagBoxes(HWND page, std::span<const FlagBox> boxes, uint32_t word) {
    for (const FlagBox& box : boxes) {
        // Any state but ticked clears the bits. Where two boxes share a bit, the later one in the
        // table decides it.
        if (IsDlgButtonChecked(page, box.control) == BST_CHECKED) {
            word |= box.flag;
        } else {
            word &= ~box.flag;
        }
    }
    return word;
}

void EnableFlagBoxes(HWND page, std::span<const FlagBox> boxes, bool enable) {
    for (const FlagBox& box : boxes) EnableWindow(GetDlgItem(page, box.control), enable);
}

void FillCombo(HWND combo, std::span<const ComboItem> items) {
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const ComboItem& item : items) {
        // The temporary string lives until SendMessageA returns, so its pointer is valid for the
        // whole call. The returned index is used for the data because a sorting list may place the
        // item elsewhere; errors are negative and skip that step.
        LRESULT index =
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(CLocalizedString(item.text).c_str()));
        if (index >= 0) SendMessageW(combo, CB_SETITEMDATA, index, item.data);
    }
}

// The unit is chosen before the number is rounded, so 999999 stays in the kilobit branch and
// prints as 1000.00, while 1000000 prints as 1.00 in megabits. An unsigned rate above 2^31 - 1
// arrives here as a negative number and shows question marks.
char* FormatBitrate(char* buffer, LONG bitrate) {
    if (bitrate < 0 || bitrate >= 1000000000) {
        std::snprintf(buffer, kBitrateTextSize, "??? bps");
    } else if (bitrate < 1000) {
        std::snprintf(buffer, kBitrateTextSize, "%d %s", static_cast<int>(bitrate), CLocalizedString(IDS_BPS).c_str());
    } else if (bitrate < 1000000) {
        std::snprintf(buffer, kBitrateTextSize, "%.2f %s", bitrate * 0.001, CLocalizedString(IDS_KBPS).c_str());
    } else {
        std::snprintf(buffer, kBitrateTextSize, "%.2f %s", bitrate * 0.000001, CLocalizedString(IDS_MBPS).c_str());
    }
    return buffer;
}

bool SelectComboByData(HWND combo, uint32_t value, bool mask) {
    LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT index = 0; index < count; ++index) {
        auto data = static_cast<uint32_t>(SendMessageW(combo, CB_GETITEMDATA, index, 0));
        // In mask mode an item with data 0 can never match, so such an item is reached only as the
        // fallback, which requires it to be first.
        if (mask ? (data & value) != 0 : data == value) {
            SendMessageW(combo, CB_SETCURSEL, index, 0);
            return true;
        }
    }
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    return false;
}

uint32_t GetComboSelData(HWND combo) {
    // The result for an empty list is 0xFFFFFFFF as an unsigned value, which looks like a flag
    // word with every bit set. Callers whose list can be empty must check the count first, as
    // CQualitySpeedPage::StoreFlags does.
    if (SendMessageW(combo, CB_GETCOUNT, 0, 0) <= 0) return static_cast<uint32_t>(CB_ERR);
    LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (index < 0) index = 0;
    return static_cast<uint32_t>(SendMessageW(combo, CB_GETITEMDATA, index, 0));
}

// The bit-rate row

namespace {

constexpr int kRowControls[] = {IDC_BITRATE_MIN, IDC_BITRATE_EDIT, IDC_BITRATE_UNIT, IDC_BITRATE_MAX,
                                IDC_BITRATE_TRACK};
// A page-up or page-down click moves the track bar by 400 bit/s.
constexpr LPARAM kTrackPage = 400;

}  // namespace

void BitrateRow::InitBitrateRow(HWND page) {
    m_page = page;
    m_track = GetDlgItem(page, IDC_BITRATE_TRACK);
    m_edit = GetDlgItem(page, IDC_BITRATE_EDIT);
    m_written[0] = '\0';
}

// The limits are kept even when the page has no row, so SetBitrateValue still clamps. The current
// value is not touched: after narrowing the limits, set the rate again to bring it inside them.
void BitrateRow::SetRange(uint32_t minimum, uint32_t maximum) {
    m_minimum = minimum;
    m_maximum = maximum;
    if (!m_track) return;
    char text[kBitrateTextSize];
    SetDlgItemTextA(m_page, IDC_BITRATE_MIN, FormatBitrate(text, static_cast<LONG>(minimum)));
    SetDlgItemTextA(m_page, IDC_BITRATE_MAX, FormatBitrate(text, static_cast<LONG>(maximum)));
    SendMessageW(m_track, TBM_SETPAGESIZE, 0, kTrackPage);
    SendMessageW(m_track, TBM_SETRANGEMIN, FALSE, static_cast<LPARAM>(static_cast<LONG>(minimum)));
    SendMessageW(m_track, TBM_SETRANGEMAX, TRUE, static_cast<LPARAM>(static_cast<LONG>(maximum)));
}

void BitrateRow::SetBitrateValue(uint32_t bitrate) {
    // Rounding comes before clamping, so a limit is honoured exactly even if it is no multiple of
    // the step. With a step of 400, 128300 becomes 128000; with a minimum of 4900, 5000 first
    // drops to 4800 and is then raised to 4900. If the limits cross, the minimum wins.
    bitrate -= bitrate % m_step;
    if (bitrate > m_maximum) bitrate = m_maximum;
    if (bitrate < m_minimum) bitrate = m_minimum;
    m_value = bitrate;
    if (m_edit) {
        std::snprintf(m_written, sizeof(m_written), "%.1f", bitrate * 0.001);
        SetWindowTextA(m_edit, m_written);
    }
    if (m_track) SendMessageW(m_track, TBM_SETPOS, TRUE, static_cast<LPARAM>(static_cast<LONG>(bitrate)));
}

void BitrateRow::OnScroll() {
    // Going through SetBitrateValue also snaps the bar to the rounded rate and updates the edit.
    if (m_track) SetBitrateValue(static_cast<uint32_t>(SendMessageW(m_track, TBM_GETPOS, 0, 0)));
}

void BitrateRow::ReadEdit() {
    if (!m_edit) return;
    char text[64];
    GetWindowTextA(m_edit, text, sizeof(text));
    // Text the user has not changed is not read back, since it holds only one decimal: 128123
    // bit/s shows as 128.1 and would otherwise turn into 128100.
    if (std::strcmp(text, m_written) == 0) return;
    // 128.2 kbit/s is 128199.99... in binary: a millionth of a bit keeps the typed digits.
    double bitrate = std::strtod(text, nullptr) * 1000.0 + 1e-6;
    // The negated test also catches NaN, which strtod accepts as input. Clamping is done on the
    // double because converting one outside the range of uint32_t is undefined.
    if (!(bitrate >= m_minimum)) bitrate = m_minimum;
    if (bitrate > m_maximum) bitrate = m_maximum;
    SetBitrateValue(static_cast<uint32_t>(bitrate));
}

void BitrateRow::Show(bool show) const {
    if (!m_track) return;
    for (int control : kRowControls) ShowWindow(GetDlgItem(m_page, control), show ? SW_SHOW : SW_HIDE);
}

void ClampQuantiserRange(CProfileSubPageBase& page, const QuantiserRange& range) {
    // The maximum goes first because its corrected value bounds the minimum. For limits 1 to 31, a
    // pair of 35 and 40 becomes 31 and 31.
    page.ClampEditValue(range.maximum_edit, FALSE, range.lowest, range.highest, 1);
    page.ClampEditValue(range.minimum_edit, FALSE, range.lowest, page.EditInt(range.maximum_edit, false), 1);
}

// The statistics-file row

void LoadStatsFile(HWND page, const StatsFileRow& row, const CBasePropertyPage& data) {
    SetDlgItemTextA(page, row.edit, data.m_szStatsFile);
}

void StoreStatsFile(HWND page, const StatsFileRow& row, CBasePropertyPage& data) {
    platform::GetItemText(page, row.edit, data.m_szStatsFile, kStatsFileSize);
}

bool BrowseStatsFile(HWND page, const StatsFileRow& row, CBasePropertyPage& data) {
    char path[MAX_PATH] = {};
    // The filter is a run of text and pattern pairs ended by an empty string; the literal's own
    // terminator supplies that second null.
    static constexpr char kFilters[] = "Bin Files (*.bin)\0*.bin\0All Files (*.*)\0*.*\0";
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = GetActiveWindow();
    dialog.lpstrFilter = kFilters;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path;
    dialog.nMaxFile = MAX_PATH;
    dialog.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER | OFN_ENABLESIZING;
    BOOL chosen = row.for_writing ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
    if (!chosen) return false;
    // This copies kStatsFileSize bytes whatever the path's length, so that size must not exceed
    // MAX_PATH. The null written next ends a path that fills the buffer.
    std::memcpy(data.m_szStatsFile, path, kStatsFileSize);
    data.m_szStatsFile[kStatsFileSize - 1] = '\0';
    SetDlgItemTextA(page, row.edit, data.m_szStatsFile);
    return true;
}

void ShowStatsFileRow(HWND page, const StatsFileRow& row, bool show) {
    for (int control : {row.label, row.edit, row.browse})
        ShowWindow(GetDlgItem(page, control), show ? SW_SHOW : SW_HIDE);
}

// The thread priority

namespace {

// The priorities below normal are negative and pass through the unsigned item data by wrapping: -2
// is held as 0xFFFFFFFE and becomes -2 again when cast to LONG.
constexpr ComboItem kPriorities[] = {
    {IDS_PRIORITY_IDLE, static_cast<uint32_t>(THREAD_PRIORITY_IDLE)},
    {IDS_PRIORITY_LOWEST, static_cast<uint32_t>(THREAD_PRIORITY_LOWEST)},
    {IDS_PRIORITY_BELOW_NORMAL, static_cast<uint32_t>(THREAD_PRIORITY_BELOW_NORMAL)},
    {IDS_PRIORITY_NORMAL, THREAD_PRIORITY_NORMAL},
    {IDS_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_ABOVE_NORMAL},
    {IDS_PRIORITY_HIGHEST, THREAD_PRIORITY_HIGHEST},
    {IDS_PRIORITY_TIME_CRITICAL, THREAD_PRIORITY_TIME_CRITICAL},
};

}  // namespace

void PriorityList::Attach(HWND page, const CBasePropertyPage& data) {
    static constexpr Label kLabels[] = {{IDC_THREAD_PRIORITY_LABEL, IDS_THREAD_PRIORITY}};
    SetLabels(page, kLabels);
    m_list = GetDlgItem(page, IDC_THREAD_PRIORITY);
    FillCombo(m_list, kPriorities);
    m_listed = SelectComboByData(m_list, static_cast<uint32_t>(data.m_lPriority), false);
}

void PriorityList::Load(const CBasePropertyPage& data) {
    // For a priority outside the table the list falls back to its first entry, idle. m_listed is
    // then false and keeps Store from writing that entry over the real priority.
    m_listed = SelectComboByData(m_list, static_cast<uint32_t>(data.m_lPriority), false);
    EnableWindow(m_list, data.m_vbReadOnly == VARIANT_FALSE);
}

void PriorityList::Store(CBasePropertyPage& data) const {
    if (m_listed) data.m_lPriority = static_cast<LONG>(GetComboSelData(m_list));
}

void PriorityList::OnSelectionChange(CBasePropertyPage& data) {
    if (SendMessageW(m_list, CB_GETCURSEL, 0, 0) == CB_ERR) return;
    // From here on the selection is the user's own choice, so Store may write it even if the
    // earlier priority was not in the list.
    m_listed = true;
    data.m_lPriority = static_cast<LONG>(GetComboSelData(m_list));
}

bool PriorityList::OnPageMessage(HWND page, CBasePropertyPage& data, UINT message, WPARAM wparam, LRESULT& result) {
    switch (message) {
        // Initialisation and commands answer false so that the page can go on handling them; only
        // the exchange message is finished here.
        case WM_INITDIALOG: Attach(page, data); return false;
        case WM_PAGE_EXCHANGE:
            if (wparam != PAGE_STORE) {
                Load(data);
            } else {
                Store(data);
            }
            result = 0;
            return true;
        case WM_COMMAND:
            if (LOWORD(wparam) == IDC_THREAD_PRIORITY && HIWORD(wparam) == CBN_SELCHANGE) OnSelectionChange(data);
            return false;
        default: return false;
    }
}
