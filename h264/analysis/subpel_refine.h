// Moves full-sample vectors to half and quarter samples: one step over the eight half-sample neighbours, read straight
// from the reference's half-sample planes, then one over the eight quarter-sample neighbours of the winner, each the
// average of two plane blocks. Candidates are scored by SAD plus lambda_sad times the bits of the vector difference;
// a move along one axis is charged for the component it changes only.
#pragma once

#include <cstdint>

#include "h264/analysis/integer_search.h"
#include "h264/core/records/picture.h"

namespace orbu {

struct enc_context;

// How far a refinement goes.
enum me_precision : int { ME_HALF_SAMPLE, ME_QUARTER_SAMPLE };

// Every search that refines a block refines it through this: the Width x Height partition whose first 4x4 block is
// `block`, against reference `ref` of `list`, predicted from its neighbours' entries. The result comes in as the
// full-sample vector with its search cost and goes out refined, with its SAD cost. In the weighted form, a reference
// with explicit weights is compared through them. The slots of pred_buf are overwritten.
template <int Width, int Height>
void me_refine_block(enc_context& enc, int list, int ref, int block, me_precision precision, reference_form form,
                     me_result& result);

// Refines the partitions of a Width x Height shape in order by `refine(block, part)`, and stores each one's motion in
// its 4x4 blocks' entries of the list before the next, so that the next one's predictor sees it. A 16x16 shape stores
// nothing.
template <int Width, int Height, typename Refine>
void me_refine_partitions(mb_context& mb, int list, int ref, me_result* parts, Refine refine) {
    constexpr int kParts = (16 / Width) * (16 / Height);
    for (int n = 0; n < kParts; ++n) {
        const int block = partition_block<Width, Height>(n);
        refine(block, parts[n]);
        if constexpr (kParts > 1) me_store_motion<Width, Height>(mb, list, ref, block, parts[n].mv);
    }
}

// What the sub-sample steps of one block read; the rate-distortion refinement shares them.
struct subpel_block {
    int first;  // 4x4 block
    int x;      // the block's position in the picture, in samples
    int y;
    const uint8_t* src;
    int src_stride;
    const uint8_t* full;  // the co-located block in the reference's reconstruction
    int full_stride;
    const luma_plane_set* planes;
    const plane_weighting* weights;  // null unless the block is compared through explicit weights
    motion_vector predictor;
    int lambda;
    uint8_t* slots;  // pred_buf, in 256-byte slots of stride 16
};

constexpr int SUBPEL_SLOT_SIZE = 256;
constexpr int SUBPEL_SLOT_STRIDE = 16;
constexpr int SUBPEL_NEIGHBOURS = 8;

// The neighbours of a position in the order the steps score them (in quarter samples for the quarter step, twice
// these for the half step): left, right, up, down, then up-left, up-right, down-left, down-right; the centre last.
constexpr motion_vector SUBPEL_OFFSETS[SUBPEL_NEIGHBOURS + 1] = {{-1, 0}, {1, 0},  {0, -1}, {0, 1}, {-1, -1},
                                                                 {1, -1}, {-1, 1}, {1, 1},  {0, 0}};

template <int Width, int Height>
subpel_block subpel_block_at(enc_context& enc, int list, int ref, int block, reference_form form);

// The centre's cost, where it has to be measured again, and the half-sample step from it.
template <int Width, int Height>
void subpel_half_step(const subpel_block& b, me_result& result);

// Forms the eight quarter-sample neighbours of `centre` in slots 0 to 7 and gives each its SAD cost.
template <int Width, int Height>
void subpel_quarter_candidates(const subpel_block& b, motion_vector centre, int costs[SUBPEL_NEIGHBOURS]);

// The prediction at a full- or half-sample vector, read where it lies in its plane.
const uint8_t* subpel_plane_block(const subpel_block& b, motion_vector mv);

// The shapes. Partitions are refined in order and each one's motion goes into its 4x4 blocks' entries of the list
// before the next, so that the next one's predictor sees it; the 16x16 operations store nothing.
void me_refine_hpel_16x16(enc_context& enc, int list, int ref, me_result& mb);
void me_refine_hpel_8x8(enc_context& enc, int list, int ref, me_result quadrants[4]);
void me_refine_hpel_16x8(enc_context& enc, int list, int ref, me_result halves[2]);
void me_refine_hpel_8x16(enc_context& enc, int list, int ref, me_result halves[2]);

void me_refine_qpel_16x16(enc_context& enc, int list, int ref, me_result& mb);
void me_refine_qpel_8x8(enc_context& enc, int list, int ref, me_result quadrants[4]);
void me_refine_qpel_16x8(enc_context& enc, int list, int ref, me_result halves[2]);
void me_refine_qpel_8x16(enc_context& enc, int list, int ref, me_result halves[2]);

}  // namespace orbu
