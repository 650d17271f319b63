// Inter prediction samples (8.4.2). Sizes are those of the luma partition, also for chroma.
#pragma once

#include <cstdint>

#include "h264/core/records/enc_context.h"
#include "h264/kernels/inter_prediction.h"

namespace orbu {

// Every quarter-sample position is one block of a prepared plane, or the average of two.
struct qpel_sources {
    const uint8_t* first;
    const uint8_t* second;  // null at full- and half-sample positions
};

// (x_q, y_q) is the block's position in the picture, in quarter samples.
inline qpel_sources locate_qpel(const luma_plane_set& set, int x_q, int y_q) {
    const auto half_sample = [&](int x_h, int y_h) {
        return set.planes[2 * (x_h & 1) + (y_h & 1)] + set.position(x_h >> 1, y_h >> 1);
    };
    const int left = x_q >> 1;
    const int top = y_q >> 1;
    const int right = (x_q + 1) >> 1;
    const int bottom = (y_q + 1) >> 1;
    if (left == right && top == bottom) return {half_sample(left, top), nullptr};
    // Of the four half samples around a diagonal position, 8.4.2.2.1 averages the horizontal and the vertical one.
    if ((left + top) & 1) return {half_sample(left, top), half_sample(right, bottom)};
    return {half_sample(right, top), half_sample(left, bottom)};
}

// A copy slot and an average slot of one size, which fix the size of the block.
inline void mc_luma_qpel(const luma_plane_set& set, int x_q, int y_q, copy_kernel* copy_block, avg_kernel* average,
                         uint8_t* dst, int stride) {
    const auto [first, second] = locate_qpel(set, x_q, y_q);
    if (second) {
        average(first, set.stride, second, set.stride, dst, stride);
    } else {
        copy_block(first, set.stride, dst, stride);
    }
}

template <int Width, int Height>
void mc_luma_qpel(const luma_plane_set& set, int x_q, int y_q, uint8_t* dst, int stride) {
    mc_luma_qpel(set, x_q, y_q, copy<Width, Height>, avg<Width, Height>, dst, stride);
}

// `mv` is in eighths of a chroma sample, and `plane` points to the block's own position in the reference. The block
// is Width / 2 by Height / 2 (8.4.2.2.2).
template <int Width, int Height>
void mc_chroma_bilinear(motion_vector mv, const uint8_t* plane, int plane_stride, uint8_t* dst, int stride);

struct chroma_source {
    const uint8_t* plane;  // at the block's own position
    motion_vector mv;      // with its chroma offset
    int poc;
};

// Implicit weights for a picture with order count `current_poc`; the plain average when that is 0.
template <int Width, int Height>
void mc_chroma_bi(const chroma_source& first, const chroma_source& second, int plane_stride, int current_poc,
                  uint8_t* dst, int stride);

// The rest predict a partition of the current macroblock, whose first 4x4 block is `block`, weighted as the slice says.
// Vectors must keep the macroblock within mv_margin of the picture, give or take a sample.

template <int Width, int Height>
void apply_luma_weights(const picture& ref, uint8_t* block, int stride) {
    if (!ref.weights.present) return;
    const plane_weighting& luma = ref.weights.planes[PLANE_Y];
    weight<Width, Height>(block, stride, luma.weight, luma.offset, block, stride);
}

template <int Width, int Height>
void mc_luma_single(const mb_context& mb, const picture& ref, int block, motion_vector mv, uint8_t* dst, int stride) {
    const int x_q = 4 * (mb.x + block_x(block)) + mv.x;
    const int y_q = 4 * (mb.y + block_y(block)) + mv.y;
    mc_luma_qpel<Width, Height>(ref.luma_planes, x_q, y_q, dst, stride);
    apply_luma_weights<Width, Height>(ref, dst, stride);
}

// The POC that selects implicit weights for two-list predictions of the current picture, or 0 for the average.
int bipred_poc(const enc_context& enc);

// Two predictions of one block combined: averaged, or weighted by the distances when `current_poc` is not 0.
template <int Width, int Height>
void mc_combine(const uint8_t* a, int a_poc, const uint8_t* b, int b_poc, int current_poc, uint8_t* dst, int stride) {
    if (current_poc != 0) {
        biweight_implicit<Width, Height>(a, Width, a_poc, b, Width, b_poc, current_poc, dst, stride);
    } else {
        avg<Width, Height>(a, Width, b, Width, dst, stride);
    }
}

// From one list or both; a single list carries its explicit weights, two lists never do.
template <int Width, int Height>
void mc_luma(const enc_context& enc, int block, const partition_motion& motion, uint8_t* dst, int stride);
template <int Width, int Height>
void mc_chroma(const enc_context& enc, int block, const partition_motion& motion, uint8_t* cb, uint8_t* cr, int stride);

// The whole macroblock's chroma from the motion stored in its blocks, as two 8x8 blocks of stride 8.
void mc_chroma_mb(const enc_context& enc, uint8_t* cb, uint8_t* cr);

// Each size's own name, for callers that want one; the encoder itself calls the templates.
inline constexpr auto mc_luma_qpel_16x16 = mc_luma_qpel<16, 16>;
inline constexpr auto mc_luma_qpel_16x8 = mc_luma_qpel<16, 8>;
inline constexpr auto mc_luma_qpel_8x16 = mc_luma_qpel<8, 16>;
inline constexpr auto mc_luma_qpel_8x8 = mc_luma_qpel<8, 8>;
inline constexpr auto mc_luma_qpel_8x4 = mc_luma_qpel<8, 4>;
inline constexpr auto mc_luma_qpel_4x8 = mc_luma_qpel<4, 8>;
inline constexpr auto mc_luma_qpel_4x4 = mc_luma_qpel<4, 4>;

inline constexpr auto mc_chroma_bilinear_16x16 = mc_chroma_bilinear<16, 16>;
inline constexpr auto mc_chroma_bilinear_16x8 = mc_chroma_bilinear<16, 8>;
inline constexpr auto mc_chroma_bilinear_8x16 = mc_chroma_bilinear<8, 16>;
inline constexpr auto mc_chroma_bilinear_8x8 = mc_chroma_bilinear<8, 8>;
inline constexpr auto mc_chroma_bilinear_8x4 = mc_chroma_bilinear<8, 4>;
inline constexpr auto mc_chroma_bilinear_4x8 = mc_chroma_bilinear<4, 8>;
inline constexpr auto mc_chroma_bilinear_4x4 = mc_chroma_bilinear<4, 4>;

inline constexpr auto mc_chroma_bi_16x16 = mc_chroma_bi<16, 16>;
inline constexpr auto mc_chroma_bi_16x8 = mc_chroma_bi<16, 8>;
inline constexpr auto mc_chroma_bi_8x16 = mc_chroma_bi<8, 16>;
inline constexpr auto mc_chroma_bi_8x8 = mc_chroma_bi<8, 8>;
inline constexpr auto mc_chroma_bi_8x4 = mc_chroma_bi<8, 4>;
inline constexpr auto mc_chroma_bi_4x8 = mc_chroma_bi<4, 8>;
inline constexpr auto mc_chroma_bi_4x4 = mc_chroma_bi<4, 4>;

}  // namespace orbu
