// The bit-rate row that every page with a bit rate shows, and the text of a bit rate with its unit.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// Writes a bit rate with its unit ("128.00 kbps") into a buffer of at least kBitrateTextSize characters and returns
// it. Rates below 0 or from 1,000,000,000 on show as "??? bps".
inline constexpr size_t kBitrateTextSize = 256;
char* FormatBitrate(char* buffer, LONG bitrate);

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
    // Takes a rate typed into the edit, in kbit/s, as the value, by four rules: the row's own text is not read
    // back; the typed digits are kept exactly (128.2 gives 128200 bit/s); the rate is held to the limits before it
    // is converted, and text that is no number gives the minimum; then SetBitrateValue rounds it to the step. Call
    // it when the edit loses the focus and before the page stores.
    void ReadEdit();
    void Show(bool show) const;
    // The row's part of a page's message handling: a move of its track bar (WM_HSCROLL, OnScroll) or a lost focus
    // of its edit (EN_KILLFOCUS, ReadEdit) is taken and answers true. Every other message, and every message on a
    // page that never took its row, answers false.
    bool TakeRowMessage(UINT message, WPARAM wparam, LPARAM lparam);

    uint32_t Minimum() const { return m_minimum; }
    uint32_t Maximum() const { return m_maximum; }

private:
    // A rate typed in kbit/s, in bit/s, a little above the typed value so that truncating it keeps its digits.
    static double TypedBitsPerSecond(const char* text);
    // A typed rate held to the limits, the minimum for a NaN.
    uint32_t HeldToLimits(double bitrate) const;

    HWND m_page = nullptr;
    HWND m_track = nullptr;
    HWND m_edit = nullptr;
    uint32_t m_minimum = 0, m_maximum = 0, m_value = 0, m_step = 1;
    char m_written[64] = {};
};
