// The vectors that a decoder predicts or infers for the current macroblock (8.4.1). `block` is a partition's first
// 4x4 block.
#pragma once

#include "h264/core/macroblock/mb_context.h"
#include "h264/core/records/motion_vector.h"

namespace orbu {

struct enc_context;

// 8.4.1.3. `width` is 16, 8 or 4.
motion_vector mvp_median(const mb_context& mb, int width, int list, int block, int ref);
motion_vector mvp_16x8(const mb_context& mb, int list, int ref, int block);
motion_vector mvp_8x16(const mb_context& mb, int list, int ref, int block);

inline motion_vector mvp_median_w8(const mb_context& mb, int list, int ref, int block) {
    return mvp_median(mb, 8, list, block, ref);
}

// Whichever of those a partition of this size takes.
template <int Width, int Height>
motion_vector mvp_partition(const mb_context& mb, int list, int ref, int block) {
    if constexpr (Width == 16 && Height == 8) return mvp_16x8(mb, list, ref, block);
    if constexpr (Width == 8 && Height == 16) return mvp_8x16(mb, list, ref, block);
    return mvp_median(mb, Width, list, block, ref);
}

// 8.4.1.1: the vector of P_Skip, and whether a 16x16 partition has that macroblock's motion.
motion_vector mvp_pskip(const mb_context& mb);
bool mvp_is_pskip(const mb_context& mb, int ref, int list, motion_vector mv);

struct direct_spatial_refs {
    int ref[LIST_COUNT];
    bool direct_zero;  // no neighbour has any motion
};
direct_spatial_refs mvp_direct_spatial_refs(const mb_context& mb);

// 8.4.1.2: the direct motion of the quadrant that holds `block`.
partition_motion mvp_direct(const enc_context& enc, int block);
// The same for the four quadrants at once, in their order.
void mvp_direct_quadrants(const enc_context& enc, partition_motion (&motion)[QUADRANTS]);

// Keeps the macroblock within mv_margin of the picture, which changes no predicted sample. A decoder predicts later
// vectors from the unclipped one, so clip only for fetching samples.
motion_vector mv_clip(const enc_context& enc, motion_vector mv);

// Table 8-10: what is added to the vertical component for chroma.
int mv_field_chroma_offset(const enc_context& enc, int list, int ref);

}  // namespace orbu
