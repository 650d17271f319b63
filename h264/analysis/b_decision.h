// The inter decision of a B macroblock: B_Skip, B_Direct_16x16, a 16x16 prediction from list 0, list 1 or both, and
// at the top speed level the 8x8, 16x8 and 8x16 partitionings with a prediction kind per partition.
#pragma once

#include "h264/analysis/rd_costs.h"
#include "h264/core/records/mb_record.h"
#include "h264/core/records/motion_vector.h"

namespace orbu {

struct enc_context;

template <int Partitions>
struct b_shape {
    partition_motion motion[Partitions];
    int cost;
    inter_mask mask;
};

struct b_decision {
    int cost;  // of the choice, chroma left out
    mb_code mb_type;
    inter_mask mask;
    int direct_cost;
    inter_mask direct_mask;
    int skip_distortion;
    partition_motion motion_16x16;
    int cost_16x16;
    inter_mask mask_16x16;
    b_shape<QUADRANTS> p8x8;
    sub_code sub_types[QUADRANTS];  // SUB_8X8 for an explicit prediction, SUB_DIRECT
    b_shape<2> p16x8;
    b_shape<2> p8x16;
};

void md_decide_b_mb(enc_context& enc, b_decision& decision);

// The four direct quadrants as one prediction: its RD cost with the direct header, its mask, and its luma SSD as the
// skip distortion.
void md_bdirect_cost_16x16(enc_context& enc, b_decision& decision);

// Whether the chroma residual of the direct prediction is negligible.
bool md_bdirect_chroma_skip_test(enc_context& enc);

// The chroma cost of the direct prediction, and its SSD against the source.
void md_bdirect_chroma_cost(enc_context& enc, int& cost, int& ssd);

// The chroma costs of the 16x16 candidates from list 0, list 1 and both; `bi` uses both lists of the two.
struct b_chroma_costs {
    int list0;
    int list1;
    int bi;
};
b_chroma_costs md_bi_chroma_cost_16x16(enc_context& enc, const partition_motion& bi);

}  // namespace orbu
