// The cheap 16x16 full-sample search that every macroblock of a P or B picture gets before the picture's slices are
// coded. Its vectors seed the mode decision's searches, serve as candidates for the macroblocks after it and for
// later pictures, and its costs steer rate control and the choice between intra and inter.
#pragma once

#include "h264/core/records/motion_vector.h"

namespace orbu {

struct enc_context;

constexpr int ME_MAX_CANDIDATES = 10;  // four from this picture and six from an earlier one

struct me_candidates {
    motion_vector predictor;
    motion_vector list[ME_MAX_CANDIDATES];
    int count;
};

// From the current picture's earlier macroblocks and, when the first list-0 reference is an inter picture, from the
// co-located macroblock and its neighbours in that reference or in the newest held B picture.
me_candidates me_collect_candidates(const enc_context& enc);

// Needs the macroblock set up by mb_setup_neighbours and a list-0 reference. Writes the macroblock's analysis_mv,
// analysis_ref and analysis_cost in the current picture.
void me_preanalyse_mb(enc_context& enc);

}  // namespace orbu
