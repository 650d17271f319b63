// The parts that many sub-pages share, driven by small tables: labels, flag boxes and list items, the bit-rate
// row, the quantiser range and the statistics-file row, and the three list and text helpers.
//
//     constexpr Label kLabels[] = {{IDC_QUANT_LABEL, IDS_AVC_QUANTIZER}};
//     constexpr FlagBox kTools[] = {{IDC_CABAC, FEATURE_CABAC}, {IDC_DEBLOCKING, FEATURE_DEBLOCKING}};
//     constexpr ComboItem kModes[] = {{IDS_MODE_VARIABLE_BITRATE, 1}, {IDS_MODE_AVERAGE_BITRATE, 3}};
//
//     SetLabels(Window(), kLabels);
//     LoadFlagBoxes(Window(), kTools, params.Feature);
//     params.Feature = StoreFlagBoxes(Window(), kTools, params.Feature);
//     FillCombo(Item(IDC_MODE), kModes);
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>

class CBasePropertyPage;
class CProfileSubPageBase;

// A static or button whose text is a string-table entry.
struct Label {
    int control;
    UINT text;
};
// Sets each label's text through CLocalizedString.
void SetLabels(HWND page, std::span<const Label> labels);

// A check box that stands for one bit (or several, all set together) of a flag word.
struct FlagBox {
    int control;
    uint32_t flag;
};
// Ticks each box whose bits are all set in `word`.
void LoadFlagBoxes(HWND page, std::span<const FlagBox> boxes, uint32_t word);
// `word` with each box's bits set or cleared by its state; bits without a box are kept.
uint32_t StoreFlagBoxes(HWND page, std::span<const FlagBox> boxes, uint32_t word);
// Enables or disables each box.
void EnableFlagBoxes(HWND page, std::span<const FlagBox> boxes, bool enable);

// An item of a drop-down list: its text and the value it stands for.
struct ComboItem {
    UINT text;
    uint32_t data;
};
// Empties the list and adds the items in table order, selecting none.
void FillCombo(HWND combo, std::span<const ComboItem> items);

// Writes a bit rate with its unit ("128.00 kbps") into a buffer of at least kBitrateTextSize characters and returns
// it. Rates below 0 or from 1,000,000,000 on show as "??? bps".
inline constexpr size_t kBitrateTextSize = 256;
char* FormatBitrate(char* buffer, LONG bitrate);
// Selects the first item whose data equals `value` (in mask mode: shares a bit with it) and answers true; when none
// does, selects item 0 and answers false.
bool SelectComboByData(HWND combo, uint32_t value, bool mask);
// The data of the selected item, of item 0 when none is selected, CB_ERR for an empty list.
uint32_t GetComboSelData(HWND combo);

// The bit-rate row: the minimum (IDC_BITRATE_MIN), the rate in kbit/s (IDC_BITRATE_EDIT), its unit
// (IDC_BITRATE_UNIT), the maximum (IDC_BITRATE_MAX) and a track bar (IDC_BITRATE_TRACK) in bit/s. Track-bar messages
// carry 32-bit values here, so the row reaches 2^31 - 1 bit/s.
class BitrateRow {
public:
    // Takes the row's windows from the page; a page without IDC_BITRATE_TRACK has no row.
    void InitBitrateRow(HWND page);
    bool Exists() const { return m_track != nullptr; }

    // The limits, as texts in IDC_BITRATE_MIN and IDC_BITRATE_MAX and as the track bar's range, with a page size of 400
    // bit/s.
    void SetRange(uint32_t minimum, uint32_t maximum);
    // Rates are rounded down to a multiple of `step` before they are clamped; 1 rounds nothing.
    void SetRounding(uint32_t step) { m_step = step ? step : 1; }
    // Rounds, clamps to the limits in unsigned comparison (the maximum first), and shows the value in the edit
    // ("%.1f" kbit/s) and on the track bar.
    void SetBitrateValue(uint32_t bitrate);
    uint32_t Value() const { return m_value; }
    // After a track-bar move: the bar's position becomes the value.
    void OnScroll();
    // When the edit's text differs from the one the row last wrote, reads it as kbit/s and makes it the value: a
    // number is clamped to the limits before it is converted, text that is no number gives the minimum. Call it
    // when the edit loses the focus and before the page stores.
    void ReadEdit();
    void Show(bool show) const;

    uint32_t Minimum() const { return m_minimum; }
    uint32_t Maximum() const { return m_maximum; }

private:
    HWND m_page = nullptr;
    HWND m_track = nullptr;
    HWND m_edit = nullptr;
    uint32_t m_minimum = 0, m_maximum = 0, m_value = 0, m_step = 1;
    char m_written[64] = {};
};

// A minimum and a maximum quantiser edit, validated together: the maximum to lowest..highest, then the minimum to
// lowest..the maximum that the edit now holds. Both are read as unsigned numbers.
struct QuantiserRange {
    int minimum_edit;
    int maximum_edit;
    int lowest;
    int highest;
};
void ClampQuantiserRange(CProfileSubPageBase& page, const QuantiserRange& range);

// The statistics-file row of the two-pass modes: a label, a read-only edit with the page data's file, and a
// browse button that opens a save dialog (a file to write) or an open dialog (a file to read).
struct StatsFileRow {
    int label;
    int edit;
    int browse;
    bool for_writing;
};
void LoadStatsFile(HWND page, const StatsFileRow& row, const CBasePropertyPage& data);
// Takes at most 259 characters of the edit.
void StoreStatsFile(HWND page, const StatsFileRow& row, CBasePropertyPage& data);
// Opens the file dialog owned by the active window. A chosen file goes into the page data at once and into the
// edit; true then. Cancel changes nothing.
bool BrowseStatsFile(HWND page, const StatsFileRow& row, CBasePropertyPage& data);
void ShowStatsFileRow(HWND page, const StatsFileRow& row, bool show);

// The encoder thread's priority on the root pages of both encoder sections: list IDC_THREAD_PRIORITY with its label
// IDC_THREAD_PRIORITY_LABEL, both hidden in the templates. A priority that the list does not hold stays as it is, since
// nobody can see the list.
class PriorityList {
public:
    // Takes the page's IDC_THREAD_PRIORITY list, sets its label and fills it with the platform's seven thread
    // priorities.
    void Attach(HWND page, const CBasePropertyPage& data);
    // Selects the page data's priority; the list is enabled unless the profile is read-only.
    void Load(const CBasePropertyPage& data);
    void Store(CBasePropertyPage& data) const;
    // After the list's selection changed: the chosen priority goes into the page data at once.
    void OnSelectionChange(CBasePropertyPage& data);
    // The whole message handling of a page that shows nothing but the list.
    bool OnPageMessage(HWND page, CBasePropertyPage& data, UINT message, WPARAM wparam, LRESULT& result);

private:
    HWND m_list = nullptr;
    bool m_listed = false;
};
