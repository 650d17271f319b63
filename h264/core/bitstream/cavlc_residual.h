// CAVLC residual blocks (7.3.5.3.2 and 9.2 of ITU-T H.264) from the level and run lists that the quantiser leaves.
//
// Level codes run from the highest scan position down; runs[0] is the number of zeros above the first of them, and
// runs[i] the zeros between level i - 1 and level i.
#pragma once

#include <cstdint>

#include "h264/core/bitstream/bs_writer.h"

namespace orbu {

// What cavlc_write_residual returns for a level that the level syntax cannot carry. The block is written with that
// level reduced, so the stream stays parseable, but its values are wrong: the macroblock has to be coded otherwise.
constexpr int CAVLC_LEVEL_TOO_LARGE = -1;

// Writes one residual_block. maxNumCoeff is 16, 15 or 4 (chroma DC, with nC -1). Returns the number of coefficients,
// or CAVLC_LEVEL_TOO_LARGE.
int cavlc_write_residual(bs_writer& w, int nc, const int16_t* levels, const uint8_t* runs, int total, int max_coeff);

// The bits that cavlc_write_residual writes for the same block.
int cavlc_block_bits(int nc, const int16_t* levels, const uint8_t* runs, int total, int max_coeff);

// The inverse of the lists: fills max_coeff coefficients in scan order.
void cavlc_levels_to_coeffs(const int16_t* levels, const uint8_t* runs, int total, int max_coeff, int* coeffs);

}  // namespace orbu
