// The last quarter-sample choice of a vector by rate-distortion cost. After the half-sample step, the nine positions
// around its winner are pre-scored by SAD, and only those within 409/1024 of the spread above the lowest pre-score are
// coded in full by the inter cost of their partition; the cheapest, the centre first on ties, wins.
#pragma once

#include "h264/analysis/integer_search.h"
#include "h264/analysis/rd_costs.h"

namespace orbu {

struct enc_context;

// Refines the Width x Height partition whose first 4x4 block is `block`. The result comes in as the full-sample vector
// with its search cost and goes out with its rate-distortion cost, reference-index bits included. The chosen
// candidate's kept-residual quadrants are OR-ed into `mask`, and the coefficient counts of the blocks from `block` on
// are left as that candidate coded them. pred_buf is overwritten.
template <int Width, int Height>
void me_refine_block_rd(enc_context& enc, int list, int ref, int block, reference_form form, me_result& result,
                        inter_mask& mask);

// The shapes. `mask` is cleared first and collects every partition's kept residual; partitions are stored in their
// blocks' entries of the list as they are done.
void me_refine_rd_16x16(enc_context& enc, int list, int ref, me_result& mb, inter_mask& mask);
void me_refine_rd_8x8(enc_context& enc, int list, int ref, me_result quadrants[4], inter_mask& mask);
void me_refine_rd_16x8(enc_context& enc, int list, int ref, me_result halves[2], inter_mask& mask);
void me_refine_rd_8x16(enc_context& enc, int list, int ref, me_result halves[2], inter_mask& mask);

}  // namespace orbu
