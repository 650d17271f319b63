// Residual coding of areas larger than one 4x4 block: inter partitions, chroma and Intra_16x16 luma.
//
// The lists of block b (see quantiser.h) start 16 * b entries after the given pointers, and its count is counts[b].
#pragma once

#include <array>
#include <cstdint>

namespace orbu {

/// From a 4x4 block's raster position in the macroblock to its luma4x4BlkIdx (H.264 6.4.3), and back.
inline constexpr std::array<uint8_t, 16> blk4x4_index_tab = {0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15};

/// Codes an 8x4 inter partition as blocks 0 and 1.
void partition_encode_pair_h(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int qp,
                             bool field, int16_t* levels, uint8_t* runs, uint8_t* counts, uint8_t* rec, int rec_stride);

/// Codes a 4x8 inter partition as blocks 0 and 2.
void partition_encode_pair_v(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int qp,
                             bool field, int16_t* levels, uint8_t* runs, uint8_t* counts, uint8_t* rec, int rec_stride);

/// Codes an 8x8 inter area as blocks 0 to 3.
void partition_encode_8x8(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int qp, bool field,
                          int16_t* levels, uint8_t* runs, uint8_t* counts, uint8_t* rec, int rec_stride);

/// Leaves an 8x8 area without residual: copies the prediction and clears four counts.
void recon_copy_8x8(const uint8_t* pred, int pred_stride, uint8_t* rec, int rec_stride, uint8_t* counts);

/// Codes one 8x8 chroma component: DC lists of 4 entries, and AC lists for blocks 0 to 3 in raster order.
void chroma_encode(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int chroma_qp, bool inter,
                   bool field, int16_t* dc_levels, uint8_t* dc_runs, uint8_t* dc_count, int16_t* ac_levels,
                   uint8_t* ac_runs, uint8_t* ac_counts, uint8_t* rec, int rec_stride);

/// Codes the luma of an Intra_16x16 macroblock: DC lists of 16 entries, and AC lists by luma4x4BlkIdx.
void luma16x16_encode_dc(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int qp, bool field,
                         int16_t* dc_levels, uint8_t* dc_runs, uint8_t* dc_count, int16_t* ac_levels, uint8_t* ac_runs,
                         uint8_t* ac_counts, uint8_t* rec, int rec_stride);

/// Quantises the DC terms of four consecutive coefficient blocks in raster order, and replaces each by its
/// dequantised value (8.5.11).
void chroma_dc_transform_quant(int16_t* blocks, int chroma_qp, bool inter, int16_t* dc_levels, uint8_t* dc_runs,
                               uint8_t* dc_count);

/// The same for the sixteen blocks, in raster order, of an Intra_16x16 macroblock (8.5.10).
void luma_dc_hadamard_quant(int16_t* blocks, int qp, bool field, int16_t* dc_levels, uint8_t* dc_runs,
                            uint8_t* dc_count);

}  // namespace orbu
