// The reference picture lists of the current picture, in the default order of 8.2.4, and their explicit weights.
#pragma once

#include "h264/core/records/motion_vector.h"
#include "h264/core/records/picture.h"

namespace orbu {

struct enc_context;

constexpr int MAX_LIST_LENGTH = 32;

// The lists of the current picture, and how much of each is used.
struct reference_lists {
    picture* ref_list0[MAX_LIST_LENGTH];
    picture* ref_list1[MAX_LIST_LENGTH];
    int search_refs_l0;  // how many of them motion search uses
    int search_refs_l1;
    int num_ref_idx_l0_active;  // how many the slice header announces
    int num_ref_idx_l1_active;

    picture* const* ref_list(int list) const { return list == LIST_0 ? ref_list0 : ref_list1; }
    int search_refs(int list) const { return list == LIST_0 ? search_refs_l0 : search_refs_l1; }
    int num_ref_idx_active(int list) const { return list == LIST_0 ? num_ref_idx_l0_active : num_ref_idx_l1_active; }
};

// For the slices of a P or B picture.
void reflist_build(enc_context& enc);

// For the pre-analysis, which looks only at the newest reference.
void analysis_refs_prepare(enc_context& enc);

// Weights the first reference of a P picture that is part of a fade, and no other.
void wp_weights_compute(enc_context& enc);

}  // namespace orbu
