// Slots for Intra_16x16 prediction (H.264 8.3.3) and its costs. `rec` is the macroblock's top-left sample in the
// reconstruction; a mode reads only the neighbours that it needs.
#pragma once

#include <cstdint>

namespace orbu {

/// Writes the prediction as 256 bytes in rows of 16.
using pred16x16_kernel = void(const uint8_t* rec, int rec_stride, uint8_t* pred);
inline pred16x16_kernel* pred16x16_v = nullptr;
inline pred16x16_kernel* pred16x16_h = nullptr;
inline pred16x16_kernel* pred16x16_dc = nullptr;
inline pred16x16_kernel* pred16x16_dc_left = nullptr;
inline pred16x16_kernel* pred16x16_dc_top = nullptr;
inline pred16x16_kernel* pred16x16_dc_128 = nullptr;
inline pred16x16_kernel* pred16x16_plane = nullptr;

/// The SAD between the source and the mode's prediction. `src` and `src_stride` must be multiples of 16, as the
/// 16x16 SAD needs.
using intra16x16_cost_kernel = int(const uint8_t* src, int src_stride, const uint8_t* rec, int rec_stride);
inline intra16x16_cost_kernel* intra16x16_cost_v = nullptr;
inline intra16x16_cost_kernel* intra16x16_cost_h = nullptr;
inline intra16x16_cost_kernel* intra16x16_cost_dc = nullptr;
inline intra16x16_cost_kernel* intra16x16_cost_dc_left = nullptr;
inline intra16x16_cost_kernel* intra16x16_cost_dc_top = nullptr;
inline intra16x16_cost_kernel* intra16x16_cost_dc_128 = nullptr;
inline intra16x16_cost_kernel* intra16x16_cost_plane = nullptr;

// The members, for the dispatch list and its tests.
void pred16x16_v_c(const uint8_t* rec, int rec_stride, uint8_t* pred);
void pred16x16_h_c(const uint8_t* rec, int rec_stride, uint8_t* pred);
void pred16x16_dc_c(const uint8_t* rec, int rec_stride, uint8_t* pred);
void pred16x16_dc_left_c(const uint8_t* rec, int rec_stride, uint8_t* pred);
void pred16x16_dc_top_c(const uint8_t* rec, int rec_stride, uint8_t* pred);
void pred16x16_dc_128_c(const uint8_t* rec, int rec_stride, uint8_t* pred);
void pred16x16_plane_c(const uint8_t* rec, int rec_stride, uint8_t* pred);
void pred16x16_v_mmx(const uint8_t* rec, int rec_stride, uint8_t* pred);

int intra16x16_cost_v_c(const uint8_t* src, int src_stride, const uint8_t* rec, int rec_stride);
int intra16x16_cost_h_c(const uint8_t* src, int src_stride, const uint8_t* rec, int rec_stride);
int intra16x16_cost_dc_c(const uint8_t* src, int src_stride, const uint8_t* rec, int rec_stride);
int intra16x16_cost_dc_left_c(const uint8_t* src, int src_stride, const uint8_t* rec, int rec_stride);
int intra16x16_cost_dc_top_c(const uint8_t* src, int src_stride, const uint8_t* rec, int rec_stride);
int intra16x16_cost_dc_128_c(const uint8_t* src, int src_stride, const uint8_t* rec, int rec_stride);
int intra16x16_cost_plane_c(const uint8_t* src, int src_stride, const uint8_t* rec, int rec_stride);
int intra16x16_cost_v_mmxext(const uint8_t* src, int src_stride, const uint8_t* rec, int rec_stride);
int intra16x16_cost_h_mmxext(const uint8_t* src, int src_stride, const uint8_t* rec, int rec_stride);
int intra16x16_cost_dc_mmxext(const uint8_t* src, int src_stride, const uint8_t* rec, int rec_stride);

}  // namespace orbu
