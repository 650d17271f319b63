// Lengths in bits, sign included, of the inter TCOEF codes of ISO/IEC 14496-2 (Table B-17), with their escapes.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int ASP_TCOEF_LEVEL_ROWS = 25;  // levels 1..24, then every larger level
inline constexpr int ASP_TCOEF_RUNS = 64;

struct asp_tcoef_length {
    uint8_t not_last, last;
};

// Indexed by min(level - 1, 24) * 64 + run.
extern const std::array<asp_tcoef_length, ASP_TCOEF_LEVEL_ROWS * ASP_TCOEF_RUNS> asp_tcoef_lengths;
