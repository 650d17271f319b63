#include "pages/stats_file_row.h"

#include <cstring>
#include <initializer_list>

#include "pages/base_property_page.h"
#include "platform/dialog.h"
#include "platform/file_dialog.h"

void LoadStatsFile(HWND page, const StatsFileRow& row, const CBasePropertyPage& data) {
    SetDlgItemTextA(page, row.edit, data.m_szStatsFile);
}

void StoreStatsFile(HWND page, const StatsFileRow& row, CBasePropertyPage& data) {
    platform::GetItemText(page, row.edit, data.m_szStatsFile, kStatsFileSize);
}

bool BrowseStatsFile(HWND page, const StatsFileRow& row, CBasePropertyPage& data) {
    char path[MAX_PATH] = {};
    static constexpr char kFilters[] = "Bin Files (*.bin)\0*.bin\0All Files (*.*)\0*.*\0";
    using platform::FileDialog;
    if (!platform::ChooseFile(row.for_writing ? FileDialog::Save : FileDialog::Open, kFilters, path)) return false;
    std::memcpy(data.m_szStatsFile, path, kStatsFileSize);
    data.m_szStatsFile[kStatsFileSize - 1] = '\0';
    SetDlgItemTextA(page, row.edit, data.m_szStatsFile);
    return true;
}

bool TakeBrowseClick(HWND page, const StatsFileRow& row, CBasePropertyPage& data, WPARAM wparam) {
    if (LOWORD(wparam) != row.browse || HIWORD(wparam) != BN_CLICKED) return false;
    BrowseStatsFile(page, row, data);
    return true;
}

void ShowStatsFileRow(HWND page, const StatsFileRow& row, bool show) {
    for (int control : {row.label, row.edit, row.browse})
        ShowWindow(GetDlgItem(page, control), show ? SW_SHOW : SW_HIDE);
}
