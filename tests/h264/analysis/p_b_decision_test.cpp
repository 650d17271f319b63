// The P and B decisions on one macroblock of drawn pictures: the gate of the rate-control figures, the comparison with
// intra, ties between references, lists and shapes, the header bits of each shape and the skip tests. Where a rule
// weighs costs, the costs are scripted: through the SAD slots, or by flat pictures whose every distortion is known.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <utility>
#include <vector>

#include "h264/analysis/b_decision.h"
#include "h264/analysis/mode_decision.h"
#include "h264/analysis/p_decision.h"
#include "h264/analysis/preanalysis.h"
#include "h264/analysis/skip_tests.h"
#include "h264/core/records/qp_tables.h"
#include "h264/kernels/distortion.h"
#include "h264/kernels/quantiser.h"
#include "h264/kernels/transform.h"
#include "tests/h264/analysis/motion_scene.h"
#include "tests/h264/analysis/scripted_slot.h"

namespace orbu {
namespace {

constexpr int kMb = 5;  // at (16, 16), with all four neighbours
constexpr uint32_t kFeatures = FEATURE_DEFAULT;
const luma_fn kTexture = panned(0, 0);
const luma_fn kNoise = [](int x, int y) { return noise_sample(x, y); };

bool is_intra(mb_code type) { return type == MB_I16X16 || type == MB_I4X4 || type == MB_PCM; }

constexpr uint32_t kWholeSamples = kFeatures & ~uint32_t{FEATURE_HALF_SAMPLE | FEATURE_QUARTER_SAMPLE};
const partition_motion kIntraNeighbours = single_list_motion(LIST_0, NO_REFERENCE, {});

luma_fn flat_luma(int value) {
    return [value](int, int) { return value; };
}

// A list-1 reference, which makes the picture a B picture, or none.
std::vector<motion_scene::reference_setup> list1_if(bool b_picture) {
    if (!b_picture) return {};
    return {{kTexture, 4}};
}

// Adds `delta` to the source sample (x, y) of the macroblock's chroma plane.
void touch_chroma(mb_context& mb, int plane, int x, int y, int delta) {
    uint8_t* sample = const_cast<uint8_t*>(mb.src[plane]) + y * (mb.src_stride / 2) + x;
    *sample = static_cast<uint8_t>(*sample + delta);
}

void fill_chroma(mb_context& mb, int plane, int value) {
    for (int y = 0; y < CHROMA_MB_SIZE; ++y) {
        for (int x = 0; x < CHROMA_MB_SIZE; ++x) {
            touch_chroma(mb, plane, x, y, value - mb.src[plane][y * (mb.src_stride / 2) + x]);
        }
    }
}

// a, the activity of the source's 4x4 blocks, against b, the pre-analysis cost: inter is left out when
// 1024 a < 512 b and a >= 255, intra when 1024 b < 682 a; both only below speed 7 and up to QP 35.
TEST(ModeDecision, RateControlFiguresGateInterAndIntraOnEachSideOfTheirRatios) {
    const struct {
        const char* what;
        int speed;
        int qp;
        int a;
        int b;
        bool inter = true;
        bool intra = true;
        bool i_picture = false;
    } cases[] = {
        {.what = "b above 2 a", .speed = 3, .qp = 26, .a = 1000, .b = 2001, .inter = false},
        {.what = "b of 2 a", .speed = 3, .qp = 26, .a = 1000, .b = 2000},
        {.what = "a of 255", .speed = 3, .qp = 26, .a = 255, .b = 511, .inter = false},
        {.what = "a below 255", .speed = 3, .qp = 26, .a = 254, .b = 5000},
        {.what = "b below 682/1024 a", .speed = 5, .qp = 26, .a = 1024, .b = 681, .intra = false},
        {.what = "b of 682/1024 a", .speed = 5, .qp = 26, .a = 1024, .b = 682},
        {.what = "QP 35 is gated", .speed = 6, .qp = 35, .a = 1024, .b = 681, .intra = false},
        {.what = "QP 36 keeps intra", .speed = 6, .qp = 36, .a = 1024, .b = 681},
        {.what = "QP 36 keeps inter", .speed = 6, .qp = 36, .a = 255, .b = 511},
        {.what = "speed 7 keeps inter", .speed = 7, .qp = 26, .a = 255, .b = 511},
        {.what = "speed 7 keeps intra", .speed = 7, .qp = 26, .a = 1024, .b = 0},
        {.what = "an I picture", .speed = 3, .qp = 26, .a = 1024, .b = 0, .inter = false, .i_picture = true},
    };
    for (const auto& c : cases) {
        motion_scene s(4, 3, c.qp, c.speed, kFeatures, kTexture, {{kTexture, 0}});
        mb_context& mb = s.setup(kMb);
        mb.record->qp.luma = static_cast<uint8_t>(c.qp);
        mb.rc_entry->act4 = static_cast<uint16_t>(c.a);
        mb.rc_entry->inter_cost = static_cast<uint16_t>(c.b);
        if (c.i_picture) s.enc().slice.slice_type = SLICE_I;
        const analysis_gate gate = md_analysis_gate(s.enc());
        EXPECT_EQ(gate.inter, c.inter) << c.what;
        EXPECT_EQ(gate.intra, c.intra) << c.what;
        EXPECT_EQ(gate.activity, c.a) << c.what;
        EXPECT_EQ(gate.preanalysis, c.b) << c.what;
    }
}

// Without intra prediction the intra candidate is I_PCM at 2048 lambdas, so whether intra was looked at, and how a
// tie falls, shows in the type that the comparison writes.
TEST(ModeDecision, IntraIsWeighedWhereTheRuleLooksAtItAndWinsOnlyWhenStrictlyCheaper) {
    constexpr int kLambdaSad = 3;
    constexpr int kLambdaRd = 5;
    constexpr int kFar = 1000000;
    const struct {
        const char* what;
        bool b_picture = false;
        int speed;
        mb_code inter = MB_16X16;
        int over_pcm = kFar;  // the inter cost less the I_PCM cost
        bool gate_intra = true;
        int a = 0;  // activity, against a pre-analysis cost of 200
        bool intra_wins;
    } cases[] = {
        {.what = "P skip, speed 3, a < b", .speed = 3, .inter = MB_SKIP, .a = 100, .intra_wins = false},
        {.what = "P skip, speed 4, a < b", .speed = 4, .inter = MB_SKIP, .a = 199, .intra_wins = true},
        {.what = "P skip, speed 4, a = b", .speed = 4, .inter = MB_SKIP, .a = 200, .intra_wins = false},
        {.what = "P skip, speed 6, a > b", .speed = 6, .inter = MB_SKIP, .a = 300, .intra_wins = false},
        {.what = "P skip, speed 7, a > b", .speed = 7, .inter = MB_SKIP, .a = 300, .intra_wins = true},
        {.what = "P 16x16, speed 1, a > b", .speed = 1, .a = 300, .intra_wins = true},
        {.what = "P, intra gated off", .speed = 5, .gate_intra = false, .intra_wins = false},
        {.what = "B skip, speed 1, a > b",
         .b_picture = true,
         .speed = 1,
         .inter = MB_SKIP,
         .a = 300,
         .intra_wins = true},
        {.what = "B, intra gated off", .b_picture = true, .speed = 4, .gate_intra = false, .intra_wins = false},
        {.what = "SAD domain tie", .speed = 3, .over_pcm = 0, .intra_wins = false},
        {.what = "SAD domain, one more", .speed = 3, .over_pcm = 1, .intra_wins = true},
        {.what = "RD domain tie", .b_picture = true, .speed = 4, .over_pcm = 0, .intra_wins = false},
        {.what = "RD domain, one more", .speed = 4, .over_pcm = 1, .intra_wins = true},
    };
    for (const auto& c : cases) {
        const uint32_t features = (kFeatures | FEATURE_B_PICTURES) & ~uint32_t{FEATURE_INTRA_PREDICTION};
        motion_scene s(4, 3, 26, c.speed, features, kTexture, {{kTexture, 0}}, list1_if(c.b_picture));
        mb_context& mb = s.setup(kMb);
        mb.lambda_sad = kLambdaSad;
        mb.lambda_rd = kLambdaRd;
        const int pcm = 2048 * (c.speed >= 4 ? kLambdaRd : kLambdaSad);
        inter_decision inter{};
        inter.cost = pcm + c.over_pcm;
        inter.mb_type = c.inter;
        for (sub_code& sub_type : inter.sub_types) sub_type = SUB_NONE;
        md_choose(s.enc(), {.inter = true, .intra = c.gate_intra, .activity = c.a, .preanalysis = 200}, &inter);
        EXPECT_EQ(mb.record->mb_type, c.intra_wins ? MB_PCM : c.inter) << c.what;
    }
}

TEST(ModeDecision, InterWritesEachPartitionsMotionAndTheSubTypesOfItsMask) {
    const partition_motion motion[QUADRANTS] = {single_list_motion(LIST_0, 0, {4, -8}),
                                                single_list_motion(LIST_0, 0, {12, 0}),
                                                {{0, 0}, {{-4, 4}, {8, 8}}},
                                                single_list_motion(LIST_1, 0, {0, 16})};
    constexpr sub_code kNone[QUADRANTS] = {SUB_NONE, SUB_NONE, SUB_NONE, SUB_NONE};
    const struct {
        bool b_picture;
        inter_mask mask;
        const sub_code* chosen;  // the B decision's sub-types
        sub_code written[QUADRANTS];
    } cases[] = {
        // P: a kept residual makes the quadrant 8x8, a dropped one takes the no-residual sub-type.
        {.b_picture = false,
         .mask = 0x5,
         .chosen = kNone,
         .written = {SUB_8X8, SUB_NO_RESIDUAL, SUB_8X8, SUB_NO_RESIDUAL}},
        {.b_picture = false,
         .mask = 0xA,
         .chosen = kNone,
         .written = {SUB_NO_RESIDUAL, SUB_8X8, SUB_NO_RESIDUAL, SUB_8X8}},
        // B: a kept residual takes the B decision's own sub-type.
        {.b_picture = true,
         .mask = 0x3,
         .chosen = nullptr,
         .written = {SUB_DIRECT, SUB_8X8, SUB_NO_RESIDUAL, SUB_NO_RESIDUAL}},
    };
    constexpr sub_code kBChosen[QUADRANTS] = {SUB_DIRECT, SUB_8X8, SUB_8X8, SUB_DIRECT};
    for (const auto& c : cases) {
        motion_scene s(4, 3, 26, 3, kFeatures, kTexture, {{kTexture, 0}}, list1_if(c.b_picture));
        mb_context& mb = s.setup(kMb);
        inter_decision inter{};
        inter.cost = 0;  // intra is never cheaper
        inter.mb_type = MB_8X8;
        inter.mask = c.mask;
        const sub_code* chosen = c.chosen ? c.chosen : kBChosen;
        std::copy(chosen, chosen + QUADRANTS, inter.sub_types);
        std::copy(std::begin(motion), std::end(motion), inter.motion);
        md_choose(s.enc(), {.inter = true, .intra = true, .activity = 0, .preanalysis = 0}, &inter);
        EXPECT_EQ(mb.record->mb_type, MB_8X8);
        for (int q = 0; q < QUADRANTS; ++q) {
            EXPECT_EQ(mb.record->sub_types[q], c.written[q]) << int(c.mask) << " quadrant " << q;
            const mv_entry& entry = *mb.blocks[4 * q].entry;
            for (int list = 0; list < LIST_COUNT; ++list) {
                EXPECT_EQ(entry.motion[list].ref, motion[q].ref[list]) << q;
                EXPECT_EQ(motion_vector(entry.motion[list].mv), motion[q].mv[list]) << q;
            }
        }
    }
}

TEST(ModeDecision, BMacroblocksAreDecidedWithDoubledLambdas) {
    for (const bool b_picture : {false, true}) {
        motion_scene s(4, 3, 26, 1, kFeatures, kTexture, {{kTexture, 0}}, list1_if(b_picture));
        mb_context& mb = s.setup(kMb);
        const int sad = mb.lambda_sad;
        const int rd = mb.lambda_rd;
        md_decide_mb(s.enc());
        EXPECT_EQ(mb.lambda_sad, b_picture ? 2 * sad : sad);
        EXPECT_EQ(mb.lambda_rd, b_picture ? 2 * rd : rd);
    }
}

// The SAD slots answer by block size alone, so every search stays where it starts and each shape's cost is its SADs,
// the bits of its zero vectors and its header bits.
struct shape_sads {
    int whole;      // 16x16
    int halves[2];  // 16x8, 8x16
    int quadrant;   // 8x8
};

class scripted_shape_sads {
public:
    explicit scripted_shape_sads(const shape_sads& sads) { sads_ = sads; }

private:
    template <int Width, int Height>
    static int kernel(const uint8_t*, int, const uint8_t*, int) {
        if constexpr (Width == 16 && Height == 16) return sads_.whole;
        if constexpr (Width == 16 && Height == 8) return sads_.halves[0];
        if constexpr (Width == 8 && Height == 16) return sads_.halves[1];
        return sads_.quadrant;
    }
    static int below(const uint8_t* a, int as, const uint8_t* b, int bs, int) { return kernel<16, 16>(a, as, b, bs); }

    static inline shape_sads sads_;
    scripted_slot<sad_kernel> s16x16_{sad<16, 16>, kernel<16, 16>};
    scripted_slot<sad_kernel> s16x8_{sad<16, 8>, kernel<16, 8>};
    scripted_slot<sad_kernel> s8x16_{sad<8, 16>, kernel<8, 16>};
    scripted_slot<sad_kernel> s8x8_{sad<8, 8>, kernel<8, 8>};
    scripted_slot<sad_below_kernel> below_{sad_16x16_below, below};
};

// With lambda 10 and zero vectors that cost 2 bits each: 16x16 = its SAD, 8x8 = 4 SADs + 8 + 15 - 4 lambdas on
// reference 0, 16x8 and 8x16 = 2 SADs + 4 + 9 lambdas. The halves are searched only when 8x8 less 10 lambdas (the
// 2 + 2 vector bits that merging saves, and 6) stays below 16x16.
TEST(PDecision, SadDomainShapesPayTheirHeaderBitsAndEarlierShapesWinTies) {
    constexpr int kLambda = 10;
    const struct {
        const char* what;
        shape_sads sads;
        mb_code wins;
        int cost;
        bool halves_searched = true;
    } cases[] = {
        {.what = "8x8 far dearer",
         .sads = {1000, {1000, 1000}, 1000},
         .wins = MB_16X16,
         .cost = 1000,
         .halves_searched = false},
        {.what = "8x8 ties 16x16", .sads = {1190, {5000, 5000}, 250}, .wins = MB_16X16, .cost = 1190},
        {.what = "8x8 cheaper by 4", .sads = {1190, {5000, 5000}, 249}, .wins = MB_8X8, .cost = 1186},
        {.what = "16x8 ties 8x8", .sads = {1190, {528, 5000}, 249}, .wins = MB_8X8, .cost = 1186},
        {.what = "16x8 cheaper by 2", .sads = {1190, {527, 5000}, 249}, .wins = MB_16X8, .cost = 1184},
        {.what = "8x16 ties 16x8", .sads = {1190, {527, 527}, 249}, .wins = MB_16X8, .cost = 1184},
        {.what = "8x16 cheaper by 2", .sads = {1190, {527, 526}, 249}, .wins = MB_8X16, .cost = 1182},
        {.what = "pruned at equality",
         .sads = {1090, {0, 0}, 250},
         .wins = MB_16X16,
         .cost = 1090,
         .halves_searched = false},
        {.what = "searched one above", .sads = {1091, {0, 0}, 250}, .wins = MB_16X8, .cost = 130},
    };
    for (const auto& c : cases) {
        // Noise against a texture: the skip test fails before any search.
        motion_scene s(4, 3, 26, 3, kWholeSamples, kNoise, {{kTexture, 0}});
        mb_context& mb = s.setup(kMb);
        mb.lambda_sad = mb.lambda_me = kLambda;
        const scripted_shape_sads sads(c.sads);
        p_decision d;
        md_decide_p_mb(s.enc(), d);
        EXPECT_EQ(d.mb_type, c.wins) << c.what;
        EXPECT_EQ(d.cost, c.cost) << c.what;
        EXPECT_EQ(d.p16x16.cost, c.sads.whole) << c.what;
        EXPECT_EQ(d.p8x8.cost, 4 * c.sads.quadrant + 19 * kLambda) << c.what;
        for (int i = 0; i < 2; ++i) {
            const p_shape<2>& half = i == 0 ? d.p16x8 : d.p8x16;
            EXPECT_EQ(half.cost, c.halves_searched ? 2 * c.sads.halves[i] + 13 * kLambda : MAX_COST) << c.what;
        }
    }
}

// The skip SSD, scripted through the 16x16 SSD slot that only the skip candidate uses here.
class scripted_skip_ssd {
public:
    explicit scripted_skip_ssd(int ssd) { ssd_ = ssd; }

private:
    static int kernel(const uint8_t*, int, const uint8_t*, int) { return ssd_; }
    static inline int ssd_;
    scripted_slot<ssd_kernel> slot_{ssd<16, 16>, kernel};
};

// The picture is its reference, so 16x16 at the zero vector costs its header and vector bits alone: 5 + 2 lambdas.
// Below speed 7 a skip strictly cheaper ends the search; at 7 it competes in the final choice. Without the chroma
// switch a skip whose chroma SSD exceeds 2048 is ruled out; with it, the chroma counts on both sides. Below speed 4
// the skip test decides, and 2048 is the limit whatever the switch.
TEST(PDecision, SkipWinsOnlyStrictlyBelow16x16AndNotOverAChromaChange) {
    constexpr int kLambda = 50;
    constexpr int k16x16 = 7 * kLambda;
    constexpr int kTested = -1;  // the skip test of the lower speeds decides
    const struct {
        const char* what;
        int speed;
        int qp = 26;
        int skip_ssd;
        int chroma = 0;  // 2048 is two samples 32 off, 2049 one more 1 off
        bool cartoon = false;
        bool skip;
    } cases[] = {
        {.what = "early skip, one below", .speed = 4, .skip_ssd = k16x16 - 1, .skip = true},
        {.what = "early skip, a tie", .speed = 4, .skip_ssd = k16x16, .skip = false},
        {.what = "speed 5, one below", .speed = 5, .skip_ssd = k16x16 - 1, .skip = true},
        {.what = "speed 7, one below", .speed = 7, .skip_ssd = k16x16 - 1, .skip = true},
        {.what = "speed 7, a tie", .speed = 7, .skip_ssd = k16x16, .skip = false},
        {.what = "chroma 2048", .speed = 4, .skip_ssd = 0, .chroma = 2048, .skip = true},
        {.what = "chroma 2049", .speed = 4, .skip_ssd = 0, .chroma = 2049, .skip = false},
        {.what = "chroma 2049, speed 7", .speed = 7, .skip_ssd = 0, .chroma = 2049, .skip = false},
        // At QP 51 the chroma residual is dropped, so 16x16 carries the chroma SSD of the skip.
        {.what = "chroma 2049, isCartoon",
         .speed = 4,
         .qp = 51,
         .skip_ssd = 0,
         .chroma = 2049,
         .cartoon = true,
         .skip = true},
        {.what = "chroma 2049, QP 51", .speed = 4, .qp = 51, .skip_ssd = 0, .chroma = 2049, .skip = false},
        {.what = "speed 2, chroma 2048", .speed = 2, .skip_ssd = kTested, .chroma = 2048, .skip = true},
        {.what = "speed 2, chroma 2049", .speed = 2, .skip_ssd = kTested, .chroma = 2049, .skip = false},
        {.what = "speed 2, chroma 2049, isCartoon",
         .speed = 2,
         .skip_ssd = kTested,
         .chroma = 2049,
         .cartoon = true,
         .skip = false},
    };
    for (const auto& c : cases) {
        motion_scene s(4, 3, c.qp, c.speed, kWholeSamples, kTexture, {{kTexture, 0}});
        s.enc().params.isCartoon = c.cartoon;
        mb_context& mb = s.setup(kMb, kIntraNeighbours);
        mb.lambda_rd = kLambda;
        if (c.chroma >= 2048) {
            touch_chroma(mb, PLANE_CB, 0, 0, 32);
            touch_chroma(mb, PLANE_CB, 5, 3, 32);
        }
        if (c.chroma == 2049) touch_chroma(mb, PLANE_CR, 2, 6, 1);
        ASSERT_EQ(md_pskip_chroma_ssd(s.enc()), c.chroma) << c.what;
        p_decision d;
        if (c.skip_ssd == kTested) {
            md_decide_p_mb(s.enc(), d);
        } else {
            const scripted_skip_ssd skip(c.skip_ssd);
            md_decide_p_mb(s.enc(), d);
        }
        EXPECT_EQ(d.mb_type == MB_SKIP, c.skip) << c.what << ": " << int(d.mb_type);
        if (c.skip) {
            EXPECT_EQ(d.cost, std::max(c.skip_ssd, 0)) << c.what;
            EXPECT_EQ(d.mask, 0) << c.what;
        } else if (c.skip_ssd != kTested && c.chroma == 0) {
            EXPECT_EQ(d.cost, k16x16) << c.what;
        }
    }
}

TEST(PDecision, ChromaWeighsInWithIsCartoonOrAWeightedFirstReference) {
    for (const bool cartoon : {false, true}) {
        for (const bool weighted : {false, true}) {
            motion_scene s(4, 3, 26, 4, kFeatures, kTexture, {{kTexture, 0}});
            s.enc().params.isCartoon = cartoon;
            if (weighted) s.weight_first_reference(64, 0);
            EXPECT_EQ(md_p_chroma_switch(s.enc()), cartoon || weighted) << cartoon << weighted;
        }
    }
}

TEST(PDecision, TheRateControlFiguresSwitchInterOrIntraOff) {
    for (int speed : {1, 3, 5}) {
        // A reference that has nothing to do with the picture: left alone, intra would win.
        motion_scene s(4, 3, 26, speed, kFeatures, kNoise, {{kTexture, 0}});
        mb_context& mb = s.setup(kMb);
        mb.rc_entry->act4 = 2000;
        mb.rc_entry->inter_cost = 0;  // the pre-analysis found it cheap: intra is not looked at
        md_decide_mb(s.enc());
        EXPECT_FALSE(is_intra(mb.record->mb_type)) << speed;

        motion_scene t(4, 3, 26, speed, kFeatures, kTexture, {{kTexture, 0}});
        mb_context& still = t.setup(kMb);
        still.rc_entry->act4 = 300;
        still.rc_entry->inter_cost = 65535;  // no pre-analysis: a busy macroblock goes intra without a search
        md_decide_mb(t.enc());
        EXPECT_TRUE(is_intra(still.record->mb_type)) << speed;
    }
}

TEST(PDecision, AnEqualSecondReferenceReplacesNoShape) {
    for (int speed : {1, 4, 5, 7}) {
        // With intra neighbours both references see the same predictors, so their costs are equal.
        motion_scene s(4, 3, 26, speed, kFeatures, panned(2, 1), {{kTexture, 0}, {kTexture, -2}});
        s.setup(kMb, single_list_motion(LIST_0, NO_REFERENCE, {}));
        p_decision d;
        md_decide_p_mb(s.enc(), d);
        if (d.mb_type == MB_SKIP) continue;
        EXPECT_EQ(d.p16x16.ref, 0) << speed;
        EXPECT_EQ(d.p8x8.ref, 0) << speed;
        EXPECT_EQ(d.p16x8.ref, 0) << speed;
        EXPECT_EQ(d.p8x16.ref, 0) << speed;
        EXPECT_EQ(d.p16x16.mvs[0], (motion_vector{8, 4})) << speed;
    }
}

TEST(PDecision, AStillMacroblockIsSkippedWithoutASearchBelowLevel4) {
    motion_scene s(4, 3, 26, 2, kFeatures, kTexture, {{kTexture, 0}});
    s.setup(kMb);
    EXPECT_TRUE(me_pskip_test(s.enc()));
    p_decision d;
    md_decide_p_mb(s.enc(), d);
    EXPECT_EQ(d.mb_type, MB_SKIP);
    EXPECT_EQ(d.cost, 0);
    EXPECT_EQ(s.enc().mb.info->analysis_mv, (stored_vector{0, 0}));  // left as the pre-analysis had it

    motion_scene moved(4, 3, 26, 2, kFeatures, panned(3, 0), {{kTexture, 0}});
    moved.setup(kMb);
    EXPECT_FALSE(me_pskip_test(moved.enc()));
}

TEST(BDecision, ATieBetweenTheListsGoesToList1) {
    for (int speed : {1, 4, 7}) {
        // Both references hold the picture itself: list 0 and list 1 cost the same.
        motion_scene s(4, 3, 26, speed, kFeatures | FEATURE_B_PICTURES, panned(1, 2), {{panned(1, 2), 0}},
                       {{panned(1, 2), 4}});
        s.enc().slice.direct_spatial_mv_pred_flag = true;
        s.setup(kMb);
        s.enc().mb.lambda_sad *= 2;
        s.enc().mb.lambda_rd *= 2;
        b_decision d;
        md_decide_b_mb(s.enc(), d);
        if (d.mb_type == MB_SKIP && speed < 4) continue;  // decided before any search
        EXPECT_TRUE(d.motion_16x16.uses(LIST_1) && !d.motion_16x16.uses(LIST_0)) << speed;
    }
}

TEST(BDecision, AStillMacroblockIsSkippedWithCostZeroBelowLevel4) {
    motion_scene s(4, 3, 26, 3, kFeatures | FEATURE_B_PICTURES, kTexture, {{kTexture, 0}}, {{kTexture, 4}});
    s.enc().slice.direct_spatial_mv_pred_flag = true;
    s.setup(kMb);
    int cost = -1;
    EXPECT_TRUE(me_bdirect8x8_skip_test(s.enc(), cost));
    EXPECT_GE(cost, 0);
    EXPECT_TRUE(md_bdirect_chroma_skip_test(s.enc()));
    b_decision d;
    md_decide_b_mb(s.enc(), d);
    EXPECT_EQ(d.mb_type, MB_SKIP);
    EXPECT_EQ(d.cost, 0);

    // Noise against a texture fails the test, and its cost is still reported.
    motion_scene n(4, 3, 26, 3, kFeatures | FEATURE_B_PICTURES, kNoise, {{kTexture, 0}}, {{kTexture, 4}});
    n.setup(kMb);
    cost = -1;
    EXPECT_FALSE(me_bdirect8x8_skip_test(n.enc(), cost));
    EXPECT_GT(cost, 0);
}

// SADs scripted by what a 16x16 block is compared with: a list's reference, or pred_buf, which holds first the direct
// prediction and then both lists combined.
struct b_sads {
    int list0 = 1000;
    int list1 = 980;
    int direct = 5000;
    int both = 5000;
};

class scripted_b_sads {
public:
    scripted_b_sads(motion_scene& s, const b_sads& sads) {
        sads_ = sads;
        pred_calls_ = 0;
        pred_buf_ = reinterpret_cast<uintptr_t>(s.enc().mb.pred_buf);
        const picture& list1 = s.reference(LIST_1, 0);
        list1_begin_ = reinterpret_cast<uintptr_t>(list1.rec_y - list1.pad_y * list1.rec_stride - list1.pad_x);
        list1_end_ = list1_begin_ + uintptr_t(list1.rec_stride) * (list1.height + 2 * list1.pad_y);
    }

private:
    static int kernel(const uint8_t*, int, const uint8_t* b, int) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(b);
        if (at == pred_buf_) return pred_calls_++ == 0 ? sads_.direct : sads_.both;
        return at >= list1_begin_ && at < list1_end_ ? sads_.list1 : sads_.list0;
    }
    static int below(const uint8_t* a, int as, const uint8_t* b, int bs, int) { return kernel(a, as, b, bs); }

    static inline b_sads sads_;
    static inline int pred_calls_;
    static inline uintptr_t pred_buf_;
    static inline uintptr_t list1_begin_;
    static inline uintptr_t list1_end_;
    scripted_slot<sad_kernel> sad_{sad<16, 16>, kernel};
    scripted_slot<sad_below_kernel> below_{sad_16x16_below, below};
};

enum class lists { l0, l1, both };

std::ostream& operator<<(std::ostream& out, lists kind) {
    return out << (kind == lists::l0 ? "list 0" : kind == lists::l1 ? "list 1" : "both lists");
}

lists lists_of(const partition_motion& motion) {
    if (motion.uses(LIST_0) && motion.uses(LIST_1)) return lists::both;
    return motion.uses(LIST_0) ? lists::l0 : lists::l1;
}

// Below speed 4, with lambda 10 and every vector zero: list 0 = its SAD + 10 lambdas, list 1 = its SAD + 2 + 10
// (its search starts with the bits of the zero vector), both = their SAD + 4 + 12, direct = its SAD + 8.
TEST(BDecision, SadDomainCandidatesPayTheirHeaderBitsAndTiesFallAsTheRuleSays) {
    constexpr int kLambda = 10;
    const struct {
        const char* what;
        b_sads sads;
        mb_code wins = MB_16X16;
        lists kind;
        int cost;
    } cases[] = {
        {.what = "single lists tie", .sads = {}, .kind = lists::l1, .cost = 1100},
        {.what = "list 1 dearer by one", .sads = {.list1 = 981}, .kind = lists::l0, .cost = 1100},
        {.what = "list 1 cheaper by one", .sads = {.list1 = 979}, .kind = lists::l1, .cost = 1099},
        {.what = "both tie the single lists", .sads = {.both = 940}, .kind = lists::l1, .cost = 1100},
        {.what = "both cheaper by one", .sads = {.both = 939}, .kind = lists::both, .cost = 1099},
        {.what = "both tie list 0 alone", .sads = {.list1 = 990, .both = 940}, .kind = lists::l0, .cost = 1100},
        {.what = "both tie list 1 alone", .sads = {.list0 = 1010, .both = 940}, .kind = lists::l1, .cost = 1100},
        {.what = "direct ties", .sads = {.direct = 1020}, .kind = lists::l1, .cost = 1100},
        {.what = "direct cheaper by one", .sads = {.direct = 1019}, .wins = MB_DIRECT, .kind = lists::l1, .cost = 1099},
    };
    for (const auto& c : cases) {
        // Noise against textures: the direct skip test fails.
        motion_scene s(4, 3, 26, 3, kWholeSamples | FEATURE_B_PICTURES, kNoise, {{kTexture, 0}}, {{kTexture, 4}});
        s.enc().slice.direct_spatial_mv_pred_flag = true;
        mb_context& mb = s.setup(kMb);
        mb.lambda_sad = mb.lambda_me = kLambda;
        const scripted_b_sads sads(s, c.sads);
        b_decision d;
        md_decide_b_mb(s.enc(), d);
        EXPECT_EQ(d.mb_type, c.wins) << c.what;
        EXPECT_EQ(d.cost, c.cost) << c.what;
        EXPECT_EQ(lists_of(d.motion_16x16), c.kind) << c.what;
        EXPECT_EQ(d.direct_cost, c.sads.direct + 8 * kLambda) << c.what;
    }
}

// Flat pictures at QP 51, where no residual survives: every distortion is 256 (or 128, 64) times a squared difference
// of sample values, and every vector is zero at 2 bits a list. The 16x16 costs add 5 lambdas of header: list 0 and
// list 1 then 8, both 10, direct 6. A chroma source far from its prediction fails the chroma skip test.
struct flat_b_scene {
    int source = 100;
    int list0 = 99;
    int list1 = 101;
    int lambda = 64;
    int speed = 4;
    bool chroma_skips = false;
    bool list0_neighbours = false;  // else intra neighbours
};

class flat_b_picture : public motion_scene {
public:
    flat_b_picture(const flat_b_scene& f, const luma_fn& source)
        : motion_scene(4, 3, 51, f.speed, kWholeSamples | FEATURE_B_PICTURES, source, {{flat_luma(f.list0), 0}},
                       {{flat_luma(f.list1), 4}}) {
        enc().slice.direct_spatial_mv_pred_flag = true;
        mb_context& mb = setup(kMb, f.list0_neighbours ? single_list_motion(LIST_0, 0, {}) : kIntraNeighbours);
        mb.lambda_rd = f.lambda;
        if (!f.chroma_skips) fill_chroma(mb, PLANE_CB, 228);
    }
};

TEST(BDecision, RdDomainCandidatesPayTheirHeaderBitsAndTiesFallAsTheRuleSays) {
    const struct {
        const char* what;
        flat_b_scene scene;
        lists kind;  // of the 16x16 winner
        int cost_16x16;
        mb_code wins;
        int cost;
    } cases[] = {
        // Both lists predict exactly, each alone is one off: both 19 lambdas, each single list 256 + 15.
        {.what = "both cheaper by 4",
         .scene = {.lambda = 63},
         .kind = lists::both,
         .cost_16x16 = 1197,
         .wins = MB_DIRECT,
         .cost = 11 * 63},
        {.what = "both tie", .scene = {}, .kind = lists::l1, .cost_16x16 = 1216, .wins = MB_DIRECT, .cost = 11 * 64},
        {.what = "both dearer by 4",
         .scene = {.lambda = 65, .speed = 5},
         .kind = lists::l1,
         .cost_16x16 = 1231,
         .wins = MB_DIRECT,
         .cost = 11 * 65},
        // List 0 predicts exactly, direct is one off: list 0 15 lambdas, direct 256 + 11.
        {.what = "direct ties list 0",
         .scene = {.list0 = 100, .list1 = 102},
         .kind = lists::l0,
         .cost_16x16 = 960,
         .wins = MB_16X16,
         .cost = 960},
        {.what = "direct cheaper by 4",
         .scene = {.list0 = 100, .list1 = 102, .lambda = 65},
         .kind = lists::l0,
         .cost_16x16 = 975,
         .wins = MB_DIRECT,
         .cost = 971},
        // A skip costs the direct prediction's SSD and no bits, where the chroma skip test passes.
        {.what = "skip",
         .scene = {.chroma_skips = true},
         .kind = lists::l1,
         .cost_16x16 = 1216,
         .wins = MB_SKIP,
         .cost = 0},
        {.what = "skip, direct and both at 0",
         .scene = {.lambda = 0, .chroma_skips = true},
         .kind = lists::both,
         .cost_16x16 = 0,
         .wins = MB_16X16,
         .cost = 0},
    };
    for (const auto& c : cases) {
        flat_b_picture s(c.scene, flat_luma(c.scene.source));
        b_decision d;
        md_decide_b_mb(s.enc(), d);
        EXPECT_EQ(lists_of(d.motion_16x16), c.kind) << c.what;
        EXPECT_EQ(d.cost_16x16, c.cost_16x16) << c.what;
        EXPECT_EQ(d.mb_type, c.wins) << c.what;
        EXPECT_EQ(d.cost, c.cost) << c.what;
    }
}

// At speed 7 the partitions compete, each priced by its RD cost, its vector bits and its type bits. The source's upper
// half (rows 16 to 23) and its lower half take their own values; list 0 is 100 and list 1 140, whose mean is 120.
// With intra neighbours direct predicts from both lists, with neighbours on list 0 from list 0 alone.
TEST(BDecision, PartitionsPayTheirTypeAndSubTypeBits) {
    constexpr int kLambda = 16;
    constexpr sub_code L = SUB_8X8;
    constexpr sub_code D = SUB_DIRECT;
    const struct {
        const char* what;
        int upper;
        int lower;
        bool list0_neighbours = false;
        sub_code sub_types[QUADRANTS];
        int bits_8x8;
        int bits_16x8 = -1;  // not held
    } cases[] = {
        // 8x8: 9 for mb_type 22, each quadrant list 0 at 2 + 3, 5 of header. 16x8: list 0 twice at 2 bits, 5 for
        // mb_type 4, 5 of header.
        {.what = "list 0 everywhere",
         .upper = 100,
         .lower = 100,
         .sub_types = {L, L, L, L},
         .bits_8x8 = 9 + 4 * 5 + 5,
         .bits_16x8 = 7 + 2 + 5},
        // Direct quadrants at 1 bit: 9 + 5 + 5 + 1 + 1 + 5. 16x8: list 0 above at 2 bits, both below at 4, 7 for
        // mb_type 12 and 5 of header.
        {.what = "list 0 above, both below",
         .upper = 100,
         .lower = 120,
         .sub_types = {L, L, D, D},
         .bits_8x8 = 26,
         .bits_16x8 = 2 + 4 + 7 + 5},
        // 16x8: both above at 4 bits, list 0 below at 2, 9 for mb_type 16 and 5 of header.
        {.what = "both above, list 0 below",
         .upper = 120,
         .lower = 100,
         .sub_types = {D, D, L, L},
         .bits_8x8 = 26,
         .bits_16x8 = 4 + 2 + 9 + 5},
        // Direct above at 1 bit, both lists below at 4 + 5.
        {.what = "both below",
         .upper = 100,
         .lower = 120,
         .list0_neighbours = true,
         .sub_types = {D, D, L, L},
         .bits_8x8 = 9 + 1 + 1 + 9 + 9 + 5},
    };
    for (const auto& c : cases) {
        const luma_fn source = [c](int, int y) { return y < 24 ? c.upper : c.lower; };
        flat_b_scene scene{.list0 = 100, .list1 = 140, .lambda = kLambda, .speed = 7, .chroma_skips = true};
        scene.list0_neighbours = c.list0_neighbours;
        flat_b_picture s(scene, source);
        b_decision d;
        md_decide_b_mb(s.enc(), d);
        EXPECT_EQ(d.p8x8.cost, c.bits_8x8 * kLambda) << c.what;
        for (int q = 0; q < QUADRANTS; ++q) EXPECT_EQ(d.sub_types[q], c.sub_types[q]) << c.what << " " << q;
        if (c.list0_neighbours) {
            for (int q = 2; q < QUADRANTS; ++q) EXPECT_EQ(lists_of(d.p8x8.motion[q]), lists::both) << c.what << q;
        }
        if (c.bits_16x8 >= 0) {
            EXPECT_EQ(d.p16x8.cost, c.bits_16x8 * kLambda) << c.what;
        }
    }
}

// The first 16x8 partition pays for its kind what a macroblock of that kind twice costs: 5 bits for a single list, 9
// for both. Here both lists predict the source 103 exactly, each alone from 100 or 106 misses by 3 on 128 samples:
// single lists 1152 + 2 + 5 lambdas, both 4 + 9 lambdas, which meet at lambda 192.
TEST(BDecision, FirstHalfOfAPairPaysTheBitsOfItsKindTwice) {
    const struct {
        int lambda;
        lists kind;
    } cases[] = {{191, lists::both}, {192, lists::l1}, {193, lists::l1}};
    for (const auto& c : cases) {
        flat_b_picture s({.list0 = 100, .list1 = 106, .lambda = c.lambda, .speed = 7, .chroma_skips = true},
                         flat_luma(103));
        b_decision d;
        md_decide_b_mb(s.enc(), d);
        EXPECT_EQ(lists_of(d.p16x8.motion[0]), c.kind) << c.lambda;
        EXPECT_EQ(lists_of(d.p8x16.motion[0]), c.kind) << c.lambda;
    }
}

// Every 4x4 block coded with one level of 1 at DC that takes all its error away, at 4 bits (coeff_token 2, sign 1,
// total_zeros 1, with nC below 2), while the prediction alone misses by much: every residual is kept, and each
// candidate costs its 64 residual bits, the longer header and its own motion bits.
class scripted_kept_residual {
public:
    static constexpr int kBlockBits = 4;

private:
    static uint32_t code(const uint8_t*, int, const uint8_t*, int, int, bool, int16_t* levels, uint8_t* runs,
                         uint8_t* count, uint32_t* coded_ssd, uint32_t* pred_ssd) {
        levels[0] = 0;  // +1
        runs[0] = 15;   // the zeros from position 15 down to 1
        *count = 1;
        *coded_ssd = 0;
        *pred_ssd = 100000;
        return *pred_ssd;
    }
    scripted_slot<block4x4_encode_ssd_inter_kernel> code_{block4x4_encode_ssd_inter, code};
};

TEST(BDecision, KeptResidualsPayTheLongerHeaders) {
    // 16x16 with residual: 9 + 64 bits; list 0 and list 1 then + 2 + 12, direct + 10.
    constexpr int kLambda = 16;
    constexpr int kResidual = 9 + LUMA_BLOCKS * scripted_kept_residual::kBlockBits;
    flat_b_picture s({.lambda = kLambda}, flat_luma(100));
    const scripted_kept_residual residual;
    b_decision d;
    md_decide_b_mb(s.enc(), d);
    EXPECT_EQ(lists_of(d.motion_16x16), lists::l1);
    EXPECT_EQ(d.cost_16x16, (kResidual + 2 + 12) * kLambda);
    EXPECT_EQ(d.mb_type, MB_DIRECT);
    EXPECT_EQ(d.cost, (kResidual + 10) * kLambda);
    EXPECT_EQ(d.mask, 0xF);
}

TEST(PDecision, KeptResidualsPayTheLongerHeaders) {
    // Scripted SADs keep every vector at zero, 2 bits against zero predictors. 16x16: 9 + 64 + 2 bits. 8x8: four
    // quadrants of 16 + 2 bits, 17 of header, and 4 (not lambdas) off for reference 0; the halves are pruned.
    constexpr int kLambda = 16;
    constexpr int kQuadrantBits = 4 * scripted_kept_residual::kBlockBits;
    motion_scene s(4, 3, 26, 4, kWholeSamples, kNoise, {{kTexture, 0}});
    mb_context& mb = s.setup(kMb);
    mb.lambda_rd = kLambda;
    mb.lambda_sad = mb.lambda_me;
    const scripted_shape_sads sads({1000, {1000, 1000}, 1000});
    const scripted_kept_residual residual;
    p_decision d;
    md_decide_p_mb(s.enc(), d);
    EXPECT_EQ(d.mb_type, MB_16X16);
    EXPECT_EQ(d.cost, (9 + 4 * kQuadrantBits + 2) * kLambda);
    EXPECT_EQ(d.p8x8.cost, (4 * (kQuadrantBits + 2) + 17) * kLambda - 4);
    EXPECT_EQ(d.p16x8.cost, MAX_COST);
}

// The skip tests on scripted transforms: each 4x4 block of the luma residual comes back with the coefficients that a
// row gives it, at zig-zag positions. At QP 12 (17 bits of shift; multiplier 13107 at scan positions 0 and 3, 8066 at
// 1, 2 and 7) a magnitude of 12 at 0 or 3, or of 20 at 1, 2 or 7, quantises to 1, and 25 at DC to 2.
struct scripted_level {
    int block;  // raster order
    int scan;
    int magnitude;
};

class scripted_residual {
public:
    scripted_residual(const mb_context& mb, std::vector<scripted_level> levels) {
        src_ = mb.src[PLANE_Y];
        stride_ = mb.src_stride;
        levels_ = std::move(levels);
    }

private:
    static void transform(const uint8_t* src, int, const uint8_t*, int, int16_t* coefs) {
        const ptrdiff_t offset = src - src_;
        const int block = 4 * static_cast<int>(offset / stride_ / 4) + static_cast<int>(offset % stride_) / 4;
        std::fill(coefs, coefs + BLOCK_COEFS, int16_t{0});
        for (const scripted_level& level : levels_) {
            if (level.block == block) coefs[scan4x4_zigzag_cm_tab[level.scan]] = static_cast<int16_t>(level.magnitude);
        }
    }
    static inline const uint8_t* src_;
    static inline int stride_;
    static inline std::vector<scripted_level> levels_;
    scripted_slot<dct4x4_residual_kernel> slot_{dct4x4_residual, transform};
};

TEST(SkipTests, CountTheSmallLevelsOfTheResidualAsTheirRulesSay) {
    const struct {
        const char* what;
        std::vector<scripted_level> levels;
        bool p_skip;    // at most one level-1 DC in the macroblock, no level above 1
        bool b_direct;  // a DC weighs 4, scan positions 1 and 2 weigh 1, at most 8 in all, no level above 1
    } cases[] = {
        {.what = "no residual", .levels = {}, .p_skip = true, .b_direct = true},
        {.what = "one DC", .levels = {{5, 0, 12}}, .p_skip = true, .b_direct = true},
        {.what = "one DC and level-1 coefficients beyond DC",
         .levels = {{5, 0, 12}, {0, 1, 20}, {9, 3, -12}, {15, 7, 20}},
         .p_skip = true,
         .b_direct = true},  // 4 + 1
        {.what = "two DCs", .levels = {{2, 0, 12}, {9, 0, -12}}, .p_skip = false, .b_direct = true},
        {.what = "two DCs and one at position 1",
         .levels = {{2, 0, 12}, {9, 0, -12}, {3, 1, 20}},
         .p_skip = false,
         .b_direct = false},
        {.what = "two DCs and one at position 3",
         .levels = {{2, 0, 12}, {9, 0, -12}, {3, 3, 12}},
         .p_skip = false,
         .b_direct = true},
        {.what = "one DC and four at positions 1 and 2",
         .levels = {{0, 0, 12}, {1, 1, 20}, {4, 2, 20}, {6, 1, -20}, {8, 2, 20}},
         .p_skip = true,
         .b_direct = true},
        {.what = "one DC and five at positions 1 and 2",
         .levels = {{0, 0, 12}, {1, 1, 20}, {4, 2, 20}, {6, 1, -20}, {8, 2, 20}, {12, 1, 20}},
         .p_skip = true,
         .b_direct = false},
        {.what = "a level of 2", .levels = {{7, 0, 25}}, .p_skip = false, .b_direct = false},
    };
    for (const auto& c : cases) {
        motion_scene s(4, 3, 12, 2, kFeatures | FEATURE_B_PICTURES, kTexture, {{kTexture, 0}}, {{kTexture, 4}});
        s.enc().slice.direct_spatial_mv_pred_flag = true;
        mb_context& mb = s.setup(kMb);
        ASSERT_EQ(mb.record->qp.luma, 12);
        const scripted_residual residual(mb, c.levels);
        int cost = 0;
        EXPECT_EQ(me_pskip_test(s.enc()), c.p_skip) << c.what;
        EXPECT_EQ(me_bdirect8x8_skip_test(s.enc(), cost), c.b_direct) << c.what;
    }
}

TEST(Preanalysis, GathersFourSpatialAndFiveTemporalCandidates) {
    motion_scene s(4, 3, 26, 3, kFeatures, kTexture, {{kTexture, 0}});
    picture& ref = s.reference(LIST_0, 0);
    ref.colocated_poc = -4;  // its own reference lies twice as far as it does from the current picture
    ref.mb_infos[kMb].analysis_mv = motion_vector{8, -4};
    ref.mb_infos[kMb + 1].analysis_mv = motion_vector{16, 0};
    picture& cur = *s.enc().cur_picture;
    cur.mb_infos[kMb - 1].analysis_mv = motion_vector{4, 4};     // A
    cur.mb_infos[kMb - 4].analysis_mv = motion_vector{-8, 0};    // B
    cur.mb_infos[kMb - 3].analysis_mv = motion_vector{12, -12};  // upper-right, which serves as C
    s.setup(kMb);
    const me_candidates c = me_collect_candidates(s.enc());
    ASSERT_EQ(c.count, 9);
    EXPECT_EQ(c.predictor, (motion_vector{4, 0}));
    EXPECT_EQ(c.list[4], (motion_vector{4, -2}));  // the co-located vector scaled by 2 / 4
    EXPECT_EQ(c.list[6], (motion_vector{8, 0}));   // the co-located macroblock's right neighbour

    // The first macroblock has only temporal candidates: its own, the right and the lower neighbour.
    s.setup(0);
    EXPECT_EQ(me_collect_candidates(s.enc()).count, 3);
}

}  // namespace
}  // namespace orbu
