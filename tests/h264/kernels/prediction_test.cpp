/*
 * Checks the weighting, averaging, implicit-weight and activity kernels against values worked out
 * by hand, mostly at the points where rounding or clipping changes the result. Tests built on the
 * fixture go through the dispatched functions, so the dispatch table is filled in before each of
 * them. The activity test instead walks the registry and calls each member the CPU can run, so one
 * table of cases covers them all. The emms hook follows the kernel calls, either in the test
 * itself or in the teardown.
 */
#include <array>
#include <gtest/gtest.h>

#include "h264/kernels/block_statistics.h"
#include "h264/kernels/cpu.h"
#include "h264/kernels/dispatch.h"
#include "h264/kernels/inter_prediction.h"
#include "h264/kernels/registry.h"

using namespace orbu;

namespace {

// Binding happens before each test because the kernels are called through the dispatch, which
// other code can rebind. The hook in the teardown also covers tests that stop early at a failed
// assertion.
class PredictionTest : public testing::Test {
protected:
    void SetUp() override { dsp_dispatch_init(dsp_registry); }
    void TearDown() override { dsp_emms_hook(); }
};

/// One sample through an 8x4 weighting, the smallest size that every member has.
int weighted(int sample, int scale, int offset) {
    // Exactly 4 rows of 8 samples. The last one is returned, so a kernel that stopped short would
    // hand back the input sample unchanged.
    std::array<uint8_t, 32> block;
    block.fill(static_cast<uint8_t>(sample));
    weight_8x4(block.data(), 8, scale, offset, block.data(), 8);  // in place, as the core weights
    dsp_emms_hook();
    return block[31];
}

// The expected values are ((sample x scale + 32) >> 6) + offset, clipped to 0..255. The shift
// rounds towards minus infinity: 200 x -3 + 32 = -568, which gives -9, and 100 more makes 91. The
// samples 31 and 32 at scale 1 lie on either side of the rounding point, with 63 >> 6 = 0 and 64
// >> 6 = 1.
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

// The plain average is (a + b + 1) >> 1, so 10 and 13 give 12. With weights of 32 the weighted sum
// is (320 + 416 + 32) >> 6 = 12 as well, and the offsets 1 and 2 add their own rounded average, (1
// + 2 + 1) >> 1 = 2, for 14. The pair of 255s shows the clip after the offset.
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
        {0, 17, 9, 30, 34},     // tx = (16384 + 8) / 17 = 964, (9 x 964 + 32) >> 6 = 136
        {0, 0, 5, 32, 32},      // equal order counts
        {0, 200, 100, 14, 50},  // td clipped to 127
        {0, 2, 6, 32, 32},      // w1 = 192 lies beyond 128
        {10, 0, 5, 32, 32},     // the future reference first
        {0, -8, 2, 80, -16},    // both references on one side
    };
    // For the order counts 0, 6 and 2, the scale is (2 x 2731 + 32) >> 6 = 85 and the second
    // weight 85 >> 2 = 21. The first is what remains of 64, so the two add up to 64 in every row,
    // even with a negative weight as in 80 and -16.
    for (const auto& c : cases) {
        const implicit_weights weights = implicit_weights_for(c.a_poc, c.b_poc, c.current_poc);
        EXPECT_EQ(weights.first, c.first) << c.a_poc << ", " << c.b_poc << ", " << c.current_poc;
        EXPECT_EQ(weights.second, c.second) << c.a_poc << ", " << c.b_poc << ", " << c.current_poc;
    }
}

// The order counts 0, 6 and 2 give the weights 43 and 21, hence (4300 + 4200 + 32) >> 6 = 133.
// With 0, 2 and 6 the second weight would be 192, so both fall back to 32 and the result is 150.
TEST_F(PredictionTest, ImplicitBiPredictionWeightsBothBlocks) {
    std::array<uint8_t, 16> a, b, dst;
    a.fill(100);
    b.fill(200);
    biweight_implicit_4x4(a.data(), 4, 0, b.data(), 4, 6, 2, dst.data(), 4);
    EXPECT_EQ(dst[15], (100 * 43 + 200 * 21 + 32) >> 6);
    biweight_implicit_4x4(a.data(), 4, 0, b.data(), 4, 2, 6, dst.data(), 4);
    EXPECT_EQ(dst[0], 150) << "the average, where the weights would leave their range";
}

// Each tile's mean is (s + 8) >> 4 of its sum s, the block's (sum + 128) >> 8; the deviation and the 4x4 activity are
// the absolute differences from them.
struct activity_case {
    const char* what;
    // A lambda without captures converts to this plain function pointer, which lets the table be
    // constexpr.
    int (*sample)(int x, int y);
    // The deviation is summed over all 256 samples against the block's mean, the activity over
    // each 4x4 tile against that tile's own mean. Flat tiles of 0 and 200 therefore have a
    // deviation of 256 x 100 = 25600 but no activity.
    uint32_t mean, deviation, activity;
};

// clang-format off
constexpr activity_case kActivityCases[] = {
    {.what = "a flat block", .sample = [](int, int) { return 77; }, .mean = 77, .deviation = 0, .activity = 0},
    {.what = "tiles of nine ones: every mean rounds up to 1",
     .sample = [](int x, int y) { return int(4 * (y % 4) + x % 4 < 9); },
     .mean = 1, .deviation = 112, .activity = 112},
    {.what = "tiles of seven ones: every mean rounds down to 0",
     .sample = [](int x, int y) { return int(4 * (y % 4) + x % 4 < 7); },
     .mean = 0, .deviation = 112, .activity = 112},
    {.what = "sums of 128 and 8 round half up", .sample = [](int, int y) { return y % 4 == 0 ? 2 : 0; },
     .mean = 1, .deviation = 256, .activity = 256},
    {.what = "a sum of 127 rounds down", .sample = [](int x, int y) { return int(16 * y + x < 127); },
     .mean = 0, .deviation = 127, .activity = 1},
    {.what = "flat tiles of 0 and 200", .sample = [](int x, int y) { return (x / 4 + y / 4) % 2 ? 200 : 0; },
     .mean = 100, .deviation = 25600, .activity = 0},
    {.what = "one tile that climbs 0..15, against its mean of 8",
     .sample = [](int x, int y) { return x < 4 && y < 4 ? 4 * y + x : 0; },
     .mean = 0, .deviation = 120, .activity = 64},
    {.what = "255 and 0 in turn, the largest sums", .sample = [](int x, int y) { return (x + y) % 2 ? 255 : 0; },
     .mean = 128, .deviation = 32640, .activity = 32640},
};
// clang-format on

TEST(PixelActivity, EveryMemberGivesTheRoundedMeansDeviations) {
    const dsp_dispatch_entry* entry = nullptr;
    // The registry is an array of pointers that ends with a null one. An entry is recognised by
    // the address of the function pointer it fills, not by the function bound there at the moment.
    for (dsp_dispatch_entry* const* e = dsp_registry; *e; ++e) {
        if ((*e)->slot == static_cast<void*>(&pixel_activity_16x16)) entry = *e;
    }
    ASSERT_NE(entry, nullptr);
    cpu_flags have{};
    cpu_detect_flags(&have);
    for (uint32_t m = 0; m < entry->count; ++m) {
        const dsp_candidate& member = entry->candidates[m];
        // A member may use instructions this machine lacks, so it is skipped unless all the flags
        // in its mask were detected. How many members get tested thus depends on the machine.
        if (!cpu_flags_subset(&member.mask, &have)) continue;
        // Candidates store their function under a common type, so it must be cast back to the
        // kernel's real signature before the call.
        const auto kernel = reinterpret_cast<pixel_activity_kernel*>(member.function);
        for (const activity_case& c : kActivityCases) {
            std::array<uint8_t, 256> block;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) block[(16 * size_t(y)) + size_t(x)] = static_cast<uint8_t>(c.sample(x, y));
            uint32_t mean = 0, deviation = 0, activity = 0;
            kernel(block.data(), 16, &mean, &deviation, &activity);
            dsp_emms_hook();
            EXPECT_EQ(mean, c.mean) << c.what << ", member " << m;
            EXPECT_EQ(deviation, c.deviation) << c.what << ", member " << m;
            EXPECT_EQ(activity, c.activity) << c.what << ", member " << m;
        }
    }
}

// Half of the samples are ones, which is the exact tie: (128 + 128) >> 8 = 1 and (32 + 32) >> 6 =
// 1. Clearing a single sample leaves 127 or 31, and the mean drops to 0.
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
