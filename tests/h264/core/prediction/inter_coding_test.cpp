// Inter samples and the coding of direct quadrants on one macroblock set up by the encoder's own context, against the
// interpolation of 8.4.2.2 written out independently.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "h264/analysis/mv_prediction.h"
#include "h264/core/prediction/inter_coding.h"
#include "h264/core/prediction/motion_compensation.h"
#include "tests/h264/analysis/motion_scene.h"

namespace orbu {
namespace {

// Checks luma and chroma prediction sample by sample, then the choice and storage of direct motion
// in B macroblocks. A motion_scene supplies the context, the padded references and one macroblock
// that setup makes current, and has to outlive the references taken from it. The template
// predictions are compared with formulas first, and the sized forms are then compared with the
// general ones, so the later checks build on the earlier. The direct tests go through direct_case:
// co-located motion is written into the list 1 reference, a quadrant is decided, and the coder's
// result is read back from the macroblock record and its blocks.
constexpr uint32_t kFeatures = FEATURE_DEFAULT;

TEST(MotionCompensation, EveryQuarterSamplePositionIsTheStandardsInterpolation) {
    motion_scene s(4, 3, 26, 4, kFeatures, noise_sample, {{noise_sample, 0}});
    // Macroblock 5 of a picture four macroblocks wide starts at sample (16, 16). An offset of -16
    // - 19 puts its block at columns -19 to -4; the six-tap filter reads three samples further, to
    // column -1, which is still padding.
    mb_context& mb = s.setup(5);
    const luma_plane_set& planes = s.reference(LIST_0, 0).luma_planes;
    // Whole-sample offsets inside the picture, and far enough out that only the padding is read.
    for (const motion_vector base : {motion_vector{0, 0}, {-3, 2}, {-16 - 19, -16 - 19}, {2 * 16 + 19, 16 + 19}}) {
        for (int phase = 0; phase < 16; ++phase) {
            // The low two bits of the phase are the horizontal quarter and the upper two the
            // vertical one: phase 6 is half a sample across and a quarter down.
            const int x_q = 4 * (mb.x + base.x) + (phase & 3);
            const int y_q = 4 * (mb.y + base.y) + (phase >> 2);
            alignas(16) uint8_t big[16 * 16];
            alignas(16) uint8_t small[4 * 8];
            mc_luma_qpel<16, 16>(planes, x_q, y_q, big, 16);
            // Four quarter samples are one whole sample, so this block starts one column to the
            // right of the large one and has to equal its columns 1 to 4.
            mc_luma_qpel<4, 8>(planes, x_q + 4, y_q, small, 4);
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) {
                    // A step of one sample adds 4 to the quarter-sample position, so the phase
                    // stays the same over the whole block.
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
    // Starting at (12, 12) leaves room for the offset (-3, 2) and for the extra column and row
    // that the blend reads.
    const uint8_t* at = plane + 12 * 32 + 12;
    for (int fraction = 0; fraction < 64; ++fraction) {
        for (const motion_vector whole : {motion_vector{0, 0}, {-3, 2}}) {
            // Chroma has half the luma resolution, so a vector in luma quarters counts chroma
            // eighths. With whole = (-3, 2) and fraction 9 the vector is (-23, 17), which must
            // split into -3 and 1/8 across, not -2 and a negative rest.
            const motion_vector mv{8 * whole.x + (fraction & 7), 8 * whole.y + (fraction >> 3)};
            uint8_t block[4 * 8];
            // The template sizes are luma sizes: <8, 16> writes a chroma block of 4x8.
            mc_chroma_bilinear<8, 16>(mv, at, 32, block, 4);
            const int dx = fraction & 7, dy = fraction >> 3;
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 4; ++x) {
                    const uint8_t* a = at + (whole.y + y) * 32 + whole.x + x;
                    // The four weights add up to 64, so 32 rounds to nearest and the shift by 6
                    // restores the scale. At fraction 0 the first weight is 64 and the sample
                    // comes through unchanged.
                    const int expected = ((8 - dx) * (8 - dy) * a[0] + dx * (8 - dy) * a[1] + (8 - dx) * dy * a[32] +
                                          dx * dy * a[33] + 32) >>
                                         6;
                    ASSERT_EQ(block[4 * y + x], expected) << fraction;
                }
            }
        }
    }
}

// Each sized form against the general function: luma against the call with the slot pair of its size, chroma against
// the corner of the largest block, which holds the same samples. Buffers start out marked, so that a form of the wrong
// size shows.
TEST(MotionCompensation, EachSizeNamedFormIsTheGeneralPredictionAtThatSize) {
    motion_scene s(4, 3, 26, 4, kFeatures, noise_sample, {{noise_sample, 0}});
    mb_context& mb = s.setup(5);
    const luma_plane_set& planes = s.reference(LIST_0, 0).luma_planes;
    using luma_form = void (*)(const luma_plane_set&, int, int, uint8_t*, int);
    struct luma_case {
        luma_form form;
        copy_kernel* copy_block;
        avg_kernel* average;
    };
    const luma_case luma[] = {
        {mc_luma_qpel_16x16, copy_16x16, avg_16x16}, {mc_luma_qpel_16x8, copy_16x8, avg_16x8},
        {mc_luma_qpel_8x16, copy_8x16, avg_8x16},    {mc_luma_qpel_8x8, copy_8x8, avg_8x8},
        {mc_luma_qpel_8x4, copy_8x4, avg_8x4},       {mc_luma_qpel_4x8, copy_4x8, avg_4x8},
        {mc_luma_qpel_4x4, copy_4x4, avg_4x4},
    };
    for (const luma_case& c : luma) {
        for (int phase = 0; phase < 16; ++phase) {
            const int x_q = 4 * (mb.x - 3) + (phase & 3);
            const int y_q = 4 * (mb.y + 2) + (phase >> 2);
            alignas(16) uint8_t got[16 * 16];
            alignas(16) uint8_t expected[16 * 16];
            std::fill(std::begin(got), std::end(got), 0xEE);
            std::fill(std::begin(expected), std::end(expected), 0xEE);
            c.form(planes, x_q, y_q, got, 16);
            mc_luma_qpel(planes, x_q, y_q, c.copy_block, c.average, expected, 16);
            // The whole buffer is compared, marks included: an 8x4 form that wrote a ninth column
            // or a fifth row would fail. The row number in the message comes from the address of
            // c, so c has to remain a reference into the table.
            ASSERT_TRUE(std::equal(std::begin(got), std::end(got), std::begin(expected))) << &c - luma << " " << phase;
        }
    }

    constexpr int kStride = 40;
    uint8_t first[kStride * kStride];
    uint8_t second[kStride * kStride];
    for (int i = 0; i < kStride * kStride; ++i) {
        first[i] = uint8_t(noise_sample(i % kStride, i / kStride));
        // Swapped and shifted coordinates make the second plane differ from the first, so a form
        // that read one source twice would not match.
        second[i] = uint8_t(noise_sample(i / kStride + 7, i % kStride));
    }
    using chroma_form = void (*)(motion_vector, const uint8_t*, int, uint8_t*, int);
    using bi_form = void (*)(const chroma_source&, const chroma_source&, int, int, uint8_t*, int);
    struct chroma_case {
        chroma_form single;
        bi_form bi;
        int width;
        int height;
    };
    const chroma_case chroma[] = {
        {mc_chroma_bilinear_16x16, mc_chroma_bi_16x16, 16, 16}, {mc_chroma_bilinear_16x8, mc_chroma_bi_16x8, 16, 8},
        {mc_chroma_bilinear_8x16, mc_chroma_bi_8x16, 8, 16},    {mc_chroma_bilinear_8x8, mc_chroma_bi_8x8, 8, 8},
        {mc_chroma_bilinear_8x4, mc_chroma_bi_8x4, 8, 4},       {mc_chroma_bilinear_4x8, mc_chroma_bi_4x8, 4, 8},
        {mc_chroma_bilinear_4x4, mc_chroma_bi_4x4, 4, 4},
    };
    // The vectors mix signs and fractions: -5 is one sample back plus 3/8, and 11 is one sample on
    // plus 3/8. The start at (12, 12) keeps these reads inside the 40x40 planes.
    const chroma_source a{first + 12 * kStride + 12, {-5, 11}, 0};
    const chroma_source b{second + 12 * kStride + 12, {13, -6}, 8};
    // Width and height are luma sizes, so 16x8 keeps 8x4 chroma samples from the top left. The
    // rest stays at the mark 0xEE, just as in the buffer handed to a sized form, so a write
    // outside the block shows as well.
    const auto corner = [](const uint8_t(&block)[8 * 8], int width, int height) {
        std::vector<uint8_t> samples(8 * 8, 0xEE);
        for (int y = 0; y < height / 2; ++y) std::copy_n(block + 8 * y, width / 2, samples.data() + 8 * y);
        return samples;
    };
    uint8_t whole_single[8 * 8];
    uint8_t whole_average[8 * 8];
    uint8_t whole_weighted[8 * 8];
    // The 8x8 chroma blocks of a whole macroblock serve all sizes: a sample depends on its
    // position and the vectors, not on the size of the block around it.
    mc_chroma_bilinear<16, 16>(a.mv, a.plane, kStride, whole_single, 8);
    mc_chroma_bi<16, 16>(a, b, kStride, 0, whole_average, 8);
    mc_chroma_bi<16, 16>(a, b, kStride, 2, whole_weighted, 8);
    for (const chroma_case& c : chroma) {
        std::vector<uint8_t> single(8 * 8, 0xEE), average(8 * 8, 0xEE), weighted(8 * 8, 0xEE);
        c.single(a.mv, a.plane, kStride, single.data(), 8);
        c.bi(a, b, kStride, 0, average.data(), 8);
        c.bi(a, b, kStride, 2, weighted.data(), 8);
        EXPECT_EQ(single, corner(whole_single, c.width, c.height)) << c.width << "x" << c.height;
        EXPECT_EQ(average, corner(whole_average, c.width, c.height)) << c.width << "x" << c.height;
        EXPECT_EQ(weighted, corner(whole_weighted, c.width, c.height)) << c.width << "x" << c.height;
    }

    // The partition coders only pass their size on.
    using partition_form = void (*)(enc_context&, int, int, int, motion_vector);
    using bi_partition_form = void (*)(enc_context&, int, const partition_motion&);
    const std::pair<partition_form, partition_form> partitions[] = {
        {mc_predict_partition_16x8, mc_predict_partition<16, 8>},
        {mc_predict_partition_8x16, mc_predict_partition<8, 16>},
        {mc_predict_partition_8x8, mc_predict_partition<8, 8>},
        {mc_predict_partition_8x4, mc_predict_partition<8, 4>},
        {mc_predict_partition_4x8, mc_predict_partition<4, 8>},
        {mc_predict_partition_4x4, mc_predict_partition<4, 4>},
    };
    const std::pair<bi_partition_form, bi_partition_form> bi_partitions[] = {
        {mc_predict_partition_bi_16x16, mc_predict_partition_bi<16, 16>},
        {mc_predict_partition_bi_16x8, mc_predict_partition_bi<16, 8>},
        {mc_predict_partition_bi_8x16, mc_predict_partition_bi<8, 16>},
        {mc_predict_partition_bi_8x8, mc_predict_partition_bi<8, 8>},
        {mc_predict_partition_bi_8x4, mc_predict_partition_bi<8, 4>},
        {mc_predict_partition_bi_4x8, mc_predict_partition_bi<4, 8>},
        {mc_predict_partition_bi_4x4, mc_predict_partition_bi<4, 4>},
    };
    // These are function addresses, not results: each name has to denote the very same
    // instantiation as its partner. A wrapper that merely called the template would have an
    // address of its own and fail here.
    auto expect_same = [](const auto& table) {
        for (size_t row = 0; row < std::size(table); ++row) EXPECT_EQ(table[row].first, table[row].second) << row;
    };
    expect_same(partitions);
    expect_same(bi_partitions);
}

// A B macroblock at the picture's corner: without neighbours spatial direct predicts both lists from reference 0 with
// vector (0, 0).
struct direct_case {
    motion_scene s{4, 3, 26, 4, kFeatures | FEATURE_B_PICTURES, noise_sample, {{noise_sample, 0}}, {{noise_sample, 4}}};
    // Points into s and owns nothing. A copied direct_case would still refer to the macroblock of
    // the scene it was copied from.
    mb_context* mb = nullptr;

    explicit direct_case(bool spatial) {
        // The direct mode is set before setup makes the macroblock current, so that nothing is
        // prepared under the other mode.
        s.enc().slice.direct_spatial_mv_pred_flag = spatial;
        mb = &s.setup(0);
        mb->record->mb_type = MB_8X8;
        mb->record->flags |= MB_FLAG_B | MB_FLAG_INTER;
        // All quadrants begin as explicit 8x8 predictions; a test then changes the one it is about
        // through decide.
        for (sub_code& sub_type : mb->record->sub_types) sub_type = SUB_8X8;
    }
    // Writes the motion into the first block of the quadrant alone. The tests read the last block,
    // 3 or 7, to see that coding has spread the motion over all four.
    void decide(int quadrant, sub_code sub_type, const partition_motion& motion) {
        mb->record->sub_types[quadrant] = sub_type;
        motion_scene::set_motion(*mb->blocks[first_block_of(quadrant)].entry, motion);
    }
};

TEST(InterCoding, AQuadrantWithoutResidualIsDirectOnlyWithTheSameReferencesAndVectors) {
    // List 0 alone at (0, 0) has the direct vectors but not its references: it stays an explicit prediction.
    direct_case c(true);
    c.decide(0, SUB_NO_RESIDUAL, single_list_motion(LIST_0, 0, {}));
    mc_predict_bdirect8x8(c.s.enc(), 0);
    // A quadrant that cannot be direct has to name its prediction in the stream, so the type falls
    // back from SUB_NO_RESIDUAL to SUB_8X8.
    EXPECT_EQ(c.mb->record->sub_types[0], SUB_8X8);
    EXPECT_EQ(c.mb->blocks[3].entry->motion[LIST_1].ref, NO_REFERENCE);
    EXPECT_EQ(c.mb->blocks[3].entry->coeff_count, 0);

    // Both lists now use reference 0 with zero vectors, exactly what spatial direct derives at
    // this corner, so the quadrant can become direct.
    c.decide(1, SUB_NO_RESIDUAL, {{0, 0}, {}});
    // The argument is a block index: 4 is the first block of quadrant 1.
    mc_predict_bdirect8x8(c.s.enc(), 4);
    EXPECT_EQ(c.mb->record->sub_types[1], SUB_DIRECT);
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
    // Guards the test itself: if clipping left this vector alone, the checks below could not tell
    // a clipped vector from an unclipped one.
    ASSERT_NE(mv_clip(c.s.enc(), derived.mv[LIST_0]), derived.mv[LIST_0]);

    // The motion passed in is empty, so the vector found afterwards has to come from the coder's
    // own derivation.
    c.decide(0, SUB_DIRECT, {});
    mc_predict_bdirect8x8(c.s.enc(), 0);
    const list_motion& stored = c.mb->blocks[0].entry->motion[LIST_0];
    // A decoder derives direct vectors itself, without this clipping, and predicts later vectors
    // from them. The stored vector must therefore be the derived one, though the samples are
    // fetched with the clipped one.
    EXPECT_EQ(motion_vector(stored.mv), derived.mv[LIST_0]);
    EXPECT_EQ(motion_vector(stored.predictor), derived.mv[LIST_0]);
    EXPECT_EQ(c.mb->record->sub_types[0], SUB_DIRECT);
    alignas(16) uint8_t expected[8 * 8];
    partition_motion clipped = derived;
    for (motion_vector& mv : clipped.mv) mv = mv_clip(c.s.enc(), mv);
    mc_luma<8, 8>(c.s.enc(), 0, clipped, expected, 8);
    // The quadrant was coded with a residual, so compare the prediction it was coded from.
    alignas(16) uint8_t unclipped[8 * 8];
    partition_motion far = derived;
    // At 32 samples to the left the block covers columns -32 to -25. Padding repeats the edge
    // sample of a line, so any block wholly inside the left padding has the same samples.
    far.mv[LIST_0] = {-4 * 32, 0};  // as far out as the padding reaches: the same samples
    mc_luma<8, 8>(c.s.enc(), 0, far, unclipped, 8);
    EXPECT_EQ(std::vector<uint8_t>(expected, expected + 64), std::vector<uint8_t>(unclipped, unclipped + 64));
}

// The mode decision predicts a direct macroblock whole, as one block when its quadrants share their motion: every
// quadrant must still be the trial of that quadrant alone.
TEST(InterCoding, TheDirectTrialOfAMacroblockIsTheTrialOfEachOfItsQuadrants) {
    for (const bool shared : {true, false}) {
        direct_case c(false);
        picture& colocated = c.s.reference(LIST_1, 0);
        for (int q = 0; q < QUADRANTS; ++q) {
            colocated.mb_infos[0].corner_refs[q] = 0;
            // Shared motion allows one prediction for the whole macroblock. Otherwise the vectors
            // run from (6, 0) in quadrant 0 to (21, -9) in quadrant 3, which forces separate
            // predictions.
            colocated.mb_infos[0].corner_mvs[q] = shared ? motion_vector{6, -3} : motion_vector{6 + 5 * q, -3 * q};
        }
        // Chroma that varies, out into the padding.
        for (picture* ref : {&c.s.reference(LIST_0, 0), &colocated}) {
            const int stride = ref->rec_stride / 2;
            // The plane pointers address sample (0, 0), so negative rows and columns reach the
            // padding. Chroma has half the luma size, and therefore half the padding and stride.
            for (int y = -ref->pad_y / 2; y < (ref->height + ref->pad_y) / 2; ++y) {
                for (int x = -ref->pad_x / 2; x < (ref->width + ref->pad_x) / 2; ++x) {
                    // The picture order count goes into the pattern so that the two references
                    // differ and a swapped list shows.
                    ref->rec_u[y * stride + x] = uint8_t(noise_sample(x + 3, y + ref->poc));
                    ref->rec_v[y * stride + x] = uint8_t(noise_sample(y, x + ref->poc));
                }
            }
        }
        alignas(16) uint8_t luma[16 * 16];
        alignas(16) uint8_t cb[8 * 8];
        alignas(16) uint8_t cr[8 * 8];
        mc_predict_direct16x16_luma(c.s.enc(), luma, 16);
        mc_predict_direct16x16_chroma(c.s.enc(), cb, cr, 8);
        for (int q = 0; q < QUADRANTS; ++q) {
            alignas(16) uint8_t quadrant_luma[8 * 8];
            // Four rows at a stride of 8, of which the first four bytes in each row are samples;
            // it is not a block of eight rows.
            alignas(16) uint8_t quadrant_cb[4 * 8];
            alignas(16) uint8_t quadrant_cr[4 * 8];
            mc_predict_direct8x8_luma(c.s.enc(), first_block_of(q), quadrant_luma, 8);
            mc_predict_direct8x8_chroma(c.s.enc(), first_block_of(q), quadrant_cb, quadrant_cr, 8);
            const int x = 8 * (q & 1);
            const int y = 8 * (q >> 1);
            for (int row = 0; row < 8; ++row) {
                ASSERT_TRUE(std::equal(quadrant_luma + 8 * row, quadrant_luma + 8 * row + 8, luma + 16 * (y + row) + x))
                    << shared << " " << q;
            }
            for (int row = 0; row < 4; ++row) {
                // Quadrant 3 has x = y = 8 in luma, so its first chroma sample lies at 8 * 4 + 4 =
                // 36.
                const int at = 8 * (y / 2 + row) + x / 2;
                ASSERT_TRUE(std::equal(quadrant_cb + 8 * row, quadrant_cb + 8 * row + 4, cb + at))
                    << shared << " " << q;
                ASSERT_TRUE(std::equal(quadrant_cr + 8 * row, quadrant_cr + 8 * row + 4, cr + at))
                    << shared << " " << q;
            }
        }
    }
}

}  // namespace
}  // namespace orbu
