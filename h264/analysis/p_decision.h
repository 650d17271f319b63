// The inter decision of a P macroblock: skip, 16x16, 16x8, 8x16 or 8x8, the list-0 reference that the partitions of
// each shape share, and their vectors, by SAD costs below speed level 4 and by rate-distortion costs from 4 up.
#pragma once

#include "h264/analysis/rd_costs.h"
#include "h264/core/records/mb_record.h"
#include "h264/core/records/motion_vector.h"

namespace orbu {

struct enc_context;

// One shape's result: the reference that its partitions share, its total cost, and per partition the vector and the
// cost.
template <int Partitions>
struct p_shape {
    int ref;
    int cost;
    int costs[Partitions];
    motion_vector mvs[Partitions];
    inter_mask mask;
};

struct p_decision {
    int ref;
    int skip_distortion;         // luma SSD of the P_Skip prediction; MAX_COST where skip is ruled out
    int skip_chroma_distortion;  // its chroma SSD where chroma takes part, else 0
    p_shape<1> p16x16;
    int chroma_cost_16x16;
    p_shape<QUADRANTS> p8x8;
    p_shape<2> p16x8;
    p_shape<2> p8x16;
    int cost;  // of the choice
    mb_code mb_type;
    inter_mask mask;
};

// Whether chroma weighs in: with isCartoon, or when the first reference is weighted.
bool md_p_chroma_switch(const enc_context& enc);

void md_decide_p_mb(enc_context& enc, p_decision& decision);

// Searches every shape in the reference of decision.ref. May end early with skip.
void md_search_p_partitions(enc_context& enc, p_decision& decision, bool chroma_switch);

// The chroma SSD of the P_Skip prediction from the first reference.
int md_pskip_chroma_ssd(enc_context& enc);

// The chroma cost of the 16x16 candidate's prediction.
int md_chroma_cost_16x16(enc_context& enc, const p_decision& decision);

}  // namespace orbu
