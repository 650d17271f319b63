#include <array>
#include <gtest/gtest.h>

#include "h264/kernels/block_statistics.h"
#include "h264/kernels/inter_prediction.h"
#include "h264/kernels/registry.h"

using namespace orbu;

namespace {

class PredictionTest : public testing::Test {
protected:
    void SetUp() override { dsp_dispatch_init(dsp_registry); }
    void TearDown() override { dsp_emms_hook(); }
};

/// One sample through an 8x4 weighting, the smallest size that every member has.
int weighted(int sample, int scale, int offset) {
    std::array<uint8_t, 32> block;
    block.fill(static_cast<uint8_t>(sample));
    weight_8x4(block.data(), 8, scale, offset, block.data(), 8);  // in place, as the core weights
    dsp_emms_hook();
    return block[31];
}

TEST_F(PredictionTest, WeightsRoundThenOffsetThenClip) {
    const struct {
        int sample, scale, offset, expected;
    } cases[] = {{77, 64, 0, 77},    {5, 64, -10, 0},       {200, 128, 0, 255},  {31, 1, 0, 0},    {32, 1, 0, 1},
                 {200, -3, 100, 91}, {255, 127, -128, 255}, {255, -128, 127, 0}, {100, 0, 50, 50}, {100, 32, 0, 50}};
    for (const auto& c : cases) {
        EXPECT_EQ(weighted(c.sample, c.scale, c.offset), c.expected)
            << c.sample << " x " << c.scale << " + " << c.offset;
    }
}

TEST_F(PredictionTest, AveragesRoundUp) {
    const uint8_t a[4] = {0, 254, 10, 255}, b[4] = {1, 255, 13, 255};
    uint8_t dst[4] = {};
    avg_wxh(a, 4, b, 4, 4, 1, dst, 4);
    EXPECT_EQ((std::array<uint8_t, 4>{dst[0], dst[1], dst[2], dst[3]}), (std::array<uint8_t, 4>{1, 255, 12, 255}));
    avg_wxh(a, 4, b, 4, 0, 1, dst, 4);  // nothing to do
    biweight_wxh(a, 4, 32, 1, b, 4, 32, 2, 4, 1, dst, 4);
    EXPECT_EQ((std::array<uint8_t, 4>{dst[0], dst[1], dst[2], dst[3]}), (std::array<uint8_t, 4>{3, 255, 14, 255}));
}

TEST(ImplicitWeights, FollowTheStandardsClippedDistances) {
    const struct {
        int a_poc, b_poc, current_poc, first, second;
    } cases[] = {
        {0, 4, 2, 32, 32},      // halfway
        {0, 6, 2, 43, 21},      // tx = 2731
        {0, 0, 5, 32, 32},      // equal order counts
        {0, 200, 100, 14, 50},  // td clipped to 127
        {0, 2, 6, 32, 32},      // w1 = 192 lies beyond 128
        {10, 0, 5, 32, 32},     // the future reference first
        {0, -8, 2, 80, -16},    // both references on one side
    };
    for (const auto& c : cases) {
        const implicit_weights weights = implicit_weights_for(c.a_poc, c.b_poc, c.current_poc);
        EXPECT_EQ(weights.first, c.first) << c.a_poc << ", " << c.b_poc << ", " << c.current_poc;
        EXPECT_EQ(weights.second, c.second) << c.a_poc << ", " << c.b_poc << ", " << c.current_poc;
    }
}

TEST_F(PredictionTest, ImplicitBiPredictionWeightsBothBlocks) {
    std::array<uint8_t, 16> a, b, dst;
    a.fill(100);
    b.fill(200);
    biweight_implicit_4x4(a.data(), 4, 0, b.data(), 4, 6, 2, dst.data(), 4);
    EXPECT_EQ(dst[15], (100 * 43 + 200 * 21 + 32) >> 6);
    biweight_implicit_4x4(a.data(), 4, 0, b.data(), 4, 2, 6, dst.data(), 4);
    EXPECT_EQ(dst[0], 150) << "the average, where the weights would leave their range";
}

TEST_F(PredictionTest, ActivityGivesMeanThenDeviationThenTileActivity) {
    // Sixteen flat tiles, half 0 and half 200; then one tile that climbs 0..15.
    std::array<uint8_t, 256> block;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) block[16 * y + x] = ((x / 4 + y / 4) % 2) ? 200 : 0;
    uint32_t mean = 0, deviation = 0, activity = 0;
    pixel_activity_16x16(block.data(), 16, &mean, &deviation, &activity);
    dsp_emms_hook();
    EXPECT_EQ(mean, 100U);
    EXPECT_EQ(deviation, 25600U);
    EXPECT_EQ(activity, 0U);

    block.fill(0);
    for (int i = 0; i < 16; ++i) block[16 * (i / 4) + i % 4] = static_cast<uint8_t>(i);
    pixel_activity_16x16(block.data(), 16, &mean, &deviation, &activity);
    dsp_emms_hook();
    EXPECT_EQ(mean, 0U);  // (120 + 128) >> 8
    EXPECT_EQ(deviation, 120U);
    EXPECT_EQ(activity, 64U);  // against the tile's mean of 8
}

TEST_F(PredictionTest, MeansRoundHalvesUp) {
    std::array<uint8_t, 256> block{};
    std::fill_n(block.begin(), 128, 1);
    EXPECT_EQ(pixel_mean_16x16(block.data(), 16), 1U);
    block[0] = 0;
    EXPECT_EQ(pixel_mean_16x16(block.data(), 16), 0U);
    std::array<uint8_t, 64> small{};
    std::fill_n(small.begin(), 32, 1);
    EXPECT_EQ(pixel_mean_8x8(small.data(), 8), 1U);
    small[0] = 0;
    EXPECT_EQ(pixel_mean_8x8(small.data(), 8), 0U);
    dsp_emms_hook();
}

}  // namespace
