// Labels: the statics and buttons whose texts come from the string table, set from a small table.
//
//     constexpr Label kLabels[] = {{IDC_QUANT_LABEL, IDS_AVC_QUANTIZER}};
//     SetLabels(Window(), kLabels);
#pragma once

#include <windows.h>

#include <span>

// A static or button whose text is a string-table entry.
struct Label {
    int control;
    UINT text;
};
// Sets each label's text through CLocalizedString.
void SetLabels(HWND page, std::span<const Label> labels);
