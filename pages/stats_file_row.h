// The statistics-file row of the two-pass modes: a label, a read-only edit with the page data's file, and a
// browse button that opens a save dialog (a file to write) or an open dialog (a file to read).
#pragma once

#include <windows.h>

class CBasePropertyPage;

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
// After WM_COMMAND: a click of the row's browse button opens the file dialog (BrowseStatsFile) and answers true.
bool TakeBrowseClick(HWND page, const StatsFileRow& row, CBasePropertyPage& data, WPARAM wparam);
void ShowStatsFileRow(HWND page, const StatsFileRow& row, bool show);
