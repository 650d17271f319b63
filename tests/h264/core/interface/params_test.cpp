// The parameter block's defaults and its check: what is refused, and how an accepted block is completed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "h264/core/interface/validate_params.h"
#include "h264/orbu.h"
#include "tests/support/preset_params.h"
#include "tests/support/record_bytes.h"

namespace orbu {
namespace {

// Holds the default parameter block to fixed values, then runs a table of edited blocks through
// validation. Every table case starts from a fresh 720x576 block, edits it, validates it in place
// and compares the return code. Where a case has a check, that check then reads the same block, so
// it sees the values that validation filled in, clamped or switched off. The cases share no state,
// so their order does not matter.
TEST(DefaultParams, FillsThePresetAndRefusesOthersWithAZeroBlock) {
    orbu_params p;
    ASSERT_EQ(orbu_get_default_params(ORBU_PRESET_DEFAULT, &p), ORBU_OK);
    // Fifty values of 4 bytes make 200 bytes, the number that the first element holds.
    const int32_t expected[50] = {200,  -1, -1, 0,  0, 0,  0,       0, 1, 1,     0,        0,    0, 0, 0, 0, 0,
                                  0,    5,  0,  26, 0, 51, 2000000, 0, 0, 8,     524288,   33,   0, 0, 0, 0, 1,
                                  1000, 0,  0,  0,  0, 4,  1,       1, 0, 36864, 14680064, 2048, 0, 0, 0, 0};
    // The block holds pointers, so its layout matches an array of 32-bit integers only where a
    // pointer takes 4 bytes. Other builds rely on the two checks by name below.
    if (sizeof(void*) == 4) {
        EXPECT_EQ(std::memcmp(&p, expected, sizeof expected), 0);
    }
    EXPECT_EQ(p.nMaxMotionRange, 2048);
    EXPECT_EQ(p.nVbvBufferOccupancy, 33);

    for (int preset : {1, -1}) {
        // The 0x5A fill proves that the refusing call itself clears the block; without it, zeros
        // left from before could pass.
        std::memset(&p, 0x5A, sizeof p);
        EXPECT_EQ(orbu_get_default_params(preset, &p), ORBU_ERR_BAD_PARAMETER);
        EXPECT_EQ(record_bytes(p), std::vector<uint8_t>(sizeof p, 0));
    }
    EXPECT_EQ(orbu_get_default_params(ORBU_PRESET_DEFAULT, nullptr), ORBU_ERR_BAD_POINTER);
}

// One row of the table. An empty `check`, written as nullptr, means that only the return code
// counts.
struct validation_case {
    const char* what;
    std::function<void(orbu_params&)> change;
    int result;
    std::function<void(const orbu_params&)> check;
};

class Validation : public testing::TestWithParam<validation_case> {};

TEST_P(Validation, RefusesOrCompletesTheBlock) {
    const validation_case& c = GetParam();
    orbu_params p = preset_at(720, 576);
    c.change(p);
    EXPECT_EQ(orbu_validate_params(p), c.result) << c.what;
    if (c.check) c.check(p);
}

// A first pass without a statistics writer is refused, so the sampled case needs a callback that
// is not null.
int write_nothing(void*, int32_t, int32_t, void*) { return 0; }

const validation_case kValidationCases[] = {
    {"the defaults at 720x576", [](orbu_params&) {}, ORBU_OK,
     [](const orbu_params& p) {
         EXPECT_EQ(p.Feature, 0x633Fu);
         EXPECT_EQ(p.RateMode, ORBU_RATE_CONSTANT_QP);
         EXPECT_EQ(p.nMaxReferenceFrames, 1);
         // The preset's 2048 comes down to 181 at this picture size.
         EXPECT_EQ(p.nMaxMotionRange, 181);
         EXPECT_EQ(p.nVuiFlags, uint32_t{ORBU_VUI_TIMING});
         EXPECT_EQ(p.nTotalFrames, ORBU_UNKNOWN_LENGTH);
         EXPECT_EQ(p.nStride, 720);
         EXPECT_EQ(p.isSpatialPredictionMode, 0);
         EXPECT_EQ(p.nDeblockingStrength, -1);
         EXPECT_EQ(p.nChromaQuantizationDelta, 1);
     }},
    {"a wrong size wins over every other fault",
     [](orbu_params& p) {
         // The width of -1 alone would give ORBU_ERR_BAD_PARAMETER, so this result shows that the
         // size is judged first.
         p.nSize = 100;
         p.nWidth = -1;
         p.Quality = 99;
     },
     ORBU_ERR_BAD_SIZE, nullptr},
    {"no size", [](orbu_params& p) { p.nWidth = -1; }, ORBU_ERR_BAD_PARAMETER, nullptr},
    {"an odd height", [](orbu_params& p) { p.nHeight = 575; }, ORBU_ERR_BAD_PARAMETER, nullptr},
    {"a stride below the width", [](orbu_params& p) { p.nStride = 2; }, ORBU_ERR_BAD_PARAMETER, nullptr},
    {"a stride above the width", [](orbu_params& p) { p.nStride = 736; }, ORBU_OK,
     [](const orbu_params& p) { EXPECT_EQ(p.nStride, 736); }},
    {"more macroblocks than a picture may have",
     [](orbu_params& p) {
         // This makes 4096 x 4096 = 16777216 macroblocks. The sample count, 2^32, does not even
         // fit in 32 bits.
         p.nWidth = 65536;
         p.nHeight = 65536;
     },
     ORBU_ERR_BAD_PARAMETER, nullptr},
    {"just as many macroblocks as a picture may have",
     [](orbu_params& p) {
         // 256 x 144 = 36864 macroblocks, the largest count accepted.
         p.nWidth = 4096;
         p.nHeight = 2304;
     },
     ORBU_OK, nullptr},
    {"progressive and interlaced",
     [](orbu_params& p) {
         p.isProgressive = 1;
         p.isInterlaced = 1;
     },
     ORBU_ERR_BAD_PARAMETER, nullptr},
    {"speed 8", [](orbu_params& p) { p.Quality = 8; }, ORBU_ERR_BAD_PARAMETER, nullptr},
    {"speed -2", [](orbu_params& p) { p.Quality = -2; }, ORBU_ERR_BAD_PARAMETER, nullptr},
    {"speed 0", [](orbu_params& p) { p.Quality = 0; }, ORBU_OK, [](const orbu_params& p) { EXPECT_EQ(p.Quality, 5); }},
    {"every picture intra", [](orbu_params& p) { p.nMaxGopSize = 1; }, ORBU_OK,
     [](const orbu_params& p) {
         // With a GOP of one picture nothing can be predicted from another, so validation clears
         // both picture type flags and the counts that go with them.
         EXPECT_EQ(p.Feature & (FEATURE_P_PICTURES | FEATURE_B_PICTURES), 0u);
         EXPECT_EQ(p.nMaxReferenceFrames, 0);
         EXPECT_EQ(p.nMaxConsecutiveBFrames, 0);
     }},
    {"a B run longer than the GOP",
     [](orbu_params& p) {
         // A GOP of 5 leaves 4 pictures after its first, so the run of 12 is cut to 4 and not
         // refused.
         p.nMaxConsecutiveBFrames = 12;
         p.nMaxGopSize = 5;
     },
     ORBU_OK, [](const orbu_params& p) { EXPECT_EQ(p.nMaxConsecutiveBFrames, 4); }},
    {"tiny slices",
     [](orbu_params& p) {
         p.nMaxNumBytesPerSlice = 10;
         p.nMaxNumMacroblocksPerSlice = 1;
     },
     ORBU_OK,
     [](const orbu_params& p) {
         // Limits that are too small are raised to their minimum: 10 bytes become 1024, and 1
         // macroblock becomes 2.
         EXPECT_EQ(p.nMaxNumBytesPerSlice, 1024);
         EXPECT_EQ(p.nMaxNumMacroblocksPerSlice, 2);
     }},
    {"a sampled first pass of unknown length",
     [](orbu_params& p) {
         // The sequence length stays unknown here, and validation then falls back to the plain
         // first pass.
         p.RateMode = ORBU_RATE_SAMPLED_FIRST_PASS;
         p.pStatsWriteCallback = write_nothing;
     },
     ORBU_OK, [](const orbu_params& p) { EXPECT_EQ(p.RateMode, ORBU_RATE_FIRST_PASS); }},
    {"a first pass without a writer", [](orbu_params& p) { p.RateMode = ORBU_RATE_FIRST_PASS; }, ORBU_ERR_BAD_PARAMETER,
     nullptr},
    {"a bit rate without a frame rate",
     [](orbu_params& p) {
         p.RateMode = ORBU_RATE_AVERAGE_BIT_RATE;
         p.nFrameRateNum = 0;
         // Starting at 40 makes the fallback visible: validation replaces the caller's value with
         // 26 when it switches to constant QP.
         p.nQuantizer = 40;
     },
     ORBU_OK,
     [](const orbu_params& p) {
         EXPECT_EQ(p.RateMode, ORBU_RATE_CONSTANT_QP);
         EXPECT_EQ(p.nQuantizer, 26);
         EXPECT_EQ(p.nVuiFlags & ORBU_VUI_TIMING, 0u);
     }},
    {"reserved colour codes",
     [](orbu_params& p) {
         // Code 3 is reserved in all three H.264 tables and becomes 2, unspecified. With nothing
         // left to describe, both flags stay clear.
         p.nColourPrimaries = 3;
         p.nTransferCharacteristics = 3;
         p.nMatrixCoefficients = 3;
     },
     ORBU_OK,
     [](const orbu_params& p) {
         EXPECT_EQ(p.nColourPrimaries, 2);
         EXPECT_EQ(p.nTransferCharacteristics, 2);
         EXPECT_EQ(p.nMatrixCoefficients, 2);
         EXPECT_EQ(p.nVuiFlags & (ORBU_VUI_COLOUR_DESCRIPTION | ORBU_VUI_VIDEO_SIGNAL_TYPE), 0u);
     }},
    {"a colour code beyond the table", [](orbu_params& p) { p.nMatrixCoefficients = 7; }, ORBU_ERR_BAD_PARAMETER,
     nullptr},
    {"an aspect ratio that reduces",
     [](orbu_params& p) {
         // Both numbers exceed 16 bits, but dividing by 10000 gives 16:15.
         p.nAspectWidth = 160000;
         p.nAspectHeight = 150000;
     },
     ORBU_OK, [](const orbu_params& p) { EXPECT_TRUE(p.nVuiFlags & ORBU_VUI_ASPECT_RATIO); }},
    {"offsets at their ends",
     [](orbu_params& p) {
         // The strength of 9 is clamped to 6.
         p.nDeblockingStrength = 9;
         p.nChromaQuantizationDelta = 12;
     },
     ORBU_OK,
     [](const orbu_params& p) {
         EXPECT_EQ(p.nDeblockingStrength, 6);
         EXPECT_EQ(p.nChromaQuantizationDelta, 12);
         // The conversion changes its argument, so it works on a copy. It lowers the chroma delta
         // by one, from 12 to 11, and leaves the deblocking strength alone.
         orbu_params out = p;
         params_to_external_form(out);
         EXPECT_EQ(out.nDeblockingStrength, 6);
         EXPECT_EQ(out.nChromaQuantizationDelta, 11);
     }},
};

// Without a name generator GoogleTest numbers the cases by their place in the table; `what` in the
// failure message tells them apart.
INSTANTIATE_TEST_SUITE_P(Cases, Validation, testing::ValuesIn(kValidationCases));

}  // namespace
}  // namespace orbu
