// The searches of one reference: each starts from a fixed point, tries its candidates in a fixed order, walks with the
// speed level's pattern and returns its cost charged at lambda_sad.
#include "h264/analysis/partition_search.h"

#include "h264/analysis/mv_prediction.h"
#include "h264/analysis/rd_refine.h"
#include "h264/analysis/speed_levels.h"
#include "h264/analysis/subpel_refine.h"
#include "h264/core/records/enc_context.h"

namespace orbu {
namespace {

// How many times a pattern may move.
constexpr int kPartitionSteps = 4;
// The step limit grows with the list and the reference index: list 0 gives 4 for reference 0 and 8
// for reference 2, and list 1 gives 7 for its reference 0.
constexpr int mb_steps(int list, int ref) { return 4 + 3 * list + 2 * ref; }

// Describes one partition's search for the pattern and the candidate tries. Vectors are charged at
// lambda_me here; walk moves the final cost over to lambda_sad.
template <int Width, int Height>
me_search_block search_block(const enc_context& enc, int list, int ref, int block, motion_vector predictor,
                             reference_form form) {
    const mb_context& mb = enc.mb;
    const picture& reference = enc.reference(list, ref);
    // The weighted plane stands in only for list 0, reference 0; a request for the weighted form
    // on another reference falls back to its plain luma.
    const bool weighted = form == reference_form::weighted && list == LIST_0 && ref == 0 && reference.weights.present;
    const uint8_t* base = weighted ? mb.preanalysis_ref : mb.ref_luma(reference);
    // One stride serves both planes, so preanalysis_ref has to be laid out with the reference's
    // rec_stride.
    const int stride = reference.rec_stride;
    // The source and reference pointers are moved to the partition, but the memo is looked up with
    // the macroblock's own origins, which are the same for each partition searched in this plane.
    // Only 16x16 gets sad_below; the other shapes leave it null.
    return {.sad = sad<Width, Height>,
            .src = mb.src_block(block),
            .src_stride = mb.src_stride,
            .ref = base + block_y(block) * stride + block_x(block),
            .ref_stride = stride,
            .window = mb.window,
            .lambda = mb.lambda_me,
            .predictor = predictor,
            .memo = me_memo_plane_of(*mb.sad_memo, mb.src[PLANE_Y], mb.src_stride, base, stride),
            .quadrants = quadrants_covered<Width, Height>(block),
            .sad_below = Width == 16 && Height == 16 ? sad_16x16_below : nullptr};
}

// The pattern from `best`, and the cost of where it ends charged at lambda_sad.
me_result walk(const enc_context& enc, const me_search_block& block, me_result best, int max_steps) {
    // Patterns walk in full samples while vectors count quarter samples: -12 becomes -3 here and
    // -12 again after the walk.
    me_position position{best.mv.x >> 2, best.mv.y >> 2, best.cost};
    me_pattern_select(enc)(block, position, max_steps);
    const motion_vector mv{4 * position.x, 4 * position.y};
    // The rebase needs the final vector and the same predictor that the search was charged
    // against, so it can only come after the last move.
    return {mv, position.cost + me_lambda_rebase(enc.mb, mv, block.predictor)};
}

// A partition's full-sample search: from the seed's position kept inside the window, then the predictor and the
// `count` vectors of the partitions searched before it that it overlaps.
template <int Width, int Height>
me_result search_partition(const enc_context& enc, int list, int ref, int block, motion_vector predictor,
                           motion_vector seed, const motion_vector* others, int count, reference_form form) {
    const me_search_block search = search_block<Width, Height>(enc, list, ref, block, predictor, form);
    const mv_search_window& w = search.window;
    // The seed is moved rather than rejected, and stays one sample off each window edge so that
    // its direct neighbours are still inside. With a window of -16 to 16, a seed.x of 80 is sample
    // 20 and starts at 15. The window must therefore span at least two samples each way.
    const int x = me_clamp(me_full_sample(seed.x), w.min_x + 1, w.max_x - 1);
    const int y = me_clamp(me_full_sample(seed.y), w.min_y + 1, w.max_y - 1);
    me_result best{{4 * x, 4 * y}, me_position_cost(search, x, y)};
    me_partition_try(search, predictor, best);
    // With a count of 0 the array is not read, so others may then be null.
    for (int i = 0; i < count; ++i) me_partition_try(search, others[i], best);
    return walk(enc, search, best, kPartitionSteps);
}

// The two quadrants that half p covers.
template <int Width>
constexpr int covered_quadrant(int p, int i) {
    // For 16x8, half 0 covers quadrants 0 and 1 and half 1 covers 2 and 3; for 8x16 the pairs are
    // 0, 2 and 1, 3.
    return Width == 16 ? 2 * p + i : p + 2 * i;
}

// Both halves of a 16x8 or 8x16 macroblock, each stored before the next is searched.
template <int Width, int Height>
void integer_search_halves(enc_context& enc, int list, int ref, motion_vector seed,
                           const me_result quadrants[QUADRANTS], me_result halves[2]) {
    mb_context& mb = enc.mb;
    for (int p = 0; p < 2; ++p) {
        const int block = partition_block<Width, Height>(p);
        const motion_vector covered[2] = {quadrants[covered_quadrant<Width>(p, 0)].mv,
                                          quadrants[covered_quadrant<Width>(p, 1)].mv};
        halves[p] =
            search_partition<Width, Height>(enc, list, ref, block, mvp_partition<Width, Height>(mb, list, ref, block),
                                            seed, covered, 2, reference_form::weighted);
        // The second half's predictor is derived from the macroblock's motion entries, so the
        // first half must be in place by then. The two stores together replace whatever motion an
        // earlier shape left in this list.
        me_store_motion<Width, Height>(mb, list, ref, block, halves[p].mv);
    }
}

// The sub-sample steps of one B partition, as the analysis flags and the speed level ask.
template <int Width, int Height>
me_part_result refine_partition(enc_context& enc, int list, int block, int ref, me_result result, inter_mask mask) {
    // Without sub-sample steps the full-sample vector and cost stand, and the caller's mask of
    // covered quadrants is returned as it came.
    if (!enc.has(FEATURE_HALF_SAMPLE)) return {result.mv, result.cost, mask};
    if (enc.has(FEATURE_QUARTER_SAMPLE) && enc.speed_level() >= RD_REFINE_FROM_SPEED) {
        // The mask is cleared because the rate-distortion step reports the quadrants itself. The
        // cost becomes a rate-distortion cost too; since the branch depends on flags and speed
        // level and not on the shape, costs of different B partitions stay comparable under the
        // same settings.
        mask = 0;
        me_refine_block_rd<Width, Height>(enc, list, ref, block, reference_form::plain, result, mask);
    } else {
        const me_precision precision = enc.has(FEATURE_QUARTER_SAMPLE) ? ME_QUARTER_SAMPLE : ME_HALF_SAMPLE;
        me_refine_block<Width, Height>(enc, list, ref, block, precision, reference_form::plain, result);
    }
    return {result.mv, result.cost, mask};
}

// One half of a B macroblock from its first 4x4 block, with the quadrants it covers as `mask`.
template <int Width, int Height>
me_part_result search_half_part(enc_context& enc, int list, int block, int ref, motion_vector seed,
                                const motion_vector quadrants[QUADRANTS], inter_mask mask) {
    // Each quadrant holds four 4x4 blocks, so the lower 16x8 half starts at block 8 and the right
    // 8x16 half at block 4; both give p = 1.
    const int p = Width == 16 ? block / 8 : block / 4;
    const motion_vector covered[2] = {quadrants[covered_quadrant<Width>(p, 0)],
                                      quadrants[covered_quadrant<Width>(p, 1)]};
    // Nothing is stored here, so a caller that wants the second half predicted from the first has
    // to write the first half's motion before asking for the second.
    const me_result result =
        search_partition<Width, Height>(enc, list, ref, block, mvp_partition<Width, Height>(enc.mb, list, ref, block),
                                        seed, covered, 2, reference_form::plain);
    return refine_partition<Width, Height>(enc, list, block, ref, result, mask);
}

}  // namespace

me_result me_integer_16x16(enc_context& enc, int list, int ref, motion_vector seed) {
    mb_context& mb = enc.mb;
    const motion_vector predictor = mvp_median(mb, 16, list, 0, ref);
    const me_search_block search = search_block<16, 16>(enc, list, ref, 0, predictor, reference_form::weighted);
    // The zero vector starts without its bits.
    me_result best{{}, me_position_sad(search, 0, 0)};
    me_partition_try(search, seed, best);
    me_partition_try(search, predictor, best);
    const me_result result = walk(enc, search, best, mb_steps(list, ref));
    // me_collect_candidates reads this field from neighbouring macroblocks and from earlier
    // pictures. The vector must stay on the full-sample grid, because me_preanalyse_mb charges a
    // fixed two bits for a predictor taken as the median of such vectors. analysis_cost is left as
    // it was.
    if (list == LIST_0 && ref == 0) {
        mb.info->analysis_mv = result.mv;
        mb.info->analysis_ref = 0;
    }
    return result;
}

me_result me_integer_16x16_l1(enc_context& enc, int list, int ref, motion_vector seed) {
    const mb_context& mb = enc.mb;
    const motion_vector predictor = mvp_median(mb, 16, list, 0, ref);
    const me_search_block search = search_block<16, 16>(enc, list, ref, 0, predictor, reference_form::plain);
    // Unlike in me_integer_16x16, the zero vector pays for its bits here.
    me_result best{{}, me_position_cost(search, 0, 0)};
    me_partition_try(search, predictor, best);

    // The list-0 motion carried on to the list-1 reference's distance, where that lies ahead.
    const int poc = enc.cur_picture->poc;
    // Both distances are measured to the first reference of each list, whatever ref is being
    // searched.
    const int after = enc.reference(LIST_1, 0).poc - poc;
    const int before = poc - enc.reference(LIST_0, 0).poc;
    motion_vector candidate = seed;
    // Multiplying before dividing keeps precision: a component of -8 with before = 2 and after = 4
    // becomes -16, and 5 with 2 and 3 becomes 7, cut toward zero. When before is 0 or the list-1
    // reference does not lie ahead, the seed is tried unscaled, which also avoids a division by
    // zero.
    if (after > 0 && before != 0) candidate = {seed.x * after / before, seed.y * after / before};
    me_partition_try(search, candidate, best);
    return walk(enc, search, best, mb_steps(list, ref));
}

void me_integer_8x8(enc_context& enc, int list, int ref, motion_vector seed, me_result quadrants[QUADRANTS]) {
    mb_context& mb = enc.mb;
    motion_vector earlier[QUADRANTS] = {};
    for (int q = 0; q < QUADRANTS; ++q) {
        const int block = first_block_of(q);
        // The count passed is q, so quadrant 0 tries no earlier vector and quadrant 3 tries three.
        quadrants[q] = search_partition<8, 8>(enc, list, ref, block, mvp_median(mb, 8, list, block, ref), seed, earlier,
                                              q, reference_form::weighted);
        earlier[q] = quadrants[q].mv;
        me_store_motion<8, 8>(mb, list, ref, block, quadrants[q].mv);
    }
}

// The quadrants must already hold the results of me_integer_8x8 for the same list and reference.
// Afterwards the list's motion entries hold these halves, so a caller that settles on another
// shape has to store that shape's motion again.
void me_integer_16x8(enc_context& enc, int list, int ref, motion_vector seed, const me_result quadrants[QUADRANTS],
                     me_result halves[2]) {
    integer_search_halves<16, 8>(enc, list, ref, seed, quadrants, halves);
}

void me_integer_8x16(enc_context& enc, int list, int ref, motion_vector seed, const me_result quadrants[QUADRANTS],
                     me_result halves[2]) {
    integer_search_halves<8, 16>(enc, list, ref, seed, quadrants, halves);
}

// No other partition's vectors are tried, only the seed and the median predictor, and the plain
// reference is used even where the first one is weighted.
me_part_result me_search_part_8x8(enc_context& enc, int list, int block, int ref, motion_vector seed) {
    const me_result result = search_partition<8, 8>(enc, list, ref, block, mvp_median(enc.mb, 8, list, block, ref),
                                                    seed, nullptr, 0, reference_form::plain);
    return refine_partition<8, 8>(enc, list, block, ref, result, quadrants_covered<8, 8>(block));
}

me_part_result me_search_part_16x8(enc_context& enc, int list, int block, int ref, motion_vector seed,
                                   const motion_vector quadrants[QUADRANTS]) {
    return search_half_part<16, 8>(enc, list, block, ref, seed, quadrants, quadrants_covered<16, 8>(block));
}

me_part_result me_search_part_8x16(enc_context& enc, int list, int block, int ref, motion_vector seed,
                                   const motion_vector quadrants[QUADRANTS]) {
    return search_half_part<8, 16>(enc, list, block, ref, seed, quadrants, quadrants_covered<8, 16>(block));
}

}  // namespace orbu
