// The full-sample searches of a reference for the whole macroblock and for each of its partitions, and the complete
// searches of one B partition that go on to sample fractions. Candidates come from the vector predictor, the caller's
// seed and the larger partitions' results; costs come back charged at lambda_sad (or as rate-distortion costs where
// the complete searches decide by them).
#pragma once

#include "h264/analysis/integer_search.h"
#include "h264/analysis/rd_costs.h"

namespace orbu {

struct enc_context;

// A partition's result with the quadrants whose residual the caller is to code.
struct me_part_result {
    motion_vector mv;
    int cost;
    inter_mask mask;
};

// From (0, 0), then the seed, then the predictor. For list 0 and reference 0 the vector also becomes the macroblock's
// analysis_mv. A weighted first list-0 reference is searched in its weighted plane.
me_result me_integer_16x16(enc_context& enc, int list, int ref, motion_vector seed);

// The list-1 search of a B macroblock. `seed` is the negated list-0 vector, scaled here to the list-1 distance.
me_result me_integer_16x16_l1(enc_context& enc, int list, int ref, motion_vector seed);

// Quadrants in order, each seeded with the 16x16 vector and trying the quadrants before it. Every quadrant's motion
// goes into its 4x4 blocks' entries of the list before the next is searched.
void me_integer_8x8(enc_context& enc, int list, int ref, motion_vector seed, me_result quadrants[QUADRANTS]);

// Both halves, each also trying the two quadrant vectors it covers; their motion goes into the blocks' entries.
void me_integer_16x8(enc_context& enc, int list, int ref, motion_vector seed, const me_result quadrants[QUADRANTS],
                     me_result halves[2]);
void me_integer_8x16(enc_context& enc, int list, int ref, motion_vector seed, const me_result quadrants[QUADRANTS],
                     me_result halves[2]);

// One B partition, from its first 4x4 block: the full-sample search, then by the analysis flags the half-sample and
// quarter-sample steps, or from speed level 5 the rate-distortion step, which also reports the kept residual and
// leaves the coefficient counts of its choice. No motion entry is written.
me_part_result me_search_part_8x8(enc_context& enc, int list, int block, int ref, motion_vector seed);
me_part_result me_search_part_16x8(enc_context& enc, int list, int block, int ref, motion_vector seed,
                                   const motion_vector quadrants[QUADRANTS]);
me_part_result me_search_part_8x16(enc_context& enc, int list, int block, int ref, motion_vector seed,
                                   const motion_vector quadrants[QUADRANTS]);

}  // namespace orbu
