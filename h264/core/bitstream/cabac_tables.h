// The tables of the CABAC coder (9.3.1.1 and 9.3.4 of ITU-T H.264). A context byte holds pStateIdx in bits 0 to 5 and
// valMPS in bit 6, and the engine tables are indexed by the whole byte.
#pragma once

#include <cstdint>

namespace orbu {

constexpr int CABAC_CONTEXTS = 399;

// cabac_init_idc 0, 1 and 2 of P and B slices, then the row of I slices.
constexpr int CABAC_MODEL_ROWS = 4;

struct cabac_init_pair {
    int32_t m;
    int32_t n;
};

// Tables 9-12 to 9-23, frame and field contexts; (0, 0) where a row has no value.
extern const cabac_init_pair cabac_init_tab[CABAC_MODEL_ROWS][CABAC_CONTEXTS];

// rangeTabLPS (Table 9-44) by context byte and qCodIRangeIdx.
extern const uint8_t cabac_range_lps_tab[128][4];

// The context byte after a least or most probable symbol (Table 9-45). The LPS of state 0 flips valMPS.
extern const uint8_t cabac_next_lps_tab[128];
extern const uint8_t cabac_next_mps_tab[128];

}  // namespace orbu
