// The reference picture lists of the current picture, in the default order of 8.2.4, and their explicit weights.
#pragma once

#include "h264/core/motion_vector.h"
#include "h264/core/picture.h"

namespace orbu {

struct enc_context;

constexpr int MAX_LIST_LENGTH = 32;

struct reference_list {
    picture* pictures[MAX_LIST_LENGTH];
    int search_refs;         // how many of them motion search uses
    int num_ref_idx_active;  // how many the slice header announces
};

// For the slices of a P or B picture.
void reflist_build(enc_context& enc);

// For the pre-analysis, which looks only at the newest reference.
void analysis_refs_prepare(enc_context& enc);

// Weights the first reference of a P picture that is part of a fade, and no other.
void wp_weights_compute(enc_context& enc);

}  // namespace orbu
