// Flag boxes: check boxes that stand for bits of a flag word, loaded, stored and enabled from a small table.
//
//     constexpr FlagBox kTools[] = {{IDC_CABAC, FEATURE_CABAC}, {IDC_DEBLOCKING, FEATURE_DEBLOCKING}};
//     LoadFlagBoxes(Window(), kTools, params.Feature);
//     params.Feature = StoreFlagBoxes(Window(), kTools, params.Feature);
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>

// A check box that stands for one bit (or several, all set together) of a flag word.
struct FlagBox {
    int control;
    uint32_t flag;
};
// Ticks each box whose bits are all set in `word`.
void LoadFlagBoxes(HWND page, std::span<const FlagBox> boxes, uint32_t word);
// `word` with each box's bits set or cleared by its state; bits without a box are kept.
uint32_t StoreFlagBoxes(HWND page, std::span<const FlagBox> boxes, uint32_t word);
// Enables or disables each box.
void EnableFlagBoxes(HWND page, std::span<const FlagBox> boxes, bool enable);
