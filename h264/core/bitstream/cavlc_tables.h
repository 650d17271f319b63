// The code tables of CAVLC (9.2 of ITU-T H.264) and the coded_block_pattern mapping (Table 9-4), as the writers and the
// bit estimators read them.
#pragma once

#include <cstdint>

namespace orbu {

struct vlc_code {
    uint32_t value;
    uint32_t length;  // 0 where the table has no code
};

// The columns of Table 9-5.
enum coeff_token_column : int { NC_0_TO_1, NC_2_TO_3, NC_4_TO_7, NC_8_AND_UP, NC_CHROMA_DC, COEFF_TOKEN_COLUMNS };

// nC is -1 for chroma DC.
constexpr coeff_token_column coeff_token_column_of(int nc) {
    return nc < 0 ? NC_CHROMA_DC : nc < 2 ? NC_0_TO_1 : nc < 4 ? NC_2_TO_3 : nc < 8 ? NC_4_TO_7 : NC_8_AND_UP;
}

// [column][TotalCoeff][TrailingOnes].
extern const vlc_code coeff_token_tab[COEFF_TOKEN_COLUMNS][17][4];

// [total_zeros][TotalCoeff] (Tables 9-7, 9-8 and 9-9).
extern const vlc_code total_zeros_tab[16][16];
extern const vlc_code total_zeros_chroma_dc_tab[4][4];

// [run_before][zerosLeft], zerosLeft above 6 in column 7 (Table 9-10).
extern const vlc_code run_before_tab[15][8];
constexpr int run_before_column(int zeros_left) { return zeros_left < 7 ? zeros_left : 7; }

// codeNum of a coded_block_pattern, for Intra 4x4 macroblocks and for inter macroblocks.
extern const uint8_t cbp_code_intra_tab[48];
extern const uint8_t cbp_code_inter_tab[48];

}  // namespace orbu
