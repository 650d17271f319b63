#include "pages/bitrate_row.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "localisation/localized_string.h"
#include "resources/resource.h"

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
    if (m_track) SetBitrateValue(static_cast<uint32_t>(SendMessageW(m_track, TBM_GETPOS, 0, 0)));
}

void BitrateRow::ReadEdit() {
    if (!m_edit) return;
    char text[64];
    GetWindowTextA(m_edit, text, sizeof(text));
    // The row's own "%.1f" text stands for the exact value it showed: reading it back would lose the last digits.
    if (std::strcmp(text, m_written) == 0) return;
    SetBitrateValue(HeldToLimits(TypedBitsPerSecond(text)));
}

double BitrateRow::TypedBitsPerSecond(const char* text) {
    // 128.2 kbit/s is 128199.99... in binary: a millionth of a bit keeps the typed digits when it is truncated.
    constexpr double kKeepTypedDigits = 1e-6;
    return std::strtod(text, nullptr) * 1000.0 + kKeepTypedDigits;
}

uint32_t BitrateRow::HeldToLimits(double bitrate) const {
    // Held while still a double, so that no rate beyond 32 bits reaches the conversion; the comparison is written
    // so that a NaN fails it and gives the minimum too.
    if (!(bitrate >= m_minimum)) return m_minimum;
    if (bitrate > m_maximum) return m_maximum;
    return static_cast<uint32_t>(bitrate);
}

bool BitrateRow::TakeRowMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_HSCROLL && m_track && reinterpret_cast<HWND>(lparam) == m_track) {
        OnScroll();
        return true;
    }
    if (message == WM_COMMAND && m_page && LOWORD(wparam) == IDC_BITRATE_EDIT && HIWORD(wparam) == EN_KILLFOCUS) {
        ReadEdit();
        return true;
    }
    return false;
}

void BitrateRow::Show(bool show) const {
    if (!m_track) return;
    for (int control : kRowControls) ShowWindow(GetDlgItem(m_page, control), show ? SW_SHOW : SW_HIDE);
}
