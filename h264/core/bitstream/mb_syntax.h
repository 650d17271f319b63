// What both entropy coders derive alike from a macroblock record: the numbers of mb_type and sub_mb_type in the
// current slice (Tables 7-11, 7-13, 7-14, 7-17 and 7-18 of ITU-T H.264), how partitions use the lists, and the
// motion-vector differences.
#pragma once

#include "h264/core/records/enc_context.h"

namespace orbu {

// Which lists a partition predicts from: bit 0 list 0, bit 1 list 1.
enum list_use : int { USES_L0 = 1, USES_L1 = 2, USES_BOTH = 3 };

inline int list_use_of(const mv_entry& block) {
    return (block.motion[LIST_0].ref >= 0 ? USES_L0 : 0) | (block.motion[LIST_1].ref >= 0 ? USES_L1 : 0);
}

inline motion_vector mvd_of(const mv_entry& block, int list) {
    return motion_vector(block.motion[list].mv) - motion_vector(block.motion[list].predictor);
}

// The first block of each partition of a 16x8 or 8x16 macroblock.
constexpr int second_partition(mb_code type) { return type == MB_16X8 ? 8 : 4; }

// Whether a quadrant is predicted in direct mode (only B slices have such quadrants).
inline bool quadrant_is_direct(const mb_record& rec, int quadrant, slice_kind slice) {
    return slice == SLICE_B && (rec.sub_types[quadrant] == SUB_DIRECT || rec.sub_types[quadrant] == SUB_NO_RESIDUAL);
}

// How many sub-partitions a quadrant of this sub-type has, and the offset of each first block from the quadrant's.
struct sub_partitions {
    int count;
    int offsets[4];
};
inline sub_partitions sub_partitions_of(sub_code sub_type) {
    switch (sub_type) {
        case SUB_8X4: return {2, {0, 2}};
        case SUB_4X8: return {2, {0, 1}};
        case SUB_4X4: return {4, {0, 1, 2, 3}};
        default: return {1, {0}};
    }
}

// The mb_type of the current macroblock in its slice; -1 for a skipped one. CAVLC writes P_8x8ref0 when allowed.
// Whether a P 8x8 macroblock whose references are all 0 is written as P_8x8ref0, which only CAVLC's mb_type uses.
enum class p8x8_ref0 { unused, where_possible };
int mb_type_code(const enc_context& enc, p8x8_ref0 ref0);

// sub_mb_type of a quadrant of an 8x8 macroblock.
int sub_mb_type_code(const mb_record& rec, int quadrant, slice_kind slice);

// The Intra 16x16 part of mb_type: 1 + mode + 4 x chroma + 12 when the luma has AC coefficients, in I slices.
inline int intra16x16_type_offset(const mb_record& rec) {
    return rec.intra16x16_mode + 4 * (rec.cbp >> 4) + ((rec.cbp & CBP_LUMA) ? 12 : 0);
}

// Whether every list-0 reference of an 8x8 P macroblock is the first, which P_8x8ref0 implies.
inline bool all_refs_zero(const mb_record& rec) {
    for (int q = 0; q < QUADRANTS; ++q) {
        if (rec.blocks[first_block_of(q)].motion[LIST_0].ref != 0) return false;
    }
    return true;
}

// Whether a block's residual was sent: its 8x8 bit, or for chroma blocks the AC part of coded_block_pattern.
inline bool block_is_coded(const mb_record& rec, const mv_entry& block) {
    if (rec.is(MB_FLAG_SKIPPED)) return false;
    const int index = static_cast<int>(&block - rec.blocks);
    if (index >= LUMA_BLOCKS) return (rec.cbp >> 4) == 2;
    return (rec.cbp >> quadrant_of(index)) & 1;
}

// The coefficient count of a neighbour block, -1 when there is none. A block whose residual was not sent has none.
inline int neighbour_count(const mb_record* rec, const mv_entry* block) {
    if (!block || !rec) return -1;
    return block_is_coded(*rec, *block) ? block->coeff_count : 0;
}

// The record that holds a chroma block's neighbour to the left or above.
inline const mb_record* chroma_record_left(const mb_context& mb, int block) {
    return ((block - LUMA_BLOCKS) & 1) ? mb.record : mb.neighbours.left;
}
inline const mb_record* chroma_record_above(const mb_context& mb, int block) {
    return ((block - LUMA_BLOCKS) & 2) ? mb.record : mb.neighbours.top;
}

// nC of a 4x4 block (9.2.1): the rounded mean of the available neighbours' counts.
inline int block_nc(const mb_context& mb, int block) {
    const mb_block_desc& desc = mb.blocks[block];
    const bool chroma = block >= LUMA_BLOCKS;
    const int a = neighbour_count(chroma ? chroma_record_left(mb, block) : mb.record_left_of(block), desc.left);
    const int b = neighbour_count(chroma ? chroma_record_above(mb, block) : mb.record_above(block), desc.top);
    if (a >= 0 && b >= 0) return (a + b + 1) >> 1;
    if (a >= 0) return a;
    return b >= 0 ? b : 0;
}

}  // namespace orbu
