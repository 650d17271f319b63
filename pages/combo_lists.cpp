/*
 * Ties each list item to a number kept as its item data, so values survive translated texts and
 * any position in the list.
 */
#include "pages/combo_lists.h"

#include "localisation/localized_string.h"

void FillCombo(HWND combo, std::span<const ComboItem> items) {
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const ComboItem& item : items) {
        LRESULT index =
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(CLocalizedString(item.text).c_str()));
        // The data goes to the index the list returned; a negative index means the add failed.
        if (index >= 0) SendMessageW(combo, CB_SETITEMDATA, index, item.data);
    }
}

bool SelectComboByData(HWND combo, uint32_t value, bool mask) {
    LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT index = 0; index < count; ++index) {
        auto data = static_cast<uint32_t>(SendMessageW(combo, CB_GETITEMDATA, index, 0));
        // In mask mode value 6 selects an item with data 4, as 4 & 6 is not zero; value 0 matches
        // nothing.
        if (mask ? (data & value) != 0 : data == value) {
            SendMessageW(combo, CB_SETCURSEL, index, 0);
            return true;
        }
    }
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    return false;
}

uint32_t GetComboSelData(HWND combo) {
    if (SendMessageW(combo, CB_GETCOUNT, 0, 0) <= 0) return static_cast<uint32_t>(CB_ERR);
    LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (index < 0) index = 0;
    return static_cast<uint32_t>(SendMessageW(combo, CB_GETITEMDATA, index, 0));
}
