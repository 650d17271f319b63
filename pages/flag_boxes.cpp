/*
 * Moves flag bits between a word and a page's check boxes, one table entry at a time.
 */
#include "pages/flag_boxes.h"

void LoadFlagBoxes(HWND page, std::span<const FlagBox> boxes, uint32_t word) {
    // With flag 6 and word 2, 2 & 6 gives 2, so the box stays clear.
    for (const FlagBox& box : boxes) CheckDlgButton(page, box.control, (word & box.flag) == box.flag ? 1 : 0);
}

uint32_t StoreFlagBoxes(HWND page, std::span<const FlagBox> boxes, uint32_t word) {
    for (const FlagBox& box : boxes) {
        if (IsDlgButtonChecked(page, box.control) == BST_CHECKED) {
            word |= box.flag;
        } else {
            word &= ~box.flag;
        }
    }
    return word;
}

void EnableFlagBoxes(HWND page, std::span<const FlagBox> boxes, bool enable) {
    for (const FlagBox& box : boxes) EnableWindow(GetDlgItem(page, box.control), enable);
}
