// Macroblock prediction and reconstruction on small synthetic pictures.
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "mpeg4/asp_dispatch.h"
#include "mpeg4/macroblock.h"
#include "mpeg4/pixel_kernels.h"

namespace {

// Runs prediction, residual, loading and reconstruction of one macroblock against planes whose
// samples follow simple formulas, so expected values can be computed in place. The Macroblock
// fixture points a zeroed encoder at its own source and output arrays; a test attaches reference
// planes, sets vectors, flags or blocks, calls the asp_ functions and reads the output. No
// transform or quantiser runs between residual and reconstruction, so a rebuilt macroblock must
// equal its source exactly. Two tests stand outside the fixture: chroma vector rounding and the
// intra quantiser that stores AC values.
constexpr int kBorder = 16;
constexpr int kWidth = 48, kHeight = 48;
constexpr int kStride = kWidth + 2 * kBorder;

// Padded reference planes of 48x48 whose samples follow a function of the position.
struct planes {
    std::vector<uint8_t> y = std::vector<uint8_t>(kStride * (kHeight + 2 * kBorder));
    // Chroma has half the stride and a border of 8 on each side: 40 samples by 24 + 16 = 40 rows.
    std::vector<uint8_t> u = std::vector<uint8_t>(kStride / 2 * (kHeight / 2 + kBorder));
    std::vector<uint8_t> v = std::vector<uint8_t>(kStride / 2 * (kHeight / 2 + kBorder));

    template <class Luma, class Chroma>
    planes(Luma luma, Chroma chroma) {
        for (int row = 0; row < kHeight + 2 * kBorder; ++row)
            for (int col = 0; col < kStride; ++col) y[row * kStride + col] = luma(col - kBorder, row - kBorder);
        for (int row = 0; row < kHeight / 2 + kBorder; ++row)
            for (int col = 0; col < kStride / 2; ++col) {
                u[row * kStride / 2 + col] = chroma(col - kBorder / 2, row - kBorder / 2);
                // V is the complement of U, so mixing up the two planes changes the samples.
                v[row * kStride / 2 + col] = static_cast<uint8_t>(255 - chroma(col - kBorder / 2, row - kBorder / 2));
            }
    }
    // The planes as the macroblock in column 1, row 1 sees them.
    void attach(const uint8_t* (&ref)[3]) const {
        // This is picture sample (0, 0), 16 up and left of the macroblock, the distance the
        // fixture sets as mv_range_max. A zero vector is therefore expected to give ramp(16 + x,
        // 0) in luma and ramp(8 + x, 0) in chroma.
        ref[0] = y.data() + 16 * kStride + 16;
        ref[1] = u.data() + 8 * kStride / 2 + 8;
        ref[2] = v.data() + 8 * kStride / 2 + 8;
    }
};

// Each column adds 4, so a shift of one sample shows as a difference of 4. The limit is first met
// at x = 39, beyond the columns the tests read. Rows are all alike, so vertical shifts leave no
// trace.
uint8_t ramp(int x, int) { return static_cast<uint8_t>(std::clamp(100 + 4 * x, 0, 255)); }

struct Macroblock : ::testing::Test {
    std::unique_ptr<asp_encoder> enc = std::make_unique<asp_encoder>();
    alignas(16) uint8_t source[3][16 * 16] = {};
    alignas(16) uint8_t output[3][16 * 16] = {};

    // The strides are those of luma; chroma rows lie 8 apart, so U and V fill the first 64 bytes
    // of their arrays. The flags describe a P-VOP predicted from the first reference, and tests
    // change them from there.
    void SetUp() override {
        asp_kernels_init(enc.get());
        enc->mv_range_max = kBorder;
        enc->ref_stride = kStride;
        enc->src_y = source[0];
        enc->src_u = source[1];
        enc->src_v = source[2];
        enc->src_stride = 16;
        enc->out_y = output[0];
        enc->out_u = output[1];
        enc->out_v = output[2];
        enc->out_stride = 16;
        enc->mb_use_a = 1;
        enc->vop_type = ASP_VOP_P;
        enc->enc_flags = ASP_ENC_P_VOP;
    }
};

TEST(ChromaVectors, FollowTheStandardsRounding) {
    struct row {
        int32_t luma, chroma;
    };
    // Halving an odd vector leaves a half, which goes to the neighbouring odd value: 1 / 2 gives
    // 1, 3 / 2 gives 1 and 7 / 2 gives 3. Negative vectors mirror the positive ones.
    for (const row r : {row{3, 1}, row{-3, -1}, row{4, 2}, row{1, 1}, row{0, 0}, row{-7, -3}})
        EXPECT_EQ(asp_chroma_vector(r.luma), r.chroma) << r.luma;
    // The sum of four vectors is divided by 8, with the remainder of 16 deciding the rounding: 2
    // gives 0, 13 gives 1 and 14 gives 2. So 31 = 16 + 15 gives 2 + 2 = 4.
    for (const row r : {row{13, 1}, row{-13, -1}, row{16, 2}, row{14, 2}, row{2, 0}, row{31, 4}})
        EXPECT_EQ(asp_chroma_vector_of_sum(r.luma), r.chroma) << r.luma;
}

TEST_F(Macroblock, QuarterSampleVectorsMoveChromaByHalfAsMuch) {
    const planes ref(ramp, ramp);
    ref.attach(enc->ref_a);
    enc->enc_flags |= ASP_ENC_QUARTER_PIXEL;
    enc->mb_vec_a[0] = {8, 0};  // two luma samples
    asp_predict_1mv(enc.get());
    for (int x = 0; x < 16; ++x) EXPECT_EQ(output[0][x], ramp(16 + x + 2, 0));
    for (int x = 0; x < 8; ++x) EXPECT_EQ(output[1][x], ramp(8 + x + 1, 0)) << x;

    // Four vectors of two samples each: the same chroma.
    for (asp_vector& v : enc->mb_vec_a) v = {8, 0};
    // Clearing the output keeps the previous prediction, which has the same expected values, from
    // passing for this one.
    std::fill_n(output[1], 64, 0);
    asp_predict_4mv(enc.get());
    for (int x = 0; x < 8; ++x) EXPECT_EQ(output[1][x], ramp(8 + x + 1, 0)) << x;

    // A half-sample chroma vector averages neighbours: 5 quarter samples halve to 2, one chroma half sample.
    enc->mb_vec_a[0] = {5, 0};
    asp_predict_1mv(enc.get());
    // With rounding_type 0 this is (132 + 136 + 1) / 2 = 134.
    EXPECT_EQ(output[1][0], (ramp(8, 0) + ramp(9, 0) + 1 - enc->rounding_type) / 2);
}

TEST_F(Macroblock, GlobalMotionWarpsChromaToo) {
    const planes ref(ramp, ramp);
    ref.attach(enc->ref_a);
    enc->vop_type = ASP_VOP_S;
    enc->gmc_flag = 1;
    // The three ramps differ from one another and from the attached reference, so the output shows
    // that the warped buffers were used and not the planes.
    for (int i = 0; i < 256; ++i) enc->gmc_y[i] = static_cast<uint8_t>(i);
    for (int i = 0; i < 64; ++i) {
        enc->gmc_u[i] = static_cast<uint8_t>(3 * i);
        enc->gmc_v[i] = static_cast<uint8_t>(200 - i);
    }
    asp_predict_1mv(enc.get());
    for (int i = 0; i < 256; ++i) ASSERT_EQ(output[0][i], i);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            ASSERT_EQ(output[1][16 / 2 * y + x], 3 * (8 * y + x));
            ASSERT_EQ(output[2][16 / 2 * y + x], 200 - (8 * y + x));
        }
}

TEST_F(Macroblock, FieldResidualRebuildsACombedSource) {
    // Two fields of different brightness and texture: field DCT suits it.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) source[0][16 * y + x] = static_cast<uint8_t>(y % 2 ? 30 + 5 * x : 220 - 3 * x);
    for (int i = 0; i < 64; ++i) source[1][i] = source[2][i] = static_cast<uint8_t>(90 + i);
    const planes ref([](int x, int y) { return static_cast<uint8_t>(120 + (x + y) % 7); }, ramp);
    ref.attach(enc->ref_a);
    enc->enc_flags |= ASP_ENC_INTERLACED;
    asp_mb_residual(enc.get());
    EXPECT_EQ(enc->mb_field_dct, 1);
    // All six blocks are marked as coded so that reconstruction adds every residual back to its
    // prediction.
    std::fill_n(enc->mb_coded, 6, 1);
    asp_mb_recon_inter(enc.get());
    for (int i = 0; i < 256; ++i) ASSERT_EQ(output[0][i], source[0][i]) << i;
    for (int i = 0; i < 64; ++i) ASSERT_EQ(output[1][i], source[1][i]) << i;

    // The intra path loads the same fields and writes them back in place.
    std::fill_n(output[0], 256, 0);
    asp_mb_load_intra(enc.get());
    EXPECT_EQ(enc->mb_field_dct, 1);
    EXPECT_EQ(enc->mb_blocks[2][0], source[0][16]);  // the bottom field starts one line lower
    asp_mb_recon_intra(enc.get());
    for (int i = 0; i < 256; ++i) ASSERT_EQ(output[0][i], source[0][i]) << i;
}

TEST_F(Macroblock, IdenticalRowsKeepFrameOrder) {
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) source[0][16 * y + x] = static_cast<uint8_t>(x * 9);
    // Interlacing is allowed, but with all rows equal both orders give the same blocks, and such a
    // tie must fall to frame order.
    enc->enc_flags |= ASP_ENC_INTERLACED;
    EXPECT_EQ(asp_field_decision_intra(enc.get()), 0);
    asp_mb_load_intra(enc.get());
    EXPECT_EQ(enc->mb_field_dct, 0);
}

TEST_F(Macroblock, IntraBlocksWithOnlyADcAreWritten) {
    for (auto& block : enc->mb_blocks) std::fill_n(block, 64, 90);
    // The coded flags do not speak for the DC of an intra block, so the blocks must be written
    // even when all flags are 0.
    std::fill_n(enc->mb_coded, 6, 0);  // no AC anywhere
    enc->vop_type = ASP_VOP_I;
    asp_mb_recon_intra(enc.get());
    for (int i = 0; i < 256; ++i) ASSERT_EQ(output[0][i], 90);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(output[2][i], 90);
    // An I-VOP of a stream with P-VOPs measures its texture for the rate control.
    EXPECT_EQ(enc->activity_b, 90);
    EXPECT_EQ(enc->complexity_sum, 0);

    // Nothing is reconstructed for a stream that no picture refers to.
    enc->enc_flags = 0;
    std::fill_n(output[0], 256, 7);
    asp_mb_recon_intra(enc.get());
    EXPECT_EQ(output[0][0], 7);
}

TEST_F(Macroblock, PredictsFromEitherReference) {
    const planes first(ramp, ramp);
    const planes second([](int, int) { return uint8_t{40}; }, [](int, int) { return uint8_t{60}; });
    first.attach(enc->ref_a);
    second.attach(enc->ref_b);
    // The zero prediction reads the first reference, as mb_use_a is still 1.
    asp_predict_zero(enc.get());
    for (int x = 0; x < 16; ++x) EXPECT_EQ(output[0][x], ramp(16 + x, 0));
    EXPECT_EQ(output[1][0], ramp(8, 0));

    enc->mb_use_a = 0;
    enc->mb_vec_b[0] = {0, 0};
    asp_predict_1mv(enc.get());
    EXPECT_EQ(output[0][0], 40);
    EXPECT_EQ(output[1][0], 60);

    // Two references: chroma is their mean; the luma mean is already in pred_y.
    enc->mb_mode = ASP_MB_TWO_REFERENCES;
    enc->enc_flags |= ASP_ENC_RECONSTRUCT_ALL;
    std::fill_n(enc->pred_y, 256, 77);
    asp_mb_residual(enc.get());
    EXPECT_EQ(enc->pred_u[0], (ramp(8, 0) + 60 + 1) / 2);
    EXPECT_EQ(output[0][0], 77);
    // The source is zero, so the residual is -77.
    EXPECT_EQ(enc->mb_blocks[0][0], source[0][0] - 77);
}

TEST(IntraStore, KeepsTheFirstRowAndColumnWithTheirCounts) {
    asp_kernels_init(nullptr);
    int16_t block[64] = {}, levels[64] = {}, dequant[64] = {}, row[ASP_AC_STORE], column[ASP_AC_STORE];
    block[1] = 100;
    block[3] = -100;
    block[16] = 100;
    block[9] = 100;  // neither row nor column
    // Four coefficients survive, which is the return value. 100 * 13107 / 131072 is 9.99 and is
    // cut to 9.
    EXPECT_EQ(asp_quant_intra_store(levels, block, dequant, 10, 10, 0, 13107, 5, row, column), 4);
    // Entry 0 holds the number of nonzero levels, here those at 1 and 3; the other entries keep
    // their position in the row.
    EXPECT_EQ(row[0], 2);
    EXPECT_EQ(row[1], 9);  // 9.99, and -9.99 below
    EXPECT_EQ(row[3], -9);
    EXPECT_EQ(column[0], 1);
    // Block index 16 is row 2 of the first column, hence entry 2.
    EXPECT_EQ(column[2], 9);
    EXPECT_EQ(column[1], 0);
}

}  // namespace
