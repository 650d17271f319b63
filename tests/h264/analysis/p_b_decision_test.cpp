// The P and B decisions on one macroblock of drawn pictures: the gate of the rate-control figures, ties between
// references and between lists, and the skip tests.
#include <gtest/gtest.h>

#include "h264/analysis/b_decision.h"
#include "h264/analysis/mode_decision.h"
#include "h264/analysis/p_decision.h"
#include "h264/analysis/preanalysis.h"
#include "h264/analysis/skip_tests.h"
#include "tests/h264/analysis/motion_scene.h"

namespace orbu {
namespace {

constexpr int kMb = 5;  // at (16, 16), with all four neighbours
constexpr uint32_t kFeatures = FEATURE_DEFAULT;
const luma_fn kTexture = panned(0, 0);
const luma_fn kNoise = [](int x, int y) { return noise_sample(x, y); };

bool is_intra(mb_code type) { return type == MB_I16X16 || type == MB_I4X4 || type == MB_PCM; }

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
