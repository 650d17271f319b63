/*
 * Checks the H.264 4x4 residual kernels against independent arithmetic: the forward transform, the
 * quantiser, the inverse transform and the encoders that chain them. Samples lie row by row in a
 * block while coefficients lie column by column, so comparing with a reference matrix means
 * transposing. Random inputs come from fixed seeds, and hand-worked cases pin rounding, clipping
 * and level codes. The encoders' lists are decoded again by the reference code, which reports
 * through the shared flag reference::g_within_16_bits whether its arithmetic stayed within 16
 * bits. That flag has to be set to true before a reference inverse transform and read before the
 * next one resets it.
 */
#include <array>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "h264/kernels/quantiser.h"
#include "h264/kernels/registry.h"
#include "h264/kernels/transform.h"
#include "tests/h264/kernels/reference_decoder.h"

using namespace orbu;

namespace {

// Rows are packed without padding, which is why the kernels below are given a stride of 4. A fresh
// block is all zero.
struct Block4x4 {
    std::array<uint8_t, 16> samples{};
    const uint8_t* data() const { return samples.data(); }
    uint8_t& at(int x, int y) { return samples[4 * y + x]; }
};

Block4x4 filled(int value) {
    Block4x4 block;
    block.samples.fill(static_cast<uint8_t>(value));
    return block;
}

// The C++ standard fixes the output of mt19937 but not that of its distributions, so the plain
// remainder gives the same blocks with each standard library.
Block4x4 random_block(std::mt19937& random) {
    Block4x4 block;
    for (uint8_t& sample : block.samples) sample = static_cast<uint8_t>(random() % 256);
    return block;
}

// The forward core transform as the matrix product C X C^T (8.5.12 inverts it).
reference::matrix forward_by_matrix(const Block4x4& src, const Block4x4& pred) {
    constexpr int c[4][4] = {{1, 1, 1, 1}, {2, 1, -1, -2}, {1, -1, -1, 1}, {1, -2, 2, -1}};
    reference::matrix y{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                for (int l = 0; l < 4; ++l)
                    y[i][j] += c[i][k] * (src.samples[4 * k + l] - pred.samples[4 * k + l]) * c[j][l];
    return y;
}

/// The coefficient of vertical frequency v and horizontal frequency u.
int coefficient(const int16_t* coefs, int v, int u) { return coefs[4 * u + v]; }

// Tests of kernels that are called without a _c or _mmx suffix use this fixture, so that
// dsp_dispatch_init has run first. The QuantiserTables tests do without it, as they touch only the
// tables and quantise_block.
class TransformTest : public testing::Test {
protected:
    void SetUp() override { dsp_dispatch_init(dsp_registry); }
    // MMX shares its registers with the x87 unit, so MMX state is cleared before later code may
    // use floating point.
    void TearDown() override { dsp_emms_hook(); }
};

TEST_F(TransformTest, ForwardTransformIsTheMatrixProductStoredColumnByColumn) {
    std::mt19937 random(7);
    std::vector<std::pair<Block4x4, Block4x4>> blocks;
    blocks.reserve(20);
    for (int i = 0; i < 20; ++i) blocks.push_back({random_block(random), random_block(random)});
    // The checkerboard residual alternates between -255 and 255, which drives the highest
    // frequencies to their largest magnitude.
    Block4x4 checker_src, checker_pred;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            checker_src.at(x, y) = (x + y) % 2 ? 255 : 0;
            checker_pred.at(x, y) = (x + y) % 2 ? 0 : 255;
        }
    }
    blocks.push_back({checker_src, checker_pred});
    for (const auto& [src, pred] : blocks) {
        int16_t coefs[16];
        dct4x4_residual_c(src.data(), 4, pred.data(), 4, coefs);
        const reference::matrix expected = forward_by_matrix(src, pred);
        for (int v = 0; v < 4; ++v)
            for (int u = 0; u < 4; ++u) ASSERT_EQ(coefficient(coefs, v, u), expected[v][u]) << v << ", " << u;
    }
    // Worked by hand: along one axis the signs 1, -1, 1, -1 give 0, 2, 0, 6 when multiplied by the
    // rows of C. With -255 at the top left, v = u = 1 gives -255 * 2 * 2 = -1020, a mix of 1 and 3
    // gives -255 * 2 * 6 = -3060, and v = u = 3 gives -255 * 6 * 6 = -9180.
    int16_t coefs[16];
    dct4x4_residual_c(checker_src.data(), 4, checker_pred.data(), 4, coefs);
    EXPECT_EQ(coefs[5], -1020);
    EXPECT_EQ(coefs[7], -3060);
    EXPECT_EQ(coefs[13], -3060);
    EXPECT_EQ(coefs[15], -9180);
}

TEST_F(TransformTest, InverseTransformReconstructsAsTheStandardDoes) {
    std::mt19937 random(11);
    for (int trial = 0; trial < 200; ++trial) {
        reference::matrix d{};
        int16_t coefs[16];
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                // Coefficients range from -2000 to 2000, so the cast to int16_t below loses
                // nothing.
                d[i][j] = static_cast<int>(random() % 4001) - 2000;
                // The indices swap here: d is addressed by row then column, coefs by column then
                // row.
                coefs[4 * j + i] = static_cast<int16_t>(d[i][j]);
            }
        }
        const Block4x4 pred = random_block(random);
        Block4x4 expected, rec;
        reference::add_to(reference::inverse_transform(d), pred.data(), 4, expected.samples.data(), 4);
        idct4x4_add_c(pred.data(), 4, coefs, rec.samples.data(), 4);
        ASSERT_EQ(rec.samples, expected.samples) << "trial " << trial;
        uint32_t ssd = 0;
        for (int i = 0; i < 16; ++i) ssd += (pred.samples[i] - rec.samples[i]) * (pred.samples[i] - rec.samples[i]);
        // The prediction also stands in for the source, so the kernel must return the distance
        // between prediction and reconstruction. The call reuses coefs after idct4x4_add_c, so it
        // relies on that kernel leaving them unchanged.
        EXPECT_EQ(idct4x4_add_ssd_c(pred.data(), 4, pred.data(), 4, coefs), ssd);
    }
}

TEST_F(TransformTest, DcAloneRoundsHalvesUpAndClips) {
    // A lone DC adds (dc + 32) >> 6 to each sample. 31 gives 63 >> 6 = 0 and 32 gives 64 >> 6 = 1;
    // -32 gives 0 and -33 gives -1 >> 6 = -1. 640 adds 10, and 250 + 10 clips to 255.
    struct {
        int dc, prediction, expected;
    } cases[] = {{31, 100, 100}, {32, 100, 101}, {-32, 100, 100}, {-33, 100, 99}, {640, 250, 255}};
    for (const auto& c : cases) {
        int16_t coefs[16] = {static_cast<int16_t>(c.dc)};
        const Block4x4 pred = filled(c.prediction);
        Block4x4 rec;
        idct4x4_add(pred.data(), 4, coefs, rec.samples.data(), 4);
        EXPECT_EQ(rec.samples, filled(c.expected).samples) << "DC " << c.dc;
    }
}

TEST(QuantiserTables, HoldTheRowsTheyAreDerivedFor) {
    using row = std::array<int32_t, 16>;
    EXPECT_EQ(quant_round_intra_tab[0], (row{16384, 14043, 13107, 10922, 14043, 13107, 10922, 8192, 13107, 10922, 8192,
                                             6553, 10922, 8192, 6553, 6553}));
    EXPECT_EQ(quant_round_inter_tab[0],
              (row{10922, 9362, 8738, 7281, 9362, 8738, 7281, 5461, 8738, 7281, 5461, 4681, 7281, 5461, 4681, 4369}));
    EXPECT_EQ(quant_threshold_intra_tab[0], (row{2, 3, 2, 3, 3, 4, 3, 5, 2, 3, 2, 4, 3, 5, 4, 5}));
    EXPECT_EQ(quant_threshold_intra_tab[51],
              (row{449, 823, 538, 961, 823, 1381, 961, 1726, 538, 961, 673, 1153, 961, 1726, 1153, 1841}));
    EXPECT_EQ(quant_threshold_inter_tab[51],
              (row{598, 1029, 658, 1121, 1029, 1687, 1121, 1917, 658, 1121, 747, 1235, 1121, 1917, 1235, 1994}));
    EXPECT_EQ(dequant_tab[0][0], 10);
    EXPECT_EQ(dequant_tab[51][15], 5888);
    // The DC rows beyond 51 continue the shift of qp / 6.
    EXPECT_EQ(quant_round_intra_tab[63][0], 1 << 24);
    // 57 / 6 = 9, so 2^15 / 3 = 10922 in row 0 becomes 2^24 / 3 here. Likewise 63 / 6 = 10 takes
    // the intra entry from 2^14 to 2^24.
    EXPECT_EQ(quant_round_inter_tab[57][0], (1 << 24) / 3);
}

// For each row, mode and index, a magnitude one below the threshold must yield no level, and the
// threshold itself exactly one. A threshold that is off by one in either direction therefore
// fails.
TEST(QuantiserTables, ThresholdsAreExactlyWhereLevelsBegin) {
    for (int qp = 0; qp < QUANT_ROWS; ++qp) {
        for (const bool inter : {false, true}) {
            for (int index = 0; index < 16; ++index) {
                const int threshold = (inter ? quant_threshold_inter_tab : quant_threshold_intra_tab)[qp][index];
                for (const int magnitude : {threshold - 1, threshold}) {
                    for (const int sign : {1, -1}) {
                        int16_t coefs[16] = {};
                        coefs[index] = static_cast<int16_t>(sign * magnitude);
                        int16_t levels[16];
                        uint8_t runs[16];
                        const int count = quantise_block(coefs, qp, inter, false, levels, runs);
                        ASSERT_EQ(count, magnitude == threshold ? 1 : 0) << qp << " " << index << " " << magnitude;
                        // Without a level, nothing in levels is known to be written, so it is not
                        // read.
                        if (count == 0) continue;
                        // A level is coded as 2 * (magnitude - 1) plus 1 if negative, so 1 becomes
                        // 0 and -1 becomes 1.
                        ASSERT_EQ(levels[0], sign < 0 ? 1 : 0);
                        // quantise_block replaces the coefficients in place with their dequantised
                        // values; the encoder tests below feed these to the inverse transform.
                        ASSERT_EQ(coefs[index], sign * dequant_tab[qp][index]);
                    }
                }
            }
        }
    }
}

TEST(QuantiserTables, ListsLevelsFromTheHighestScanPositionDown) {
    int16_t coefs[16] = {};
    coefs[0] = 500;
    coefs[2] = -300;  // scan positions 0 and 3
    int16_t levels[16];
    uint8_t runs[16];
    // The first run counts the zeros above the highest level: 15 - 3 = 12. The second counts those
    // between positions 3 and 0, which is 2. The codes are 2 * 10 + 1 = 21 for -11 and 2 * 18 = 36
    // for 19.
    ASSERT_EQ(quantise_block(coefs, 20, false, false, levels, runs), 2);
    EXPECT_EQ(levels[0], 21) << "-300 first: 11, negative";
    EXPECT_EQ(runs[0], 12);
    EXPECT_EQ(levels[1], 36) << "then the DC, 19";
    EXPECT_EQ(runs[1], 2);

    // Index 1 (v = 1) comes second in the field scan and third in the zig-zag scan.
    for (const bool field : {false, true}) {
        // The opposite signs tell the two apart, since the low bit of the first code shows which
        // index came out on top. The first run is 15 - 2 = 13 in both scans.
        int16_t two[16] = {};
        two[1] = 100;
        two[4] = -100;
        ASSERT_EQ(quantise_block(two, 0, false, field, levels, runs), 2);
        EXPECT_EQ(levels[0] & 1, field ? 1 : 0) << "the higher of the two is index " << (field ? 4 : 1);
        EXPECT_EQ(runs[0], 13);
    }
}

struct FlatCase {
    int qp;
    bool inter;
    int count, code, reconstruction;
};

// A flat residual of 10 has only a DC, 16 * 10 = 160. At qp 0 it becomes level 64, code 2 * 63 =
// 126, and 64 * 10 = 640 brings back (640 + 32) >> 6 = 10. At qp 28 intra rounding gives level 3
// and a sample of 12, while the smaller inter rounding gives level 2 and a sample of 8. At qp 51
// the DC is below the threshold of 449, so the prediction stands.
TEST_F(TransformTest, CodesAFlatResidual) {
    const FlatCase cases[] = {{0, false, 1, 126, 10}, {28, false, 1, 4, 12}, {28, true, 1, 2, 8}, {51, false, 0, 0, 0}};
    const Block4x4 src = filled(10), pred = filled(0);
    for (const FlatCase& c : cases) {
        int16_t levels[16];
        // 99 is no possible count, so an encoder that leaves count unwritten when there are no
        // levels is caught.
        uint8_t runs[16], count = 99;
        Block4x4 rec;
        (c.inter ? block4x4_encode_inter : block4x4_encode_intra)(src.data(), 4, pred.data(), 4, c.qp, false, levels,
                                                                  runs, &count, rec.samples.data(), 4);
        ASSERT_EQ(count, c.count) << "qp " << c.qp;
        if (count) {
            EXPECT_EQ(levels[0], c.code) << "qp " << c.qp;
            EXPECT_EQ(runs[0], 15);
        }
        EXPECT_EQ(rec.samples, filled(c.reconstruction).samples) << "qp " << c.qp;
    }
}

// At qp 28 the samples come back as 12 for intra and 8 for inter. Both miss 10 by 2, so the coded
// SSD is 16 * 4 = 64, and the prediction of 0 costs 16 * 100 = 1600.
TEST_F(TransformTest, DistortionKernelsGiveTheCodedAndThePredictionSsd) {
    const Block4x4 src = filled(10), pred = filled(0);
    int16_t levels[16];
    uint8_t runs[16], count = 0;
    EXPECT_EQ(block4x4_encode_ssd_intra(src.data(), 4, pred.data(), 4, 28, false, levels, runs, &count), 64U);
    EXPECT_EQ(count, 1);
    uint32_t coded = 0, predicted = 0;
    EXPECT_EQ(
        block4x4_encode_ssd_inter(src.data(), 4, pred.data(), 4, 28, false, levels, runs, &count, &coded, &predicted),
        1600U);
    EXPECT_EQ(coded, 64U);
    EXPECT_EQ(predicted, 1600U);
    EXPECT_EQ(
        block4x4_encode_ssd_inter(src.data(), 4, src.data(), 4, 28, false, levels, runs, &count, &coded, &predicted),
        0U);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(coded, 0U);
}

// Intra at qp 51 against the prediction 255 - source: the inverse transform's final sums reach 33664.
Block4x4 wrapping_source() {
    Block4x4 src;
    src.samples = {0, 255, 255, 0, 255, 255, 255, 0, 0, 255, 255, 255, 0, 255, 0, 0};
    return src;
}

Block4x4 opposite(const Block4x4& block) {
    Block4x4 result;
    for (int i = 0; i < 16; ++i) result.samples[i] = static_cast<uint8_t>(255 - block.samples[i]);
    return result;
}

TEST_F(TransformTest, InverseTransformSaturatesFinalSumsBeyond16Bits) {
    const Block4x4 src = wrapping_source(), pred = opposite(src);
    int16_t coefs[16], levels[16];
    uint8_t runs[16];
    dct4x4_residual_c(src.data(), 4, pred.data(), 4, coefs);
    // This call also turns coefs into the dequantised values that both the reference and the
    // kernels take below.
    ASSERT_GT(quantise_block(coefs, 51, false, false, levels, runs), 0);
    reference::matrix d{};
    for (int i = 0; i < 16; ++i) d[i % 4][i / 4] = coefs[i];
    reference::g_within_16_bits = true;
    reference::inverse_transform(d);
    // Makes sure the block really leaves the 16-bit range; otherwise the comparison below would
    // pass without testing saturation.
    ASSERT_FALSE(reference::g_within_16_bits) << "the block no longer shows the fault";

    Block4x4 plain, mmx;
    idct4x4_add_c(pred.data(), 4, coefs, plain.samples.data(), 4);
    idct4x4_add_mmx(pred.data(), 4, coefs, mmx.samples.data(), 4);
    dsp_emms_hook();
    // The prediction here is 0. A sum of 33664 gives 33664 >> 6 = 526 and clips to 255, whereas
    // wrapped to 16 bits it would be -31872, give -498 and clip to 0.
    EXPECT_EQ(plain.at(1, 1), 255);
    EXPECT_EQ(mmx.samples, plain.samples);
}

/// Decodes a block's lists as a decoder would, noting whether its 16-bit arithmetic sufficed.
Block4x4 decoded(const int16_t* levels, const uint8_t* runs, int count, int qp, bool field, const Block4x4& pred) {
    const auto by_position = reference::levels_by_position(levels, runs, count, 15);
    reference::g_within_16_bits = true;
    const reference::matrix r =
        reference::inverse_transform(reference::scale(reference::from_scan(by_position, field), qp));
    Block4x4 out;
    reference::add_to(r, pred.data(), 4, out.samples.data(), 4);
    return out;
}

TEST_F(TransformTest, EveryCodedBlockDecodesToItsReconstruction) {
    std::mt19937 random(3);
    std::vector<std::pair<Block4x4, Block4x4>> blocks = {{wrapping_source(), opposite(wrapping_source())}};
    for (int i = 0; i < 300; ++i) {
        const Block4x4 src = random_block(random);
        // A third of the blocks are predicted by their opposite, which makes the residual 2 *
        // source - 255 and so reaches both extremes, -255 and 255.
        blocks.push_back({src, i % 3 ? random_block(random) : opposite(src)});
    }
    for (const auto& [src, pred] : blocks) {
        // The pairs 5 and 6, and 11 and 12, straddle steps of qp / 6, where the shift changes.
        for (const int qp : {0, 5, 6, 11, 12, 28, 42, 43, 47, 51}) {
            for (const bool field : {false, true}) {
                for (const bool inter : {false, true}) {
                    int16_t levels[16];
                    uint8_t runs[16], count = 0;
                    Block4x4 rec;
                    (inter ? block4x4_encode_inter_c : block4x4_encode_intra_c)(
                        src.data(), 4, pred.data(), 4, qp, field, levels, runs, &count, rec.samples.data(), 4);
                    const Block4x4 expected = decoded(levels, runs, count, qp, field, pred);
                    ASSERT_TRUE(reference::g_within_16_bits) << "qp " << qp;
                    ASSERT_EQ(rec.samples, expected.samples) << "qp " << qp << (field ? " field" : " frame");
                }
            }
        }
    }
}

// Plain quantisation of this block leads to sums beyond 16 bits, so the encoder has to choose
// smaller levels and still report the reconstruction that a decoder gets from them.
TEST_F(TransformTest, HighQpEncodersLowerLevelsThatWouldLeave16Bits) {
    const Block4x4 src = wrapping_source(), pred = opposite(src);
    int16_t coefs[16], plain_levels[16], levels[16];
    uint8_t plain_runs[16], runs[16], count = 0;
    dct4x4_residual_c(src.data(), 4, pred.data(), 4, coefs);
    const int unlowered = quantise_block(coefs, 51, false, false, plain_levels, plain_runs);
    Block4x4 rec;
    block4x4_encode_intra_c(src.data(), 4, pred.data(), 4, 51, false, levels, runs, &count, rec.samples.data(), 4);
    ASSERT_GT(count, 0);
    // Lowering shows as fewer levels, a smaller first code, or a longer first run when the highest
    // level was dropped.
    const bool lowered = count < unlowered || levels[0] < plain_levels[0] || runs[0] > plain_runs[0];
    EXPECT_TRUE(lowered);
    EXPECT_EQ(decoded(levels, runs, count, 51, false, pred).samples, rec.samples);
    EXPECT_TRUE(reference::g_within_16_bits);
    // The expected SSD comes from the reconstruction of the encoder above, so both encoders must
    // lower the levels alike.
    const uint32_t ssd = block4x4_encode_ssd_intra_c(src.data(), 4, pred.data(), 4, 51, false, levels, runs, &count);
    uint32_t expected = 0;
    for (int i = 0; i < 16; ++i) expected += (src.samples[i] - rec.samples[i]) * (src.samples[i] - rec.samples[i]);
    EXPECT_EQ(ssd, expected);
}

}  // namespace
