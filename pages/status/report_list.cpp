/*
 * Wraps the list-view messages the status pages need, sending 8-bit text even though the window
 * style is set through the wide API. MakeReportList has to run before SetCell can fill columns
 * beyond the first.
 */
#include "pages/status/report_list.h"

#include <commctrl.h>

#include "localisation/localized_string.h"
#include "platform/wide_text.h"

void MakeReportList(HWND list, std::span<const ReportColumn> columns) {
    // The flags are added to the style already there, so what the dialog template set is kept.
    SetWindowLongW(list, GWL_STYLE, GetWindowLongW(list, GWL_STYLE) | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS);
    int index = 0;
    for (const ReportColumn& column : columns) {
        // The heading lives for one pass of the loop, which is enough because the list view copies
        // the text during the message.
        CLocalizedString heading(column.heading);
        LVCOLUMNA entry{};
        entry.mask = LVCF_FMT | LVCF_TEXT;
        entry.fmt = LVCFMT_LEFT;
        entry.pszText = const_cast<char*>(heading.c_str());
        SendMessageA(list, LVM_INSERTCOLUMNA, index++, reinterpret_cast<LPARAM>(&entry));
    }
    index = 0;
    for (const ReportColumn& column : columns) SendMessageA(list, LVM_SETCOLUMNWIDTH, index++, column.width);
}

int InsertRow(HWND list, int index, const char* text) {
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.pszText = const_cast<char*>(text);
    return static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

void SetCell(HWND list, int row, int column, const char* text) {
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = const_cast<char*>(text);
    SendMessageA(list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
}

int SelectedRow(HWND list) {
    // Starting from -1 makes the search include row 0.
    return static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

std::string AnsiText(const wchar_t* text) { return platform::Narrow(text, CP_THREAD_ACP); }

std::wstring WideText(const char* text) { return platform::Widen(text, CP_THREAD_ACP); }
