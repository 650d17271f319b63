// The rate-distortion choice among the quarter-sample neighbours of the half-sample winner. Each evaluation codes the
// whole partition and overwrites the coefficient counts of its blocks, so the winner's counts are kept aside and put
// back at the end.
#include "h264/analysis/rd_refine.h"

#include <algorithm>
#include <cstring>

#include "h264/analysis/subpel_refine.h"
#include "h264/core/records/enc_context.h"
#include "h264/core/records/qp_tables.h"
#include "h264/kernels/inter_prediction.h"

namespace orbu {
namespace {

// The centre comes after its neighbours in `prescores` and in the prediction slots. The final
// vector is formed from SUBPEL_OFFSETS at this index too, which relies on a zero offset there.
constexpr int kCentre = SUBPEL_NEIGHBOURS;
constexpr int kNone = -1;

// A pre-score is evaluated when it lies at most this share of the spread above the lowest one.
constexpr int kWindowShare = 409;
constexpr int kWindowScale = 1024;

// The evaluation accepted last, with the coefficient counts it left.
struct rd_choice {
    int index = kNone;
    int cost = MAX_COST;
    // This default reaches the caller's mask when no evaluation is accepted.
    inter_mask mask = ALL_QUADRANTS;
    // Filled only on acceptance, and only from the partition's first block on.
    uint8_t counts[LUMA_BLOCKS];
};

// Runs to the end of the macroblock rather than of the partition, since an 8x16 half's blocks are
// not consecutive. The extra blocks are not touched by the evaluations, so putting them back
// changes nothing.
void save_counts(const mb_context& mb, int first, uint8_t* counts) {
    for (int block = first; block < LUMA_BLOCKS; ++block) counts[block] = mb.blocks[block].entry->coeff_count;
}

void restore_counts(mb_context& mb, int first, const uint8_t* counts) {
    for (int block = first; block < LUMA_BLOCKS; ++block) mb.blocks[block].entry->coeff_count = counts[block];
}

// The partition coded with `pred` at vector `mv`, accepted into `choice` when strictly cheaper.
template <int Width, int Height>
void evaluate(enc_context& enc, const subpel_block& b, const uint8_t* pred, int stride, int index, motion_vector mv,
              rd_choice& choice) {
    // Starts empty for each candidate because the partition costs only add bits; a losing
    // candidate's quadrants thus do not leak into the choice. The reference index is not charged
    // here, being the same for every candidate.
    inter_mask mask = 0;
    const int64_t cost = int64_t{rd_inter_cost<Width, Height>(enc, pred, stride, b.first, mask)} +
                         me_vector_cost(enc.mb.lambda_rd, mv, b.predictor);
    // On equal cost the earlier candidate stays, which makes the order of evaluation part of the
    // result. A candidate at MAX_COST is not accepted even when it is the first.
    if (cost >= choice.cost) return;
    choice.index = index;
    choice.cost = static_cast<int>(cost);
    choice.mask = mask;
    save_counts(enc.mb, b.first, choice.counts);
}

// `mask` is cleared once per shape, so the partitions' quadrants accumulate in it.
template <int Width, int Height>
void refine_shape_rd(enc_context& enc, int list, int ref, me_result* parts, inter_mask& mask) {
    mask = 0;
    me_refine_partitions<Width, Height>(enc.mb, list, ref, parts, [&](int block, me_result& part) {
        me_refine_block_rd<Width, Height>(enc, list, ref, block, reference_form::weighted, part, mask);
    });
}

}  // namespace

template <int Width, int Height>
void me_refine_block_rd(enc_context& enc, int list, int ref, int block, reference_form form, me_result& result,
                        inter_mask& mask) {
    const subpel_block b = subpel_block_at<Width, Height>(enc, list, ref, block, form);
    subpel_half_step<Width, Height>(b, result);
    // A copy, because every candidate is an offset from this vector and `result.mv` is replaced at
    // the end.
    const motion_vector centre = result.mv;

    int prescores[SUBPEL_NEIGHBOURS + 1];
    // Also leaves each neighbour's prediction in its slot, where the evaluation loop below picks
    // it up without interpolating again.
    subpel_quarter_candidates<Width, Height>(b, centre, prescores);
    prescores[kCentre] = result.cost;
    int lowest = prescores[kCentre];
    int highest = prescores[kCentre];
    for (int i = 0; i < SUBPEL_NEIGHBOURS; ++i) {
        lowest = std::min(lowest, prescores[i]);
        highest = std::max(highest, prescores[i]);
    }
    // With pre-scores from 1000 to 2000 the threshold is 1000 + 399 = 1399. The lowest score is
    // within it by construction, so at least one candidate is coded; when all are equal, all nine
    // are.
    const int threshold = lowest + static_cast<int>((int64_t{highest - lowest} * kWindowShare) / kWindowScale);

    rd_choice choice;
    if (prescores[kCentre] <= threshold) {
        const uint8_t* pred = subpel_plane_block(b, centre);
        int stride = b.planes->stride;
        // The centre is read straight from a reference plane, which holds unweighted samples. With
        // weights it is first weighted into its own slot, and pointer and stride must then change
        // together.
        if (b.weights) {
            uint8_t* weighted_centre = b.slots + SUBPEL_SLOT_SIZE * kCentre;
            weight<Width, Height>(pred, stride, b.weights->weight, b.weights->offset, weighted_centre,
                                  SUBPEL_SLOT_STRIDE);
            pred = weighted_centre;
            stride = SUBPEL_SLOT_STRIDE;
        }
        evaluate<Width, Height>(enc, b, pred, stride, kCentre, centre, choice);
    }
    // Goes from the last neighbour to the first, so among neighbours of equal cost the highest
    // index wins.
    for (int i = SUBPEL_NEIGHBOURS - 1; i >= 0; --i) {
        if (prescores[i] > threshold) continue;
        evaluate<Width, Height>(enc, b, b.slots + SUBPEL_SLOT_SIZE * i, SUBPEL_SLOT_STRIDE, i,
                                centre + SUBPEL_OFFSETS[i], choice);
    }

    mask |= choice.mask;
    // Happens only when every evaluated cost reached MAX_COST. The saved counts were then never
    // filled, so they must not be restored.
    if (choice.index == kNone) {
        result.cost = MAX_COST;  // keeps the half-sample vector, which nothing will choose
        return;
    }
    result.mv = centre + SUBPEL_OFFSETS[choice.index];
    result.cost = saturate_cost(int64_t{choice.cost} + int64_t{enc.mb.lambda_rd} * rd_reference_bits(enc, list, ref));
    // The candidate coded last need not be the winner. Partitions coded later derive their nC from
    // these counts, so they have to be the winner's.
    restore_counts(enc.mb, block, choice.counts);
}

template void me_refine_block_rd<16, 16>(enc_context&, int, int, int, reference_form, me_result&, inter_mask&);
template void me_refine_block_rd<16, 8>(enc_context&, int, int, int, reference_form, me_result&, inter_mask&);
template void me_refine_block_rd<8, 16>(enc_context&, int, int, int, reference_form, me_result&, inter_mask&);
template void me_refine_block_rd<8, 8>(enc_context&, int, int, int, reference_form, me_result&, inter_mask&);

// A single result serves as an array of one partition.
void me_refine_rd_16x16(enc_context& enc, int list, int ref, me_result& mb, inter_mask& mask) {
    refine_shape_rd<16, 16>(enc, list, ref, &mb, mask);
}
void me_refine_rd_8x8(enc_context& enc, int list, int ref, me_result quadrants[4], inter_mask& mask) {
    refine_shape_rd<8, 8>(enc, list, ref, quadrants, mask);
}
void me_refine_rd_16x8(enc_context& enc, int list, int ref, me_result halves[2], inter_mask& mask) {
    refine_shape_rd<16, 8>(enc, list, ref, halves, mask);
}
void me_refine_rd_8x16(enc_context& enc, int list, int ref, me_result halves[2], inter_mask& mask) {
    refine_shape_rd<8, 16>(enc, list, ref, halves, mask);
}

}  // namespace orbu
