// The searches on real planes: panned pictures must be found at full, half and quarter samples, every quarter-sample
// candidate must be the standard's interpolation, and the rate-distortion step must leave what its choice coded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "h264/analysis/mv_prediction.h"
#include "h264/analysis/partition_search.h"
#include "h264/analysis/preanalysis.h"
#include "h264/analysis/rd_refine.h"
#include "h264/analysis/subpel_refine.h"
#include "h264/core/prediction/motion_compensation.h"
#include "h264/kernels/distortion.h"
#include "h264/kernels/transform.h"
#include "tests/h264/analysis/motion_scene.h"
#include "tests/h264/analysis/scripted_slot.h"

namespace orbu {
namespace {

constexpr int kWidthMbs = 4;
constexpr int kHeightMbs = 3;
constexpr int kWidth = 16 * kWidthMbs;
constexpr int kHeight = 16 * kHeightMbs;
constexpr int kMb = 5;  // at (16, 16), with all four neighbours
constexpr uint32_t kFeatures = FEATURE_DEFAULT;

// The current picture is the reference's texture seen through vector v (quarter samples).
luma_fn seen_through(const luma_fn& reference, motion_vector v) {
    return [=](int x, int y) { return qpel_sample(reference, kWidth, kHeight, 4 * x + v.x, 4 * y + v.y); };
}

const luma_fn kTexture = panned(0, 0);
const luma_fn kNoise = [](int x, int y) { return noise_sample(x, y); };

TEST(MotionSearch, FindsAWholeSamplePanAtEverySpeed) {
    const motion_vector pan{20, -12};  // (5, -3) samples
    for (const int speed : {1, 3, 6, 7}) {
        motion_scene s(kWidthMbs, kHeightMbs, 26, speed, kFeatures, panned(5, -3), {{kTexture, 0}});
        s.setup(kMb);
        enc_context& e = s.enc();
        // Two samples off in each direction: the pattern has to walk there.
        const me_result mb = me_integer_16x16(e, LIST_0, 0, {12, -4});
        EXPECT_EQ(mb.mv, pan) << speed;
        EXPECT_EQ(e.mb.info->analysis_mv, pan) << speed;
        me_result refined = mb;
        me_refine_qpel_16x16(e, LIST_0, 0, refined);
        EXPECT_EQ(refined.mv, pan) << speed;

        me_result quadrants[QUADRANTS];
        me_integer_8x8(e, LIST_0, 0, mb.mv, quadrants);
        me_result halves[2];
        me_integer_16x8(e, LIST_0, 0, mb.mv, quadrants, halves);
        for (const me_result& q : quadrants) EXPECT_EQ(q.mv, pan) << speed;
        for (const me_result& h : halves) EXPECT_EQ(h.mv, pan) << speed;
    }
}

TEST(MotionSearch, FindsAFractionalPanAndEachStepLowersTheCost) {
    // (5.25, -2.5) samples: (21, -10) in quarter samples.
    motion_scene s(kWidthMbs, kHeightMbs, 22, 3, kFeatures, seen_through(kTexture, {21, -10}), {{kTexture, 0}});
    s.setup(kMb);
    enc_context& e = s.enc();
    const me_result full = me_integer_16x16(e, LIST_0, 0, {20, -12});
    EXPECT_EQ(full.mv.x, 20);
    EXPECT_TRUE(full.mv.y == -8 || full.mv.y == -12) << full.mv.y;
    me_result half = full;
    me_refine_hpel_16x16(e, LIST_0, 0, half);
    me_result quarter = full;
    me_refine_qpel_16x16(e, LIST_0, 0, quarter);
    EXPECT_EQ(quarter.mv, (motion_vector{21, -10}));
    EXPECT_EQ(half.mv.y, -10);
    EXPECT_TRUE(half.mv.x == 20 || half.mv.x == 22) << half.mv.x;
    EXPECT_LT(half.cost, full.cost);
    EXPECT_LT(quarter.cost, half.cost);

    me_result halves[2] = {full, full};
    me_refine_qpel_8x16(e, LIST_0, 0, halves);
    for (const me_result& h : halves) EXPECT_EQ(h.mv, (motion_vector{21, -10}));
}

// For every phase of the half-sample winner, the eight candidates in pred_buf are the standard's quarter samples,
// inside the picture and in its padding beyond the area that the half-sample filter covers.
TEST(SubpelRefinement, QuarterCandidatesAreTheStandardsInterpolationAtEveryCentrePhase) {
    const struct {
        int address;
        motion_vector full;
        motion_vector phase;
        bool found;  // the picture is textured enough to tell the exact position
    } cases[] = {
        {kMb, {20, -12}, {0, 0}, true},   {kMb, {20, -12}, {2, 0}, true},   {kMb, {20, -12}, {0, 2}, true},
        {kMb, {20, -12}, {2, 2}, true},   {kMb, {20, -12}, {-2, -2}, true}, {0, {0, 0}, {-2, 0}, true},
        {0, {-72, -24}, {-2, -2}, false}, {0, {-72, -24}, {2, 2}, false},
    };
    const motion_vector steps[8] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (const auto& c : cases) {
        for (const int block : {0, 12}) {
            const motion_vector exact = c.full + c.phase;
            motion_scene s(kWidthMbs, kHeightMbs, 26, 3, kFeatures, seen_through(kNoise, exact), {{kNoise, 0}});
            mb_context& mb = s.setup(c.address);
            // A first block keeps the cost it is given, unless its vector is (0, 0).
            const me_result start{c.full, c.phase == motion_vector{} ? 0 : 1 << 20};
            me_result half = start;
            me_result quarter = start;
            if (block == 0) {
                me_refine_block<16, 16>(s.enc(), LIST_0, 0, block, ME_HALF_SAMPLE, reference_form::weighted, half);
                me_refine_block<16, 16>(s.enc(), LIST_0, 0, block, ME_QUARTER_SAMPLE, reference_form::weighted,
                                        quarter);
            } else {
                me_refine_block<8, 8>(s.enc(), LIST_0, 0, block, ME_HALF_SAMPLE, reference_form::weighted, half);
                me_refine_block<8, 8>(s.enc(), LIST_0, 0, block, ME_QUARTER_SAMPLE, reference_form::weighted, quarter);
            }
            const std::string where =
                "at " + std::to_string(exact.x) + "," + std::to_string(exact.y) + " block " + std::to_string(block);
            if (c.found) {
                EXPECT_EQ(half.mv, exact) << where;
                EXPECT_EQ(quarter.mv, exact) << where;
            }
            const int size = block == 0 ? 16 : 8;
            for (int i = 0; i < 8; ++i) {
                const uint8_t* slot = mb.pred_buf + 256 * i;
                const int x_q = 4 * (mb.x + block_x(block)) + half.mv.x + steps[i].x;
                const int y_q = 4 * (mb.y + block_y(block)) + half.mv.y + steps[i].y;
                int wrong = 0;
                for (int y = 0; y < size; ++y) {
                    for (int x = 0; x < size; ++x)
                        wrong += slot[16 * y + x] != s.qpel(LIST_0, 0, x_q + 4 * x, y_q + 4 * y);
                }
                EXPECT_EQ(wrong, 0) << where << " candidate " << i;
            }
        }
    }
}

TEST(SubpelRefinement, AxisMovesPayForOneComponentAndTiesKeepTheCentre) {
    // A flat picture: every candidate has SAD 0, so only the vector bits decide.
    const luma_fn flat = [](int, int) { return 90; };
    motion_scene s(kWidthMbs, kHeightMbs, 26, 3, kFeatures, flat, {{flat, 0}});
    s.setup(kMb, single_list_motion(LIST_0, 0, {8, 0}));  // predictor (8, 0)
    enc_context& e = s.enc();
    const int lambda = e.mb.lambda_sad;
    // The zero vector's cost is measured again: both components, 9 + 1 bits. Half a sample up is charged for its
    // vertical component alone, 5 bits, and beats both the centre and the move right (7 bits).
    me_result r{{0, 0}, 12345};
    me_refine_hpel_16x16(e, LIST_0, 0, r);
    EXPECT_EQ(r.mv, (motion_vector{0, -2}));
    EXPECT_EQ(r.cost, lambda * me_se_bits(-2));
    // At the predictor itself the centre costs 2 bits and nothing is cheaper: it stays.
    r = {{8, 0}, 2 * lambda};
    me_refine_qpel_16x16(e, LIST_0, 0, r);
    EXPECT_EQ(r.mv, (motion_vector{8, 0}));

    // Half a sample down is charged for its vertical component alone too: against the predictor (8, 4), 5 bits, below
    // half a sample right (7) or up (7).
    motion_scene down(kWidthMbs, kHeightMbs, 26, 3, kFeatures, flat, {{flat, 0}});
    down.setup(kMb, single_list_motion(LIST_0, 0, {8, 4}));
    r = {{0, 0}, 12345};
    me_refine_hpel_16x16(down.enc(), LIST_0, 0, r);
    EXPECT_EQ(r.mv, (motion_vector{0, 2}));
    EXPECT_EQ(r.cost, lambda * me_se_bits(2 - 4));

    // The zero vector is measured again whatever the caller passed: at a zero predictor it costs 2 bits and stays.
    motion_scene z(kWidthMbs, kHeightMbs, 26, 3, kFeatures, flat, {{flat, 0}});
    z.setup(kMb);
    r = {{0, 0}, 12345};
    me_refine_qpel_16x16(z.enc(), LIST_0, 0, r);
    EXPECT_EQ(r.mv, (motion_vector{0, 0}));
    EXPECT_EQ(r.cost, 2 * z.enc().mb.lambda_sad);
}

// The texture seen through a fractional vector, with noise that leaves residual worth coding at QP 20.
const luma_fn kNoisyPan = [](int x, int y) {
    return std::clamp(qpel_sample(kTexture, kWidth, kHeight, 4 * x + 21, 4 * y - 10) + (noise_sample(x, y) & 15) - 8, 0,
                      255);
};

template <int Width, int Height>
int fresh_cost(enc_context& e, const uint8_t* pred, int block, inter_mask& mask) {
    if constexpr (Width == 16 && Height == 16) return rd_inter_cost_16x16(e, pred, 16, mask);
    if constexpr (Width == 16 && Height == 8) return rd_inter_cost_16x8(e, pred, 16, block, mask);
    if constexpr (Width == 8 && Height == 16) return rd_inter_cost_8x16(e, pred, 16, block, mask);
    return rd_inter_cost_8x8(e, pred, 16, block, mask);
}

// Refines every partition of the shape by rate-distortion cost, then predicts and costs each result afresh.
template <int Width, int Height>
void expect_rd_choice_holds(void (*refine)(enc_context&, int, int, me_result*, inter_mask&)) {
    motion_scene s(kWidthMbs, kHeightMbs, 20, 7, kFeatures, kNoisyPan, {{kTexture, 0}});
    mb_context& mb = s.setup(kMb);
    enc_context& e = s.enc();
    const std::string shape = std::to_string(Width) + "x" + std::to_string(Height);
    inter_mask mask = 0xAA;  // cleared by the call
    me_result parts[QUADRANTS] = {{{20, -12}, 0}, {{20, -12}, 0}, {{20, -12}, 0}, {{20, -12}, 0}};
    refine(e, LIST_0, 0, parts, mask);
    uint8_t counts[LUMA_BLOCKS];
    for (int b = 0; b < LUMA_BLOCKS; ++b) counts[b] = mb.blocks[b].entry->coeff_count;

    inter_mask fresh_mask = 0;
    constexpr int kParts = (16 / Width) * (16 / Height);
    for (int n = 0; n < kParts; ++n) {
        const int block = Width == 16 ? 8 * n : 4 * n;
        const motion_vector mv = parts[n].mv;
        alignas(16) uint8_t pred[256];
        mc_luma_qpel<Width, Height>(s.reference(LIST_0, 0).luma_planes, 4 * (mb.x + block_x(block)) + mv.x,
                                    4 * (mb.y + block_y(block)) + mv.y, pred, 16);
        const int cost = fresh_cost<Width, Height>(e, pred, block, fresh_mask);
        const motion_vector predictor = mvp_partition<Width, Height>(mb, LIST_0, 0, block);
        if (kParts > 1) {
            EXPECT_EQ(motion_vector(mb.blocks[block].entry->motion[LIST_0].mv), mv) << shape << n;
        }
        // One reference in use: no reference bits.
        EXPECT_EQ(parts[n].cost, cost + me_vector_cost(mb.lambda_rd, mv, predictor)) << shape << " partition " << n;
    }
    EXPECT_EQ(mask, fresh_mask) << shape;
    EXPECT_NE(mask, 0) << shape;  // the test means something only with residual
    for (int b = 0; b < LUMA_BLOCKS; ++b) EXPECT_EQ(mb.blocks[b].entry->coeff_count, counts[b]) << shape << " " << b;
}

TEST(RdRefinement, LeavesTheMaskAndCountsThatAFreshCostOfItsChoiceGives) {
    expect_rd_choice_holds<16, 16>([](enc_context& e, int list, int ref, me_result* parts, inter_mask& mask) {
        me_refine_rd_16x16(e, list, ref, parts[0], mask);
    });
    expect_rd_choice_holds<8, 8>(me_refine_rd_8x8);
    expect_rd_choice_holds<16, 8>(me_refine_rd_16x8);
    expect_rd_choice_holds<8, 16>(me_refine_rd_8x16);
}

TEST(RdRefinement, AddsTheReferenceIndexBitsOfTheListsLength) {
    const struct {
        int references;
        int bits;
    } cases[] = {{1, 0}, {2, 1}, {3, 1}};
    int base = 0;
    for (const auto& c : cases) {
        motion_scene s(kWidthMbs, kHeightMbs, 24, 7, kFeatures, seen_through(kTexture, {21, -10}), {{kTexture, 0}});
        s.setup(kMb);
        enc_context& e = s.enc();
        e.lists.num_ref_idx_l0_active = c.references;
        me_result r{{20, -12}, 0};
        inter_mask mask;
        me_refine_rd_16x16(e, LIST_0, 0, r, mask);
        if (c.references == 1) base = r.cost;
        EXPECT_EQ(r.cost - base, c.bits * e.mb.lambda_rd) << c.references;
    }
}

// The quarter-sample pre-scores scripted through the SAD slot (the slots of pred_buf answer with their own score, the
// half-sample planes with more than any), and the RD costs through the coding slot, which notes each candidate that it
// codes: slot i for candidate i, the reference plane for the centre (8).
class scripted_quarter_candidates {
public:
    static constexpr int kCentre = SUBPEL_NEIGHBOURS;

    scripted_quarter_candidates(const mb_context& mb, const int (&scores)[kCentre], const int (&block_ssds)[9]) {
        pred_buf_ = mb.pred_buf;
        std::copy(std::begin(scores), std::end(scores), scores_);
        std::copy(std::begin(block_ssds), std::end(block_ssds), block_ssds_);
        coded_.clear();
    }
    static const std::vector<int>& coded() { return coded_; }

private:
    static int candidate_of(const uint8_t* pred) {
        // Addresses compared as numbers: the centre's prediction lies in a reference plane.
        const intptr_t offset = reinterpret_cast<intptr_t>(pred) - reinterpret_cast<intptr_t>(pred_buf_);
        if (offset < 0 || offset >= kCentre * SUBPEL_SLOT_SIZE) return kCentre;
        return static_cast<int>(offset / SUBPEL_SLOT_SIZE);
    }
    static int score(const uint8_t*, int, const uint8_t* pred, int) {
        const int candidate = candidate_of(pred);
        return candidate == kCentre ? 1 << 24 : scores_[candidate];
    }
    static uint32_t code(const uint8_t*, int, const uint8_t* pred, int, int, bool, int16_t*, uint8_t*, uint8_t* count,
                         uint32_t* coded_ssd, uint32_t* pred_ssd) {
        const int candidate = candidate_of(pred);
        if (coded_.empty() || coded_.back() != candidate) coded_.push_back(candidate);
        *count = 0;
        *coded_ssd = *pred_ssd = static_cast<uint32_t>(block_ssds_[candidate]);
        return *pred_ssd;
    }

    static inline const uint8_t* pred_buf_;
    static inline int scores_[kCentre];
    static inline int block_ssds_[9];
    static inline std::vector<int> coded_;
    scripted_slot<sad_kernel> score_{sad<16, 16>, score};
    scripted_slot<block4x4_encode_ssd_inter_kernel> code_{block4x4_encode_ssd_inter, code};
};

// With both lambdas 0 a pre-score is the scripted score and an RD cost sixteen times the scripted SSD of a 4x4 block.
// Only pre-scores up to the lowest + 409/1024 of the spread are coded: the centre first, then candidates 7 down to 0,
// each replacing the best only when strictly cheaper.
TEST(RdRefinement, CodesOnlyThePreScoresWithinTheWindowAndTheCentreWinsTies) {
    const struct {
        const char* what;
        int scores[8];
        int centre_score;
        int block_ssds[9];  // by candidate, the centre last
        std::vector<int> coded;
        int chosen;
    } cases[] = {
        {.what = "100 to 1124: 509 is in, 510 out",
         .scores = {100, 1124, 509, 510, 700, 800, 900, 1000},
         .centre_score = 600,
         .block_ssds = {30, 0, 20, 0, 0, 0, 0, 0, 0},
         .coded = {2, 0},
         .chosen = 2},
        {.what = "0 to 3: the window is 1",
         .scores = {0, 3, 2, 1, 3, 3, 3, 3},
         .centre_score = 3,
         .block_ssds = {10, 0, 0, 10, 0, 0, 0, 0, 0},
         .coded = {3, 0},
         .chosen = 3},
        {.what = "nine equal: all coded, the centre wins a tie",
         .scores = {500, 500, 500, 500, 500, 500, 500, 500},
         .centre_score = 500,
         .block_ssds = {7, 7, 7, 7, 7, 7, 7, 7, 7},
         .coded = {8, 7, 6, 5, 4, 3, 2, 1, 0},
         .chosen = 8},
        {.what = "a higher candidate wins a tie below the centre",
         .scores = {500, 500, 500, 500, 500, 500, 500, 500},
         .centre_score = 500,
         .block_ssds = {5, 9, 9, 9, 9, 5, 9, 9, 9},
         .coded = {8, 7, 6, 5, 4, 3, 2, 1, 0},
         .chosen = 5},
        {.what = "0 to 2500: 998 is in, 999 out",
         .scores = {0, 2500, 999, 998, 2500, 2500, 2500, 2500},
         .centre_score = 2500,
         .block_ssds = {30, 0, 0, 20, 0, 0, 0, 0, 0},
         .coded = {3, 0},
         .chosen = 3},
        {.what = "a centre outside the window is never coded",
         .scores = {100, 1124, 300, 1124, 1124, 1124, 1124, 1124},
         .centre_score = 1000,
         .block_ssds = {30, 0, 40, 0, 0, 0, 0, 0, 0},
         .coded = {2, 0},
         .chosen = 0},
    };
    const motion_vector start{20, -12};
    for (const auto& c : cases) {
        motion_scene s(kWidthMbs, kHeightMbs, 26, 7, kFeatures, kTexture, {{kTexture, 0}});
        mb_context& mb = s.setup(kMb);
        mb.lambda_sad = mb.lambda_rd = 0;
        me_result r{start, c.centre_score};  // a first block's full-sample vector keeps the cost it is given
        inter_mask mask = 0xF;
        {
            const scripted_quarter_candidates scripted(mb, c.scores, c.block_ssds);
            me_refine_rd_16x16(s.enc(), LIST_0, 0, r, mask);
            EXPECT_EQ(scripted_quarter_candidates::coded(), c.coded) << c.what;
        }
        EXPECT_EQ(r.mv, start + SUBPEL_OFFSETS[c.chosen]) << c.what;
        EXPECT_EQ(r.cost, LUMA_BLOCKS * c.block_ssds[c.chosen]) << c.what;
        EXPECT_EQ(mask, 0) << c.what;
    }
}

// The SAD quarter step on the same scripted scores: with lambda 0 a candidate's cost is its score, and it moves the
// vector only when strictly below the best so far, which starts at the centre.
TEST(SubpelRefinement, QuarterStepMovesOnlyToAStrictlyCheaperCandidate) {
    const struct {
        const char* what;
        int scores[8];
        int chosen;
    } cases[] = {
        {"equal to the centre", {500, 500, 500, 500, 500, 500, 500, 500}, 8},
        {"the first of two equal ones", {500, 400, 400, 450, 400, 500, 500, 500}, 1},
        {"the last, strictly cheapest", {500, 400, 400, 450, 400, 500, 500, 399}, 7},
    };
    const motion_vector start{20, -12};
    const int unused[9] = {};
    for (const auto& c : cases) {
        motion_scene s(kWidthMbs, kHeightMbs, 26, 3, kFeatures, kTexture, {{kTexture, 0}});
        mb_context& mb = s.setup(kMb);
        mb.lambda_sad = 0;
        me_result r{start, 500};
        const scripted_quarter_candidates scripted(mb, c.scores, unused);
        me_refine_qpel_16x16(s.enc(), LIST_0, 0, r);
        EXPECT_EQ(r.mv, start + SUBPEL_OFFSETS[c.chosen]) << c.what;
        EXPECT_EQ(r.cost, c.chosen == 8 ? 500 : c.scores[c.chosen]) << c.what;
    }
}

TEST(PartitionSearch, ComparesAWeightedFirstReferenceThroughItsWeights) {
    constexpr int kWeight = 80;
    constexpr int kOffset = -10;
    const luma_fn brighter = [](int x, int y) {
        return std::clamp(((panned(5, -3)(x, y) * kWeight + 32) >> 6) + kOffset, 0, 255);
    };
    motion_scene s(kWidthMbs, kHeightMbs, 26, 3, kFeatures, brighter, {{kTexture, 0}, {kTexture, -2}});
    s.weight_first_reference(kWeight, kOffset);
    mb_context& mb = s.setup(kMb);
    enc_context& e = s.enc();
    const motion_vector pan{20, -12};
    const int rebase = me_lambda_rebase(mb, pan, mvp_median(mb, 16, LIST_0, 0, 0));

    const me_result weighted = me_integer_16x16(e, LIST_0, 0, {16, -8});
    EXPECT_EQ(weighted.mv, pan);
    EXPECT_EQ(weighted.cost, me_vector_cost(mb.lambda_me, pan, {}) + rebase);  // no SAD left
    // The second reference has no weights, and its search leaves the macroblock's analysis vector alone.
    mb.info->analysis_mv = motion_vector{-4, -4};
    const me_result plain = me_integer_16x16(e, LIST_0, 1, pan);
    EXPECT_GT(plain.cost, weighted.cost + 16 * 16);
    EXPECT_EQ(motion_vector(mb.info->analysis_mv), (motion_vector{-4, -4}));

    // A weighted centre is always measured again, here to its bits alone.
    me_result refined{pan, 12345};
    me_refine_qpel_16x16(e, LIST_0, 0, refined);
    EXPECT_EQ(refined.mv, pan);
    EXPECT_EQ(refined.cost, me_vector_cost(mb.lambda_sad, pan, {}));

    // The complete searches of B partitions compare with the plain reference.
    e.params.Feature = kFeatures & ~(FEATURE_HALF_SAMPLE | FEATURE_QUARTER_SAMPLE);
    const me_part_result part = me_search_part_8x8(e, LIST_0, 0, 0, pan);
    EXPECT_GT(part.cost, 64 * 4);
}

// The block kernels replaced by a cost field over positions, read back from the addresses that a search passes, so
// that the step limits and candidate orders of the searches can be seen.
class scripted_positions {
public:
    scripted_positions(const mb_context& mb, const picture& ref, std::function<int(int, int)> field) {
        src_ = mb.src[PLANE_Y];
        src_stride_ = mb.src_stride;
        ref_ = mb.ref_luma(ref);
        ref_stride_ = ref.rec_stride;
        field_ = std::move(field);
        visits_.clear();
        saved_ = {sad<16, 16>, sad<16, 8>, sad<8, 16>, sad<8, 8>};
        sad<16, 16> = sad<16, 8> = sad<8, 16> = sad<8, 8> = kernel;
    }
    ~scripted_positions() { std::tie(sad<16, 16>, sad<16, 8>, sad<8, 16>, sad<8, 8>) = saved_; }

    static const std::vector<std::pair<int, int>>& visits() { return visits_; }

private:
    static std::pair<int, int> decode(ptrdiff_t offset, int stride) {
        const int row = static_cast<int>((offset + stride / 2 + 1000 * ptrdiff_t{stride}) / stride) - 1000;
        return {static_cast<int>(offset - ptrdiff_t{row} * stride), row};
    }
    static int kernel(const uint8_t* a, int, const uint8_t* b, int) {
        const auto [bx, by] = decode(a - src_, src_stride_);
        const auto [rx, ry] = decode(b - ref_, ref_stride_);
        visits_.emplace_back(rx - bx, ry - by);
        return field_(rx - bx, ry - by);
    }

    static inline const uint8_t* src_;
    static inline int src_stride_;
    static inline const uint8_t* ref_;
    static inline int ref_stride_;
    static inline std::function<int(int, int)> field_;
    static inline std::vector<std::pair<int, int>> visits_;
    std::tuple<sad_kernel*, sad_kernel*, sad_kernel*, sad_kernel*> saved_;
};

// The pre-analysis tries the predictor at 2 bits of lambda_me against the bit-free zero vector, keeping the zero
// vector on a tie, then walks at most eight moves. The neighbours' vectors (1, 0), (3, 0) and (2, 1) in full samples
// make the predictor (2, 0), where no candidate lies.
TEST(Preanalysis, KeepsTheZeroVectorOnATieAndWalksAtMostEightMoves) {
    const luma_fn flat = [](int, int) { return 100; };
    const struct {
        const char* what;
        std::function<int(int, int)> field;
        motion_vector found;
    } cases[] = {
        {"the predictor at a tie", [](int x, int y) { return x == 2 && y == 0 ? 1000 - 2 * 4 : 1000; }, {0, 0}},
        {"the predictor one cheaper", [](int x, int y) { return x == 2 && y == 0 ? 1000 - 2 * 4 - 1 : 1000; }, {8, 0}},
        // From the candidate (2, 1), the nearest, eight moves down.
        {"a bowl far below", [](int x, int y) { return 1000 * ((x - 2) * (x - 2) + (y - 20) * (y - 20)); }, {8, 36}},
    };
    for (const auto& c : cases) {
        motion_scene s(kWidthMbs, kHeightMbs, 26, 1, kFeatures, flat, {{flat, 0}});
        picture& cur = *s.enc().cur_picture;
        cur.mb_infos[kMb - 1].analysis_mv = motion_vector{4, 0};
        cur.mb_infos[kMb - kWidthMbs].analysis_mv = motion_vector{12, 0};
        cur.mb_infos[kMb - kWidthMbs + 1].analysis_mv = motion_vector{8, 4};
        mb_context& mb = s.setup(kMb);
        mb.lambda_me = 4;
        const scripted_positions field(mb, s.reference(LIST_0, 0), c.field);
        me_preanalyse_mb(s.enc());
        EXPECT_EQ(motion_vector(mb.info->analysis_mv), c.found) << c.what;
        EXPECT_EQ(mb.info->analysis_ref, 0) << c.what;
    }
}

// A bowl far to the right: each diamond move gains one sample, so the end shows how many moves were allowed.
TEST(PartitionSearch, StepLimitsGrowWithListAndReferenceIndex) {
    const struct {
        int list;
        int ref;
        int moves;
    } cases[] = {{LIST_0, 0, 4}, {LIST_0, 1, 6}, {LIST_0, 2, 8}, {LIST_1, 0, 7}};
    for (const auto& c : cases) {
        const luma_fn flat = [](int, int) { return 100; };
        motion_scene s(kWidthMbs, kHeightMbs, 26, 1, kFeatures, flat, {{flat, 0}, {flat, -2}, {flat, -4}}, {{flat, 4}});
        mb_context& mb = s.setup(kMb);
        const scripted_positions field(mb, s.reference(c.list, c.ref),
                                       [](int x, int y) { return 1000 * ((x - 20) * (x - 20) + y * y); });
        const me_result r = c.list == LIST_0 ? me_integer_16x16(s.enc(), LIST_0, c.ref, {})
                                             : me_integer_16x16_l1(s.enc(), LIST_1, c.ref, {});
        EXPECT_EQ(r.mv, (motion_vector{4 * c.moves, 0})) << c.list << " " << c.ref;
    }
    // Every partition search has four moves.
    const luma_fn flat = [](int, int) { return 100; };
    motion_scene s(kWidthMbs, kHeightMbs, 26, 1, kFeatures, flat, {{flat, 0}});
    mb_context& mb = s.setup(kMb);
    const scripted_positions field(mb, s.reference(LIST_0, 0),
                                   [](int x, int y) { return 1000 * ((x - 20) * (x - 20) + y * y); });
    me_result quadrants[QUADRANTS];
    me_integer_8x8(s.enc(), LIST_0, 0, {}, quadrants);
    EXPECT_EQ(quadrants[0].mv, (motion_vector{16, 0}));
    s.enc().params.Feature = kFeatures & ~(FEATURE_HALF_SAMPLE | FEATURE_QUARTER_SAMPLE);  // full samples only
    const me_part_result part = me_search_part_8x8(s.enc(), LIST_0, 4, 0, {});
    EXPECT_EQ(part.mv, (motion_vector{16, 0}));
}

TEST(PartitionSearch, QuadrantsStartInsideTheWindowAndTryTheEarlierQuadrants) {
    const luma_fn flat = [](int, int) { return 100; };
    motion_scene s(kWidthMbs, kHeightMbs, 26, 1, kFeatures, flat, {{flat, 0}});
    mb_context& mb = s.setup(kMb);
    ASSERT_EQ(mb.window.max_x, 32);
    // Cheapest far left, so that every quadrant moves away from the clamped start.
    const scripted_positions field(mb, s.reference(LIST_0, 0),
                                   [](int x, int y) { return 1000 * (x + 40) + 10 * y * y; });
    me_result quadrants[QUADRANTS];
    me_integer_8x8(s.enc(), LIST_0, 0, {800, 0}, quadrants);  // 200 samples right
    const auto& v = scripted_positions::visits();
    ASSERT_FALSE(v.empty());
    EXPECT_EQ(v[0], std::make_pair(31, 0));  // the start, kept inside the window
    // Quadrant 3's search begins at the start, then tries its predictor and the results of quadrants 0, 1 and 2.
    std::vector<std::pair<int, int>> starts;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == std::make_pair(31, 0)) starts.push_back({static_cast<int>(i), 0});
    }
    ASSERT_EQ(starts.size(), 4u);
    const size_t q3 = static_cast<size_t>(starts[3].first);
    const motion_vector predictor = mvp_median(mb, 8, LIST_0, 12, 0);
    // A candidate is tried unless it is the best vector so far; with this field each one tried is cheaper.
    std::vector<std::pair<int, int>> expected = {{31, 0}};
    motion_vector best{4 * 31, 0};
    for (const motion_vector candidate : {predictor, quadrants[0].mv, quadrants[1].mv, quadrants[2].mv}) {
        if (candidate == best) continue;
        expected.emplace_back(candidate.x / 4, candidate.y / 4);
        if (candidate.x < best.x) best = candidate;
    }
    ASSERT_GE(v.size(), q3 + expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(v[q3 + i], expected[i]) << i;
}

TEST(PartitionSearch, WritesEachPartitionsMotionIntoItsOwnBlocksOfTheList) {
    motion_scene s(kWidthMbs, kHeightMbs, 26, 3, kFeatures, panned(5, -3), {{kTexture, 0}});
    mb_context& mb = s.setup(kMb);
    for (int b = 0; b < LUMA_BLOCKS; ++b) mb.blocks[b].entry->motion[LIST_1].mv = motion_vector{99, 99};
    const me_result quadrants[QUADRANTS] = {{{4, 0}, 0}, {{-8, 4}, 0}, {{0, 0}, 0}, {{16, 16}, 0}};
    me_result halves[2];
    me_integer_8x16(s.enc(), LIST_0, 0, {20, -12}, quadrants, halves);
    for (int b = 0; b < LUMA_BLOCKS; ++b) {
        const bool right = (b & 4) != 0;
        EXPECT_EQ(motion_vector(mb.blocks[b].entry->motion[LIST_0].mv), halves[right ? 1 : 0].mv) << b;
        EXPECT_EQ(mb.blocks[b].entry->motion[LIST_0].ref, 0) << b;
        EXPECT_EQ(motion_vector(mb.blocks[b].entry->motion[LIST_1].mv), (motion_vector{99, 99})) << b;
    }
    EXPECT_EQ(halves[0].mv, (motion_vector{20, -12}));
}

TEST(PartitionSearch, ZeroVectorStartsWithoutBitsInListZeroAndWithThemInListOne) {
    const luma_fn flat = [](int, int) { return 100; };
    motion_scene s(kWidthMbs, kHeightMbs, 26, 3, kFeatures, flat, {{flat, 0}}, {{flat, 4}});
    s.setup(kMb, {{0, 0}, {{8, 4}, {8, 4}}});
    enc_context& e = s.enc();
    const mb_context& mb = e.mb;
    const int rebase = (mb.lambda_sad - mb.lambda_me) * (me_se_bits(-8) + me_se_bits(-4));
    const me_result l0 = me_integer_16x16(e, LIST_0, 0, {0, 0});
    EXPECT_EQ(l0.mv, (motion_vector{0, 0}));
    EXPECT_EQ(l0.cost, rebase);  // may be negative where lambda_me is the larger
    const me_result l1 = me_integer_16x16_l1(e, LIST_1, 0, {0, 0});
    EXPECT_EQ(l1.mv, (motion_vector{8, 4}));  // the predictor is cheaper in bits than (0, 0)
    EXPECT_EQ(l1.cost, (mb.lambda_sad) * 2);
}

TEST(PartitionSearch, ListOneCandidateIsTheListZeroVectorCarriedToItsDistance) {
    const struct {
        int l0_poc, l1_poc;
        motion_vector motion;  // of the list-1 reference, found only through the candidate
    } cases[] = {
        {1, 4, {-80, 40}},  // twice as far ahead as behind
        {0, 0, {-40, 20}},  // list 1 behind too: unscaled
        {2, 4, {-40, 20}},  // list 0 at the current picture's own order count: unscaled
    };
    for (const auto& c : cases) {
        const luma_fn list1 = [m = c.motion](int x, int y) { return noise_sample(x - m.x / 4, y - m.y / 4); };
        motion_scene s(kWidthMbs, kHeightMbs, 26, 1, kFeatures, kNoise, {{kTexture, c.l0_poc}}, {{list1, c.l1_poc}});
        s.setup(kMb);
        const me_result r = me_integer_16x16_l1(s.enc(), LIST_1, 0, {-40, 20});
        EXPECT_EQ(r.mv, c.motion) << c.l0_poc << " " << c.l1_poc;
    }
}

TEST(PartitionSearch, CompleteSearchRefinesOnlyAsTheFlagsAsk) {
    const luma_fn current = seen_through(kTexture, {21, -10});
    const motion_vector quadrants[QUADRANTS] = {};
    const struct {
        uint32_t features;
        int speed;
        bool fractional;
        bool rd;
    } cases[] = {
        {kFeatures & ~(FEATURE_HALF_SAMPLE | FEATURE_QUARTER_SAMPLE), 5, false, false},
        {kFeatures & ~FEATURE_HALF_SAMPLE, 5, false, false},  // quarter without half: no step at all
        {kFeatures & ~FEATURE_QUARTER_SAMPLE, 5, true, false},
        {kFeatures, 4, true, false},
        {kFeatures, 5, true, true},
    };
    for (const auto& c : cases) {
        motion_scene s(kWidthMbs, kHeightMbs, 26, c.speed, c.features | FEATURE_HALF_SAMPLE, current, {{kTexture, 0}});
        s.enc().params.Feature = c.features;
        mb_context& mb = s.setup(kMb);
        const me_part_result r = me_search_part_16x8(s.enc(), LIST_0, 8, 0, {20, -12}, quadrants);
        EXPECT_EQ(r.mv.x % 4 == 0 && r.mv.y % 4 == 0, !c.fractional) << c.features << " " << c.speed;
        // Before a rate-distortion step the mask is the partition's quadrants; after it, what its choice keeps.
        const int expected_mask = c.rd ? (r.mask & 12) : 12;
        EXPECT_EQ(r.mask, expected_mask) << c.features;
        for (int b = 8; b < LUMA_BLOCKS; ++b) EXPECT_EQ(mb.blocks[b].entry->motion[LIST_0].ref, -1) << b;
    }
}

}  // namespace
}  // namespace orbu
