// Inter samples and the coding of direct quadrants on one macroblock set up by the encoder's own context, against the
// interpolation of 8.4.2.2 written out independently.
#include <gtest/gtest.h>

#include "h264/analysis/mv_prediction.h"
#include "h264/core/prediction/inter_coding.h"
#include "h264/core/prediction/motion_compensation.h"
#include "tests/h264/analysis/motion_scene.h"

namespace orbu {
namespace {

constexpr uint32_t kFeatures = FEATURE_DEFAULT;

TEST(MotionCompensation, EveryQuarterSamplePositionIsTheStandardsInterpolation) {
    motion_scene s(4, 3, 26, 4, kFeatures, noise_sample, {{noise_sample, 0}});
    mb_context& mb = s.setup(5);
    const luma_plane_set& planes = s.reference(LIST_0, 0).luma_planes;
    // Whole-sample offsets inside the picture, and far enough out that only the padding is read.
    for (const motion_vector base : {motion_vector{0, 0}, {-3, 2}, {-16 - 19, -16 - 19}, {2 * 16 + 19, 16 + 19}}) {
        for (int phase = 0; phase < 16; ++phase) {
            const int x_q = 4 * (mb.x + base.x) + (phase & 3);
            const int y_q = 4 * (mb.y + base.y) + (phase >> 2);
            alignas(16) uint8_t big[16 * 16];
            alignas(16) uint8_t small[4 * 8];
            mc_luma_qpel<16, 16>(planes, x_q, y_q, big, 16);
            mc_luma_qpel<4, 8>(planes, x_q + 4, y_q, small, 4);
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) {
                    ASSERT_EQ(big[16 * y + x], s.qpel(LIST_0, 0, x_q + 4 * x, y_q + 4 * y))
                        << phase << " " << x << "," << y;
                }
            }
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 4; ++x) ASSERT_EQ(small[4 * y + x], big[16 * y + x + 1]) << phase;
            }
        }
    }
}

TEST(MotionCompensation, ChromaBlendsItsFourNeighboursByEighths) {
    uint8_t plane[32 * 32];
    for (int i = 0; i < 32 * 32; ++i) plane[i] = uint8_t(noise_sample(i % 32, i / 32));
    const uint8_t* at = plane + 12 * 32 + 12;
    for (int fraction = 0; fraction < 64; ++fraction) {
        for (const motion_vector whole : {motion_vector{0, 0}, {-3, 2}}) {
            const motion_vector mv{8 * whole.x + (fraction & 7), 8 * whole.y + (fraction >> 3)};
            uint8_t block[4 * 8];
            mc_chroma_bilinear<8, 16>(mv, at, 32, block, 4);
            const int dx = fraction & 7, dy = fraction >> 3;
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 4; ++x) {
                    const uint8_t* a = at + (whole.y + y) * 32 + whole.x + x;
                    const int expected = ((8 - dx) * (8 - dy) * a[0] + dx * (8 - dy) * a[1] + (8 - dx) * dy * a[32] +
                                          dx * dy * a[33] + 32) >>
                                         6;
                    ASSERT_EQ(block[4 * y + x], expected) << fraction;
                }
            }
        }
    }
}

// A B macroblock at the picture's corner: without neighbours spatial direct predicts both lists from reference 0 with
// vector (0, 0).
struct direct_case {
    motion_scene s{4, 3, 26, 4, kFeatures | FEATURE_B_PICTURES, noise_sample, {{noise_sample, 0}}, {{noise_sample, 4}}};
    mb_context* mb = nullptr;

    explicit direct_case(bool spatial) {
        s.enc().slice.direct_spatial_mv_pred_flag = spatial;
        mb = &s.setup(0);
        mb->record->mb_type = MB_8X8;
        mb->record->flags |= MB_FLAG_B | MB_FLAG_INTER;
        for (mb_code& sub_type : mb->record->sub_types) sub_type = MB_8X8;
    }
    void decide(int quadrant, mb_code sub_type, const partition_motion& motion) {
        mb->record->sub_types[quadrant] = sub_type;
        motion_scene::set_motion(*mb->blocks[first_block_of(quadrant)].entry, motion);
    }
};

TEST(InterCoding, AQuadrantWithoutResidualIsDirectOnlyWithTheSameReferencesAndVectors) {
    // List 0 alone at (0, 0) has the direct vectors but not its references: it stays an explicit prediction.
    direct_case c(true);
    c.decide(0, MB_SKIP, single_list_motion(LIST_0, 0, {}));
    mc_predict_bdirect8x8(c.s.enc(), 0);
    EXPECT_EQ(c.mb->record->sub_types[0], MB_8X8);
    EXPECT_EQ(c.mb->blocks[3].entry->motion[LIST_1].ref, NO_REFERENCE);
    EXPECT_EQ(c.mb->blocks[3].entry->coeff_count, 0);

    c.decide(1, MB_SKIP, {{0, 0}, {}});
    mc_predict_bdirect8x8(c.s.enc(), 4);
    EXPECT_EQ(c.mb->record->sub_types[1], MB_DIRECT);
    EXPECT_EQ(c.mb->blocks[7].entry->motion[LIST_1].ref, 0);
}

TEST(InterCoding, DirectVectorsAreClippedOnlyForTheirSamples) {
    // Temporal direct from a co-located vector of -100 samples: list 0 gets -50, far beyond the 19-sample margin.
    direct_case c(false);
    picture& colocated = c.s.reference(LIST_1, 0);
    colocated.mb_infos[0].corner_refs[0] = 0;
    colocated.mb_infos[0].corner_mvs[0] = motion_vector{-400, 0};
    const partition_motion derived = mvp_direct(c.s.enc(), 0);
    ASSERT_EQ(derived.mv[LIST_0], (motion_vector{-200, 0}));
    ASSERT_NE(mv_clip(c.s.enc(), derived.mv[LIST_0]), derived.mv[LIST_0]);

    c.decide(0, MB_DIRECT, {});
    mc_predict_bdirect8x8(c.s.enc(), 0);
    const list_motion& stored = c.mb->blocks[0].entry->motion[LIST_0];
    EXPECT_EQ(motion_vector(stored.mv), derived.mv[LIST_0]);
    EXPECT_EQ(motion_vector(stored.predictor), derived.mv[LIST_0]);
    EXPECT_EQ(c.mb->record->sub_types[0], MB_DIRECT);
    alignas(16) uint8_t expected[8 * 8];
    partition_motion clipped = derived;
    for (motion_vector& mv : clipped.mv) mv = mv_clip(c.s.enc(), mv);
    mc_luma<8, 8>(c.s.enc(), 0, clipped, expected, 8);
    // The quadrant was coded with a residual, so compare the prediction it was coded from.
    alignas(16) uint8_t unclipped[8 * 8];
    partition_motion far = derived;
    far.mv[LIST_0] = {-4 * 32, 0};  // as far out as the padding reaches: the same samples
    mc_luma<8, 8>(c.s.enc(), 0, far, unclipped, 8);
    EXPECT_EQ(std::vector<uint8_t>(expected, expected + 64), std::vector<uint8_t>(unclipped, unclipped + 64));
}

}  // namespace
}  // namespace orbu
