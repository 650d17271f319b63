// Slots that filter block edges in place (H.264 8.7.2.3 and 8.7.2.4). Nothing changes when alpha or beta is 0.
//
// A tC0 list has 16 entries for one direction: four segments of the macroblock edge, then four for each inner luma
// edge at 4, 8 and 12. Chroma uses entries 0..3 for its macroblock edge and 8..11 for its inner edge.
#pragma once

#include <cstdint>

namespace orbu {

/// The tC0 of a segment with boundary strength 0.
inline constexpr int16_t TC0_UNFILTERED = -1;
/// As the first entry of a list (or any larger value), selects the strong filter for the whole macroblock edge.
inline constexpr int16_t TC0_STRONG = 99;

/// `block` is the macroblock's top-left sample in the plane; _v_ slots filter vertical edges, _h_ slots horizontal
/// ones.
using deblock_kernel = void(uint8_t* block, int stride, int alpha, int beta, const int16_t* tc0);
inline deblock_kernel* deblock_luma_v_mb_edge = nullptr;
inline deblock_kernel* deblock_luma_v_inner = nullptr;
inline deblock_kernel* deblock_luma_h_mb_edge = nullptr;
inline deblock_kernel* deblock_luma_h_inner = nullptr;
inline deblock_kernel* deblock_chroma_v_mb_edge = nullptr;
inline deblock_kernel* deblock_chroma_v_inner = nullptr;
inline deblock_kernel* deblock_chroma_h_mb_edge = nullptr;
inline deblock_kernel* deblock_chroma_h_inner = nullptr;

/// The same for either direction, given the steps from sample to sample across and along the edge: a vertical edge
/// has steps 1 and the stride, a horizontal one the stride and 1.
using deblock_stepped_kernel = void(uint8_t* block, int across, int along, int alpha, int beta, const int16_t* tc0);
inline deblock_stepped_kernel* deblock_luma_mb_edge = nullptr;
inline deblock_stepped_kernel* deblock_luma_inner = nullptr;
inline deblock_stepped_kernel* deblock_chroma_mb_edge = nullptr;
inline deblock_stepped_kernel* deblock_chroma_inner = nullptr;

/// One edge of 16 luma or 8 chroma lines, from its first sample q0. The normal filter reads four tC0 entries.
using deblock_edge_normal_kernel = void(uint8_t* edge, int across, int along, int alpha, int beta, const int16_t* tc0,
                                        bool chroma);
using deblock_edge_strong_kernel = void(uint8_t* edge, int across, int along, int alpha, int beta, bool chroma);
inline deblock_edge_normal_kernel* deblock_edge_normal = nullptr;
inline deblock_edge_strong_kernel* deblock_edge_strong = nullptr;

// The members, for the dispatch list and its tests.
void deblock_luma_v_mb_edge_c(uint8_t* block, int stride, int alpha, int beta, const int16_t* tc0);
void deblock_luma_v_inner_c(uint8_t* block, int stride, int alpha, int beta, const int16_t* tc0);
void deblock_luma_h_mb_edge_c(uint8_t* block, int stride, int alpha, int beta, const int16_t* tc0);
void deblock_luma_h_inner_c(uint8_t* block, int stride, int alpha, int beta, const int16_t* tc0);
void deblock_luma_v_mb_edge_sse2(uint8_t* block, int stride, int alpha, int beta, const int16_t* tc0);
void deblock_luma_v_inner_sse2(uint8_t* block, int stride, int alpha, int beta, const int16_t* tc0);
void deblock_luma_h_mb_edge_sse2(uint8_t* block, int stride, int alpha, int beta, const int16_t* tc0);
void deblock_luma_h_inner_sse2(uint8_t* block, int stride, int alpha, int beta, const int16_t* tc0);
void deblock_chroma_v_mb_edge_c(uint8_t* block, int stride, int alpha, int beta, const int16_t* tc0);
void deblock_chroma_v_inner_c(uint8_t* block, int stride, int alpha, int beta, const int16_t* tc0);
void deblock_chroma_h_mb_edge_c(uint8_t* block, int stride, int alpha, int beta, const int16_t* tc0);
void deblock_chroma_h_inner_c(uint8_t* block, int stride, int alpha, int beta, const int16_t* tc0);
void deblock_chroma_h_inner_mmxext(uint8_t* block, int stride, int alpha, int beta, const int16_t* tc0);
void deblock_luma_mb_edge_c(uint8_t* block, int across, int along, int alpha, int beta, const int16_t* tc0);
void deblock_luma_inner_c(uint8_t* block, int across, int along, int alpha, int beta, const int16_t* tc0);
void deblock_chroma_mb_edge_c(uint8_t* block, int across, int along, int alpha, int beta, const int16_t* tc0);
void deblock_chroma_inner_c(uint8_t* block, int across, int along, int alpha, int beta, const int16_t* tc0);
void deblock_edge_normal_c(uint8_t* edge, int across, int along, int alpha, int beta, const int16_t* tc0, bool chroma);
void deblock_edge_strong_c(uint8_t* edge, int across, int along, int alpha, int beta, bool chroma);

}  // namespace orbu
