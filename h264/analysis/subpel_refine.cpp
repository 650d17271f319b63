// The half-sample step scores the eight half-sample neighbours where they lie in the reference's half-sample planes;
// the quarter-sample step forms each of its eight candidates as the rounded average of two plane blocks, which is
// exactly the quarter-sample value of 8.4.2.2.1 (a diagonal neighbour of a full- or centre half-sample position
// averages the two half samples that flank the diagonal).
#include "h264/analysis/subpel_refine.h"

#include "h264/analysis/mv_prediction.h"
#include "h264/core/records/enc_context.h"
#include "h264/kernels/inter_prediction.h"

namespace orbu {
namespace {

// A plane block relative to the base position of the centre, in full samples.
struct plane_read {
    // An index into the reference's luma_planes, numbered as phase_of numbers positions.
    int plane;
    // Negative offsets reach half samples left of or above the centre, since a half-sample plane
    // stores each value at the full sample to its left or above it.
    int dx;
    int dy;
};

// These values have to run 0 to 3 in the order F, V, H, C: phase_of computes the same numbers,
// which select both a row of kQuarterReads and a plane in subpel_plane_block.
constexpr int F = LUMA_FULL;
constexpr int V = LUMA_VERTICAL_HALF;
constexpr int H = LUMA_HORIZONTAL_HALF;
constexpr int C = LUMA_CENTRE_HALF;

// The plane block of each half-sample neighbour of a full-sample centre.
constexpr plane_read kHalfReads[SUBPEL_NEIGHBOURS] = {{H, -1, 0},  {H, 0, 0},  {V, 0, -1}, {V, 0, 0},
                                                      {C, -1, -1}, {C, 0, -1}, {C, -1, 0}, {C, 0, 0}};

// The two plane blocks whose average is each quarter-sample neighbour, by the centre's phase (its plane index).
constexpr plane_read kQuarterReads[LUMA_PLANES][SUBPEL_NEIGHBOURS][2] = {
    // full sample
    {{{F, 0, 0}, {H, -1, 0}},
     {{F, 0, 0}, {H, 0, 0}},
     {{F, 0, 0}, {V, 0, -1}},
     {{F, 0, 0}, {V, 0, 0}},
     {{H, -1, 0}, {V, 0, -1}},
     {{V, 0, -1}, {H, 0, 0}},
     {{V, 0, 0}, {H, -1, 0}},
     {{H, 0, 0}, {V, 0, 0}}},
    // vertical half sample
    {{{V, 0, 0}, {C, -1, 0}},
     {{V, 0, 0}, {C, 0, 0}},
     {{V, 0, 0}, {F, 0, 0}},
     {{V, 0, 0}, {F, 0, 1}},
     {{V, 0, 0}, {H, -1, 0}},
     {{V, 0, 0}, {H, 0, 0}},
     {{V, 0, 0}, {H, -1, 1}},
     {{V, 0, 0}, {H, 0, 1}}},
    // horizontal half sample
    {{{H, 0, 0}, {F, 0, 0}},
     {{H, 0, 0}, {F, 1, 0}},
     {{H, 0, 0}, {C, 0, -1}},
     {{H, 0, 0}, {C, 0, 0}},
     {{H, 0, 0}, {V, 0, -1}},
     {{H, 0, 0}, {V, 1, -1}},
     {{H, 0, 0}, {V, 0, 0}},
     {{H, 0, 0}, {V, 1, 0}}},
    // centre half sample
    {{{C, 0, 0}, {V, 0, 0}},
     {{C, 0, 0}, {V, 1, 0}},
     {{C, 0, 0}, {H, 0, 0}},
     {{C, 0, 0}, {H, 0, 1}},
     {{V, 0, 0}, {H, 0, 0}},
     {{H, 0, 0}, {V, 1, 0}},
     {{H, 0, 1}, {V, 0, 0}},
     {{V, 1, 0}, {H, 0, 1}}},
};

// Bit 1 of each component says whether it lies on a half sample, and x counts double. (6, -2)
// gives 2 * 1 + 1 = 3, the centre plane. Bit 0 is dropped, so the vector must lie on a full or
// half sample.
constexpr int phase_of(motion_vector mv) { return 2 * ((mv.x >> 1) & 1) + ((mv.y >> 1) & 1); }

// The base position of a vector: the full sample at or left of and above it.
const uint8_t* plane_at(const subpel_block& b, motion_vector mv, const plane_read& read) {
    // The arithmetic shift rounds towards minus infinity, also for negative vectors. With b.x = 16
    // and mv.x = -2, 62 >> 2 gives 15, and the half-sample phase then stands for 15.5.
    const int x = (4 * b.x + mv.x) >> 2;
    const int y = (4 * b.y + mv.y) >> 2;
    return b.planes->planes[read.plane] + b.planes->position(x + read.dx, y + read.dy);
}

// A move along one axis is charged for the component it changes only.
int candidate_bits_cost(const subpel_block& b, int candidate, motion_vector mv) {
    // The index gives the direction as SUBPEL_OFFSETS orders it: 0 and 1 change x, 2 and 3 change
    // y, the rest both. Reordering that table would charge the wrong component.
    const motion_vector d = mv - b.predictor;
    if (candidate < 2) return b.lambda * me_se_bits(d.x);
    if (candidate < 4) return b.lambda * me_se_bits(d.y);
    return me_vector_cost(b.lambda, mv, b.predictor);
}

// A slot holds one 16x16 block at stride 16; smaller shapes leave the rest of it unused. Eight
// slots take 2048 bytes of pred_buf.
uint8_t* slot(const subpel_block& b, int index) { return b.slots + SUBPEL_SLOT_SIZE * index; }

// Slot 0 is scratch here and is overwritten by each call, so this serves the half-sample step
// only; in the quarter-sample step slot 0 holds a candidate that must survive.
template <int Width, int Height>
int sad_weighted(const subpel_block& b, const uint8_t* pred, int stride) {
    uint8_t* weighted = slot(b, 0);
    weight<Width, Height>(pred, stride, b.weights->weight, b.weights->offset, weighted, SUBPEL_SLOT_STRIDE);
    return sad<Width, Height>(b.src, b.src_stride, weighted, SUBPEL_SLOT_STRIDE);
}

// Without weights the prediction is compared where it lies, with no copy into a slot.
template <int Width, int Height>
int sad_of(const subpel_block& b, const uint8_t* pred, int stride) {
    if (b.weights) return sad_weighted<Width, Height>(b, pred, stride);
    return sad<Width, Height>(b.src, b.src_stride, pred, stride);
}

// The quarter-sample step with a SAD choice.
template <int Width, int Height>
void quarter_step(const subpel_block& b, me_result& result) {
    // Offsets are added to result.mv, the centre of all eight candidates, so result must stay
    // unchanged until the loop ends. The strict comparison keeps the centre on a tie, and
    // otherwise the earliest of equal neighbours.
    int costs[SUBPEL_NEIGHBOURS];
    subpel_quarter_candidates<Width, Height>(b, result.mv, costs);
    me_result best = result;
    for (int i = 0; i < SUBPEL_NEIGHBOURS; ++i) {
        if (costs[i] < best.cost) best = {result.mv + SUBPEL_OFFSETS[i], costs[i]};
    }
    result = best;
}

// The predictor is derived inside the callback, after me_refine_partitions has stored the
// preceding partition's final vector. Building all the blocks up front would give later partitions
// stale predictors.
template <int Width, int Height>
void refine_shape_subpel(enc_context& enc, int list, int ref, me_result* parts, me_precision precision) {
    me_refine_partitions<Width, Height>(enc.mb, list, ref, parts, [&](int block, me_result& part) {
        me_refine_block<Width, Height>(enc, list, ref, block, precision, reference_form::weighted, part);
    });
}

}  // namespace

// Gathers what the steps read for one block. The predictor is computed here from the current
// motion entries, so call it only once the partitions before this one are stored. The result
// points into the macroblock, the reference and pred_buf, and owns nothing.
template <int Width, int Height>
subpel_block subpel_block_at(enc_context& enc, int list, int ref, int block, reference_form form) {
    mb_context& mb = enc.mb;
    const picture& reference = enc.reference(list, ref);
    // A null weights pointer is what switches weighting off in the steps, whether the caller's
    // form or the reference itself rules it out.
    const bool weights = form == reference_form::weighted && reference.weights.present;
    return {.first = block,
            .x = mb.x + block_x(block),
            .y = mb.y + block_y(block),
            .src = mb.src_block(block),
            .src_stride = mb.src_stride,
            .full = mb.ref_luma(reference) + block_y(block) * reference.rec_stride + block_x(block),
            .full_stride = reference.rec_stride,
            .planes = &reference.luma_planes,
            .weights = weights ? &reference.weights.planes[PLANE_Y] : nullptr,
            .predictor = mvp_partition<Width, Height>(mb, list, ref, block),
            .lambda = mb.lambda_sad,
            .slots = mb.pred_buf};
}

// The phase is also the plane index, so no offset is needed. A quarter-sample vector has no plane
// of its own and must not be passed.
const uint8_t* subpel_plane_block(const subpel_block& b, motion_vector mv) {
    return plane_at(b, mv, {phase_of(mv), 0, 0});
}

// Expects a full-sample vector in result, because kHalfReads is laid out around one.
template <int Width, int Height>
void subpel_half_step(const subpel_block& b, me_result& result) {
    const motion_vector mv = result.mv;
    // The first block's cost from the search stands, unless weights change it or it was the bit-free zero start.
    if (b.weights || b.first != 0 || mv == motion_vector{}) {
        // The block read and the vector charged are both rounded down to the full sample, so they
        // agree: (-5, 9) would become (-8, 8), while a full-sample vector stays as it is.
        const uint8_t* full = b.full + (mv.y >> 2) * b.full_stride + (mv.x >> 2);
        const motion_vector grid = {4 * (mv.x >> 2), 4 * (mv.y >> 2)};
        result.cost = sad_of<Width, Height>(b, full, b.full_stride) + me_vector_cost(b.lambda, grid, b.predictor);
    }
    // As in the quarter-sample step, only a strictly lower cost displaces the centre.
    me_result best = result;
    for (int i = 0; i < SUBPEL_NEIGHBOURS; ++i) {
        // Offsets double to half-sample steps, and entry i of kHalfReads must describe the same
        // neighbour. From (8, -4), candidate 4 is (6, -6); its read starts at C one sample left
        // and up, at (1, -2), which stands for (1.5, -1.5).
        const motion_vector candidate = mv + motion_vector{2 * SUBPEL_OFFSETS[i].x, 2 * SUBPEL_OFFSETS[i].y};
        const int cost = sad_of<Width, Height>(b, plane_at(b, mv, kHalfReads[i]), b.planes->stride) +
                         candidate_bits_cost(b, i, candidate);
        if (cost < best.cost) best = {candidate, cost};
    }
    result = best;
}

// Leaves the choice to the caller: costs and slots share the index i, so the winner's prediction
// can be taken from its slot afterwards.
template <int Width, int Height>
void subpel_quarter_candidates(const subpel_block& b, motion_vector centre, int costs[SUBPEL_NEIGHBOURS]) {
    const int stride = b.planes->stride;
    for (int i = 0; i < SUBPEL_NEIGHBOURS; ++i) {
        // The centre must be a full- or half-sample position. For (2, 0) the phase is 2, and the
        // right neighbour averages H at 0.5 with F at 1, giving 0.75, the vector (3, 0).
        const plane_read(&reads)[2] = kQuarterReads[phase_of(centre)][i];
        uint8_t* pred = slot(b, i);
        avg<Width, Height>(plane_at(b, centre, reads[0]), stride, plane_at(b, centre, reads[1]), stride, pred,
                           SUBPEL_SLOT_STRIDE);
        // Weighting comes after averaging and works in place, so the slot ends up holding the
        // prediction that is compared.
        if (b.weights)
            weight<Width, Height>(pred, SUBPEL_SLOT_STRIDE, b.weights->weight, b.weights->offset, pred,
                                  SUBPEL_SLOT_STRIDE);
        costs[i] = sad<Width, Height>(b.src, b.src_stride, pred, SUBPEL_SLOT_STRIDE) +
                   candidate_bits_cost(b, i, centre + SUBPEL_OFFSETS[i]);
    }
}

// One subpel_block serves both steps, so the predictor and weights stay the same. The half step
// has to come first: its winner is the centre of the quarter step.
template <int Width, int Height>
void me_refine_block(enc_context& enc, int list, int ref, int block, me_precision precision, reference_form form,
                     me_result& result) {
    const subpel_block b = subpel_block_at<Width, Height>(enc, list, ref, block, form);
    subpel_half_step<Width, Height>(b, result);
    if (precision == ME_QUARTER_SAMPLE) quarter_step<Width, Height>(b, result);
}

// The templates are defined in this source file, so other sources can link only to the shapes
// instantiated below. A new shape needs its own line.
#define ORBU_SUBPEL_SHAPE(W, H)                                                                                \
    template subpel_block subpel_block_at<W, H>(enc_context&, int, int, int, reference_form);                  \
    template void subpel_half_step<W, H>(const subpel_block&, me_result&);                                     \
    template void subpel_quarter_candidates<W, H>(const subpel_block&, motion_vector, int[SUBPEL_NEIGHBOURS]); \
    template void me_refine_block<W, H>(enc_context&, int, int, int, me_precision, reference_form, me_result&);
ORBU_SUBPEL_SHAPE(16, 16)
ORBU_SUBPEL_SHAPE(16, 8)
ORBU_SUBPEL_SHAPE(8, 16)
ORBU_SUBPEL_SHAPE(8, 8)
#undef ORBU_SUBPEL_SHAPE

void me_refine_hpel_16x16(enc_context& enc, int list, int ref, me_result& mb) {
    refine_shape_subpel<16, 16>(enc, list, ref, &mb, ME_HALF_SAMPLE);
}
void me_refine_hpel_8x8(enc_context& enc, int list, int ref, me_result quadrants[4]) {
    refine_shape_subpel<8, 8>(enc, list, ref, quadrants, ME_HALF_SAMPLE);
}
void me_refine_hpel_16x8(enc_context& enc, int list, int ref, me_result halves[2]) {
    refine_shape_subpel<16, 8>(enc, list, ref, halves, ME_HALF_SAMPLE);
}
void me_refine_hpel_8x16(enc_context& enc, int list, int ref, me_result halves[2]) {
    refine_shape_subpel<8, 16>(enc, list, ref, halves, ME_HALF_SAMPLE);
}

// The quarter-sample versions run the half-sample step themselves, so they start from full-sample
// vectors rather than from the output of the versions above.
void me_refine_qpel_16x16(enc_context& enc, int list, int ref, me_result& mb) {
    refine_shape_subpel<16, 16>(enc, list, ref, &mb, ME_QUARTER_SAMPLE);
}
void me_refine_qpel_8x8(enc_context& enc, int list, int ref, me_result quadrants[4]) {
    refine_shape_subpel<8, 8>(enc, list, ref, quadrants, ME_QUARTER_SAMPLE);
}
void me_refine_qpel_16x8(enc_context& enc, int list, int ref, me_result halves[2]) {
    refine_shape_subpel<16, 8>(enc, list, ref, halves, ME_QUARTER_SAMPLE);
}
void me_refine_qpel_8x16(enc_context& enc, int list, int ref, me_result halves[2]) {
    refine_shape_subpel<8, 16>(enc, list, ref, halves, ME_QUARTER_SAMPLE);
}

}  // namespace orbu
