// The plain 8x8 transforms against the real-valued orthonormal DCT of ISO/IEC 14496-2 Annex A.
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <numbers>
#include <random>

#include "mpeg4/dct.h"

namespace {

// The scale makes the transform orthonormal, so the inverse can use the same function with
// frequency and position exchanged. A flat block of 10 gives a DC of 64 * 10 / 8 = 80.
double basis(int k, int n) {
    const double scale = k == 0 ? std::sqrt(0.125) : 0.5;
    return scale * std::cos((2 * n + 1) * k * std::numbers::pi / 16);
}

void real_forward(const int16_t* x, double* out) {
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            double sum = 0;
            for (int y = 0; y < 8; ++y)
                for (int xx = 0; xx < 8; ++xx) sum += basis(v, y) * basis(u, xx) * x[8 * y + xx];
            out[8 * v + u] = sum;
        }
}

void real_inverse(const int16_t* c, double* out) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            double sum = 0;
            for (int v = 0; v < 8; ++v)
                for (int u = 0; u < 8; ++u) sum += basis(v, y) * basis(u, x) * c[8 * v + u];
            out[8 * y + x] = sum;
        }
}

int16_t rounded(double v) { return static_cast<int16_t>(std::lround(v)); }

TEST(MpegDct, ForwardStaysWithinOneOfTheRoundedTransform) {
    // A fixed seed repeats the same blocks in each run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> sample(-255, 255);
    int worst = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        int16_t block[64];
        for (int16_t& v : block) v = static_cast<int16_t>(sample(random));
        double exact[64];
        real_forward(block, exact);
        asp_fdct8x8_c(block, 1);
        for (int i = 0; i < 64; ++i) worst = std::max(worst, std::abs(block[i] - rounded(exact[i])));
    }
    EXPECT_LE(worst, 1);
}

TEST(MpegDct, InverseMeetsTheAccuracyOfAnExactIntegerTransform) {
    // Coefficients of random blocks rounded from the real transform, as a decoder would receive them.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> sample(-255, 255);
    int worst = 0;
    double squared = 0;
    constexpr int kTrials = 4000;
    for (int trial = 0; trial < kTrials; ++trial) {
        int16_t block[64];
        for (int16_t& v : block) v = static_cast<int16_t>(sample(random));
        double coefficients[64];
        real_forward(block, coefficients);
        int16_t levels[64];
        for (int i = 0; i < 64; ++i) levels[i] = rounded(coefficients[i]);
        double reference[64];
        // The reference is taken before the transform under test, which overwrites the levels with
        // its result.
        real_inverse(levels, reference);
        asp_idct8x8_c(levels, 1);
        for (int i = 0; i < 64; ++i) {
            // The integer inverse limits its output to -256..255, so the reference must be limited
            // likewise before the two are compared.
            const int expected = std::clamp<int>(rounded(reference[i]), -256, 255);
            const int error = levels[i] - expected;
            worst = std::max(worst, std::abs(error));
            squared += error * error;
        }
    }
    EXPECT_LE(worst, 1);
    // With errors of at most 1, the sum of squares is the number of wrong samples: fewer than 5120
    // of the 256000 may be off.
    EXPECT_LT(squared / (64.0 * kTrials), 0.02);
}

TEST(MpegDct, InverseOfLargeLegalCoefficientsDoesNotWrap) {
    // DC and the first vertical frequency at 1024: the top rows reach the top of the range.
    int16_t block[64] = {};
    block[0] = 1024;
    // Index 32 is row 4, column 0. In the top row both coefficients add 128, and the sum of 256 is
    // limited to 255; in the next row they cancel to 0.
    block[32] = 1024;
    double reference[64];
    real_inverse(block, reference);
    asp_idct8x8_c(block, 1);
    for (int i = 0; i < 64; ++i) EXPECT_NEAR(block[i], std::clamp(reference[i], -256.0, 255.0), 1.0) << "at " << i;
    EXPECT_EQ(block[0], 255);
}

TEST(MpegDct, InverseStaysInRangeForAnyCoefficients) {
    std::mt19937 random(3);
    std::uniform_int_distribution<int> any(INT16_MIN, INT16_MAX);
    for (int trial = 0; trial < 500; ++trial) {
        int16_t block[64];
        // Every fifth block holds nothing but the two extreme values, which drive the intermediate
        // sums further than evenly spread ones do.
        for (int16_t& v : block)
            v = static_cast<int16_t>(trial % 5 == 0 ? (any(random) & 1 ? INT16_MAX : INT16_MIN) : any(random));
        asp_idct8x8_c(block, 1);
        for (int16_t v : block) ASSERT_TRUE(v >= -256 && v <= 255) << v;
    }
}

TEST(MpegDct, FlatBlocksAndCounts) {
    int16_t blocks[3][64];
    for (auto& block : blocks) std::fill_n(block, 64, 10);
    // The second argument counts consecutive blocks of 64 values, here the first two of the array.
    asp_fdct8x8_c(blocks[0], 2);
    EXPECT_EQ(blocks[0][0], 80);
    EXPECT_EQ(blocks[1][0], 80);
    for (int i = 1; i < 64; ++i) EXPECT_EQ(blocks[0][i], 0);
    EXPECT_EQ(blocks[2][0], 10);  // beyond the count
    asp_idct8x8_c(blocks[0], 1);
    for (int16_t v : blocks[0]) EXPECT_EQ(v, 10);
    // A count of zero must leave the block as it was.
    asp_fdct8x8_c(blocks[2], 0);
    asp_idct8x8_c(blocks[2], 0);
    for (int16_t v : blocks[2]) EXPECT_EQ(v, 10);
}

}  // namespace
