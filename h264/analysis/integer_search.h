// Full-sample motion search: the cost of a position (SAD plus lambda times the bits of the vector difference), the two
// rules by which a candidate vector may become the starting point, and the four patterns that walk from there to a
// local minimum. Nothing here keeps state, allocates or fails.
#pragma once

#include <cstdint>

#include "h264/analysis/rd_costs.h"
#include "h264/analysis/sad_memo.h"
#include "h264/core/macroblock/mb_context.h"
#include "h264/core/records/motion_vector.h"
#include "h264/kernels/distortion.h"

namespace orbu {

struct enc_context;

// Whether a search compares with a weighted reference through its weights (the weighted copy of a weighted first
// list-0 reference, or the explicit weights of the sub-sample steps), or with the plain reconstruction.
enum class reference_form { plain, weighted };

// A vector in quarter samples and what it costs.
struct me_result {
    motion_vector mv;
    int cost;
};

// A full-sample position relative to the searched block, and its cost.
struct me_position {
    int x;
    int y;
    int cost;
};

// The block a search works on. `ref` is its co-located block in the reference's full-sample plane, so position (x, y)
// reads ref + y * ref_stride + x. A position is inside the window only strictly between its bounds. With a memo, the
// block is the partition of its macroblock made of `quadrants` (bit q for quadrant q): the SADs of the positions that
// the memo has measured come from it, and the exhaustive search measures its positions there. Where `sad_below` is
// given, the exhaustive search measures the positions that the memo does not hold with it.
struct me_search_block {
    sad_kernel* sad;
    const uint8_t* src;
    int src_stride;
    const uint8_t* ref;
    int ref_stride;
    mv_search_window window;
    int lambda;
    motion_vector predictor;  // quarter samples
    me_memo_plane* memo = nullptr;
    unsigned quadrants = 0;
    sad_below_kernel* sad_below = nullptr;  // the same SAD, which may stop once it reaches a limit
};

// Code lengths of ue(v), se(v) and te(v) (9.1). te(v) takes the number of active references of its list.
constexpr int me_ue_bits(int code) { return bits_ue(code); }
constexpr int me_se_bits(int value) { return bits_se(value); }
constexpr int me_te_bits(int count, int ref) { return bits_te(count, ref); }

constexpr int me_min(int a, int b) { return a < b ? a : b; }
constexpr int me_max(int a, int b) { return a > b ? a : b; }
constexpr int me_clamp(int value, int lo, int hi) { return me_min(me_max(value, lo), hi); }
constexpr int me_median3(int a, int b, int c) { return me_max(me_min(a, b), me_min(me_max(a, b), c)); }

// The full-sample position nearest a quarter-sample component, halves rounding up.
constexpr int me_full_sample(int quarter) { return (quarter + 2) >> 2; }

constexpr bool me_inside(const mv_search_window& window, int x, int y) {
    return window.min_x < x && x < window.max_x && window.min_y < y && y < window.max_y;
}

// lambda * (se(v) bits of both components of mv - predictor).
constexpr int me_vector_cost(int lambda, motion_vector mv, motion_vector predictor) {
    return lambda * rd_vector_bits(mv, predictor);
}

// The SAD at a full-sample position, and that plus the bits of its vector.
inline int me_position_sad(const me_search_block& block, int x, int y) {
    if (const me_quadrant_sads* sads = block.memo ? me_memo_find(*block.memo, x, y) : nullptr) {
        return me_partition_sad(*sads, block.quadrants);
    }
    return block.sad(block.src, block.src_stride, block.ref + y * block.ref_stride + x, block.ref_stride);
}
int me_position_cost(const me_search_block& block, int x, int y);

// The SAD at a full-sample position where only a SAD below `limit` matters: one that reaches it may come back as any
// value from `limit` up.
inline int me_position_sad_below(const me_search_block& block, int x, int y, int limit) {
    if (const me_quadrant_sads* sads = block.memo ? me_memo_find(*block.memo, x, y) : nullptr) {
        return me_partition_sad(*sads, block.quadrants);
    }
    const uint8_t* ref = block.ref + y * block.ref_stride + x;
    if (block.sad_below) return block.sad_below(block.src, block.src_stride, ref, block.ref_stride, limit);
    return block.sad(block.src, block.src_stride, ref, block.ref_stride);
}

// Walks from `best` (which is neither tested against the window nor costed again) to a cheaper position, moving at
// most max(max_steps, 1) times. A point replaces the best only when strictly cheaper, so earlier points win ties.
using me_pattern_fn = void(const me_search_block& block, me_position& best, int max_steps);

me_pattern_fn me_pattern_diamond;  // the four axis neighbours, never the one it came from
me_pattern_fn me_pattern_square;   // the eight neighbours, then only those that are new
me_pattern_fn me_pattern_large;    // diagonals at 1 and axis points at 2, then one pass of the axis neighbours
me_pattern_fn me_pattern_full;     // every position within 8 of the start; has no step limit, and costs the start too

// The pattern of the instance's speed level.
me_pattern_fn* me_pattern_select(const enc_context& enc);

// The pre-analysis rule: a 16x16 candidate against preanalysis_ref, costed with its own bits, that is skipped when it
// falls on the best position. `best` is a full-sample position.
void me_try_candidate(const mb_context& mb, motion_vector candidate, me_position& best, motion_vector predictor);

// The partition rule: the candidate is skipped only when it equals the best vector itself, and is costed with the bits
// of the full-sample vector it falls on. `best` is in quarter samples and stays on the full-sample grid.
void me_partition_try(const me_search_block& block, motion_vector candidate, me_result& best);

// Writes a Width x Height partition's vector and reference into the `list` half of its 4x4 blocks' entries, so that
// the partitions after it predict from them.
template <int Width, int Height>
void me_store_motion(mb_context& mb, int list, int ref, int block, motion_vector mv) {
    for_each_block<Width, Height>(block, [&](int b) {
        list_motion& motion = mb.blocks[b].entry->motion[list];
        motion.mv = mv;
        motion.ref = static_cast<int8_t>(ref);
    });
}

// What turns a cost charged at lambda_me into one charged at lambda_sad. It is negative where lambda_me is the larger.
int me_lambda_rebase(const mb_context& mb, motion_vector mv, motion_vector predictor);

}  // namespace orbu
