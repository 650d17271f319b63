// Moves full-sample vectors to half and quarter samples: one step over the eight half-sample neighbours, read straight
// from the reference's half-sample planes, then one over the eight quarter-sample neighbours of the winner, each the
// average of two plane blocks. Candidates are scored by SAD plus lambda_sad times the bits of the vector difference;
// a move along one axis is charged for the component it changes only.
#pragma once

#include "h264/analysis/integer_search.h"

namespace orbu {

struct enc_context;

// How far a refinement goes.
enum me_precision : int { ME_HALF_SAMPLE, ME_QUARTER_SAMPLE };

// Every search that refines a block refines it through this: the Width x Height partition whose first 4x4 block is
// `block`, against reference `ref` of `list`, predicted from its neighbours' entries. The result comes in as the
// full-sample vector with its search cost and goes out refined, with its SAD cost. With `weighted`, a reference with
// explicit weights is compared through them. The slots of pred_buf are overwritten.
template <int Width, int Height>
void me_refine_block(enc_context& enc, int list, int ref, int block, me_precision precision, bool weighted,
                     me_result& result);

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
