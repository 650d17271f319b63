// Drop-down lists whose items carry values: filled from a small table, selected and read by value.
//
//     constexpr ComboItem kModes[] = {{IDS_MODE_VARIABLE_BITRATE, 1}, {IDS_MODE_AVERAGE_BITRATE, 3}};
//     FillCombo(Item(IDC_MODE), kModes);
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>

// An item of a drop-down list: its text and the value it stands for.
struct ComboItem {
    UINT text;
    uint32_t data;
};
// Empties the list and adds the items in table order, selecting none.
void FillCombo(HWND combo, std::span<const ComboItem> items);

// Selects the first item whose data equals `value` (in mask mode: shares a bit with it) and answers true; when none
// does, selects item 0 and answers false.
bool SelectComboByData(HWND combo, uint32_t value, bool mask);
// The data of the selected item, of item 0 when none is selected, CB_ERR for an empty list.
uint32_t GetComboSelData(HWND combo);
