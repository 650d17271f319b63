// How the current macroblock is coded: intra (Intra 16x16, Intra 4x4 or I_PCM) or inter. The decision only chooses:
// it leaves the types and modes in the macroblock record, and the motion in the first 4x4 block of each partition,
// for the encoder of the chosen type.
#pragma once

#include "h264/analysis/rd_costs.h"
#include "h264/core/records/mb_record.h"
#include "h264/core/records/motion_vector.h"

namespace orbu {

struct enc_context;

// The intra candidate; costs in the domain of the speed level.
struct intra_decision {
    int cost_16x16;
    int mode_16x16;
    int cost_4x4;
    int modes_4x4[LUMA_BLOCKS];
    int chroma_cost;
    int chroma_mode;
    int cost;  // of the type chosen
    mb_code mb_type;
};

// What a P or B decision leaves for the comparison with intra.
struct inter_decision {
    int cost;
    mb_code mb_type;
    inter_mask mask;                     // quadrants that keep their residual
    sub_code sub_types[QUADRANTS];       // of a B 8x8 macroblock
    partition_motion motion[QUADRANTS];  // by partition, in partition order
};

// A candidate shape for the final choice of a P or B decision.
struct md_shape_offer {
    int cost;
    mb_code mb_type;
    inter_mask mask;
};

// Each offer in turn replaces the choice when strictly cheaper, so earlier ones win ties.
template <int Count>
void md_take_cheaper(const md_shape_offer (&offers)[Count], int& cost, mb_code& mb_type, inter_mask& mask) {
    for (const md_shape_offer& offer : offers) {
        if (offer.cost < cost) {
            cost = offer.cost;
            mb_type = offer.mb_type;
            mask = offer.mask;
        }
    }
}

// Which analyses the rate-control figures of the macroblock leave worth running.
struct analysis_gate {
    bool inter;
    bool intra;
    int activity;     // of the source's 4x4 blocks
    int preanalysis;  // the pre-analysis cost of the macroblock
};

analysis_gate md_analysis_gate(const enc_context& enc);

void md_decide_mb(enc_context& enc);

// The P or B decision of an inter picture's macroblock, as md_choose takes it.
inter_decision md_decide_inter(enc_context& enc);
void md_decide_intra(enc_context& enc, intra_decision& decision);

// Compares intra with the inter decision, when there is one, and writes the winner into the records.
void md_choose(enc_context& enc, const analysis_gate& gate, const inter_decision* inter);

}  // namespace orbu
