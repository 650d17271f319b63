// The 4x4 quantiser: its scans, its tables, and the lists that it leaves for the entropy coders.
//
// A coefficient block is 16 values stored column by column: horizontal frequency u and vertical frequency v lie at
// 4u + v. Its non-zero levels are listed from the highest scan position down. The level list holds their level codes;
// the run list holds, for each, the zeros passed since the entry before it (for the first, since position 15).
#pragma once

#include <array>
#include <cstdint>

namespace orbu {

/// The entries of a coefficient block, and the room that a level list or a run list needs.
inline constexpr int BLOCK_COEFS = 16;

/// +1, -1, +2, -2 ... have the codes 0, 1, 2, 3 ...
constexpr int16_t make_level_code(int magnitude, bool negative) {
    return static_cast<int16_t>(2 * (magnitude - 1) + negative);
}
constexpr int level_code_magnitude(int code) { return (code >> 1) + 1; }
constexpr bool level_code_is_negative(int code) { return (code & 1) != 0; }

/// Entry k is the index of the k-th coefficient in scan order (H.264 8.5.6).
using scan4x4_table = std::array<uint8_t, BLOCK_COEFS>;

// For coefficient blocks.
inline constexpr scan4x4_table scan4x4_zigzag_cm_tab = {0, 4, 1, 2, 5, 8, 12, 9, 6, 3, 7, 10, 13, 14, 11, 15};
inline constexpr scan4x4_table scan4x4_field_cm_tab = {0, 1, 4, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
// For matrices stored row by row, as the Intra_16x16 DC matrix is.
inline constexpr scan4x4_table scan4x4_zigzag_tab = {0, 1, 4, 8, 5, 2, 3, 6, 9, 12, 13, 10, 7, 11, 14, 15};
inline constexpr scan4x4_table scan4x4_field_tab = {0, 4, 1, 8, 12, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};

inline constexpr int QUANT_ROWS = 52;

/// Indexed [qp][coefficient index].
template <int Rows = QUANT_ROWS, class Entry = int32_t>
using quant_table = std::array<std::array<Entry, BLOCK_COEFS>, Rows>;

// level = (|coefficient| * mf + round) >> qbits, which is 0 exactly when |coefficient| < threshold.
extern const std::array<int32_t, QUANT_ROWS> quant_qbits_tab;
extern const quant_table<> quant_mf_tab;
extern const quant_table<> quant_threshold_intra_tab;
extern const quant_table<> quant_threshold_inter_tab;
// The DC paths shift by one or two bits more, and so round with row qp + 6 (chroma) or qp + 12 (luma).
extern const quant_table<QUANT_ROWS + 12> quant_round_intra_tab;
extern const quant_table<QUANT_ROWS + 6> quant_round_inter_tab;

/// The flat scaling values of 8.5.9, with and without the shift by qp / 6.
extern const quant_table<> dequant_tab;
extern const quant_table<> dequant_base_tab;

/// Lists a block's levels, replaces its coefficients by their dequantised values and returns the lists' length.
int quantise_block(int16_t* coefs, int qp, bool inter, bool field, int16_t* levels, uint8_t* runs);

/// The same for scan positions 15 down to 1; the DC coefficient, already dequantised, stays as it is.
int quantise_block_ac(int16_t* coefs, int qp, bool inter, bool field, int16_t* levels, uint8_t* runs);

/// True when `quantise_block`, or `quantise_block_ac`, would find a level.
bool block_has_levels(const int16_t* coefs, int qp, bool inter);
bool block_has_ac_levels(const int16_t* coefs, int qp, bool inter);

}  // namespace orbu
