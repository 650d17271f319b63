// The list views of the multiplexer's pages: report view with localized column headings, rows of 8-bit text, and
// the conversions between the multiplexer's UTF-16 texts and the thread's ANSI code page.
#pragma once

#include <windows.h>

#include <span>
#include <string>

struct ReportColumn {
    UINT heading;  // string-table entry
    int width;     // pixels
};

// Adds report view, single selection and always-show-selection to `list`, then its left-aligned columns.
void MakeReportList(HWND list, std::span<const ReportColumn> columns);
// Inserts a row at `index` (or at the end, when there are fewer rows) and answers where it went; -1 on failure.
int InsertRow(HWND list, int index, const char* text);
void SetCell(HWND list, int row, int column, const char* text);
// The selected row, or -1.
int SelectedRow(HWND list);

std::string AnsiText(const wchar_t* text);
std::wstring WideText(const char* text);
