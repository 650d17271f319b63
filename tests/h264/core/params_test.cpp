#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "h264/core/sequence.h"
#include "h264/core/validate_params.h"
#include "h264/orbu.h"
#include "tests/support/record_bytes.h"

namespace orbu {
namespace {

orbu_params defaults_at(int width, int height) {
    orbu_params p;
    EXPECT_EQ(orbu_get_default_params(ORBU_PRESET_DEFAULT, &p), ORBU_OK);
    p.nWidth = width;
    p.nHeight = height;
    return p;
}

TEST(DefaultParams, FillsThePresetAndRefusesOthersWithAZeroBlock) {
    orbu_params p;
    ASSERT_EQ(orbu_get_default_params(ORBU_PRESET_DEFAULT, &p), ORBU_OK);
    const int32_t expected[50] = {200,  -1, -1, 0,  0, 0,  0,       0, 1, 1,     0,        0,    0, 0, 0, 0, 0,
                                  0,    5,  0,  26, 0, 51, 2000000, 0, 0, 8,     524288,   33,   0, 0, 0, 0, 1,
                                  1000, 0,  0,  0,  0, 4,  1,       1, 0, 36864, 14680064, 2048, 0, 0, 0, 0};
    if (sizeof(void*) == 4) {
        EXPECT_EQ(std::memcmp(&p, expected, sizeof expected), 0);
    }
    EXPECT_EQ(p.nMaxMotionRange, 2048);
    EXPECT_EQ(p.nVbvBufferOccupancy, 33);

    for (int preset : {1, -1}) {
        std::memset(&p, 0x5A, sizeof p);
        EXPECT_EQ(orbu_get_default_params(preset, &p), ORBU_ERR_BAD_PARAMETER);
        EXPECT_EQ(record_bytes(p), std::vector<uint8_t>(sizeof p, 0));
    }
    EXPECT_EQ(orbu_get_default_params(ORBU_PRESET_DEFAULT, nullptr), ORBU_ERR_BAD_POINTER);
}

struct validation_case {
    const char* what;
    std::function<void(orbu_params&)> change;
    int result;
    std::function<void(const orbu_params&)> check;
};

class Validation : public testing::TestWithParam<validation_case> {};

TEST_P(Validation, RefusesOrCompletesTheBlock) {
    const validation_case& c = GetParam();
    orbu_params p = defaults_at(720, 576);
    c.change(p);
    EXPECT_EQ(orbu_validate_params(p), c.result) << c.what;
    if (c.check) c.check(p);
}

int write_nothing(void*, int32_t, int32_t, void*) { return 0; }

const validation_case kValidationCases[] = {
    {"the defaults at 720x576", [](orbu_params&) {}, ORBU_OK,
     [](const orbu_params& p) {
         EXPECT_EQ(p.Feature, 0x633Fu);
         EXPECT_EQ(p.RateMode, ORBU_RATE_CONSTANT_QP);
         EXPECT_EQ(p.nMaxReferenceFrames, 1);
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
         p.nWidth = 65536;
         p.nHeight = 65536;
     },
     ORBU_ERR_BAD_PARAMETER, nullptr},
    {"just as many macroblocks as a picture may have",
     [](orbu_params& p) {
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
         EXPECT_EQ(p.Feature & (FEATURE_P_PICTURES | FEATURE_B_PICTURES), 0u);
         EXPECT_EQ(p.nMaxReferenceFrames, 0);
         EXPECT_EQ(p.nMaxConsecutiveBFrames, 0);
     }},
    {"a B run longer than the GOP",
     [](orbu_params& p) {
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
         EXPECT_EQ(p.nMaxNumBytesPerSlice, 1024);
         EXPECT_EQ(p.nMaxNumMacroblocksPerSlice, 2);
     }},
    {"a sampled first pass of unknown length",
     [](orbu_params& p) {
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
         p.nAspectWidth = 160000;
         p.nAspectHeight = 150000;
     },
     ORBU_OK, [](const orbu_params& p) { EXPECT_TRUE(p.nVuiFlags & ORBU_VUI_ASPECT_RATIO); }},
    {"offsets at their ends",
     [](orbu_params& p) {
         p.nDeblockingStrength = 9;
         p.nChromaQuantizationDelta = 12;
     },
     ORBU_OK,
     [](const orbu_params& p) {
         EXPECT_EQ(p.nDeblockingStrength, 6);
         EXPECT_EQ(p.nChromaQuantizationDelta, 12);
         orbu_params out = p;
         params_to_external_form(out);
         EXPECT_EQ(out.nDeblockingStrength, 6);
         EXPECT_EQ(out.nChromaQuantizationDelta, 11);
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, Validation, testing::ValuesIn(kValidationCases));

struct level_case {
    const char* what;
    int width;
    int height;
    int rate_num;
    int rate_den;
    int rate_mode;
    int bit_rate;
    int references;  // 0: the defaults
    int level_idc;
};

class LevelChoice : public testing::TestWithParam<level_case> {};

TEST_P(LevelChoice, TakesTheFirstRowThatHoldsTheStream) {
    const level_case& c = GetParam();
    orbu_params p = defaults_at(c.width, c.height);
    p.nFrameRateNum = c.rate_num;
    p.nFrameRateDen = c.rate_den;
    p.RateMode = c.rate_mode;
    p.nBitRate = c.bit_rate;
    if (c.references) {
        p.Feature = FEATURE_DEFAULT | FEATURE_MULTIPLE_REFERENCES;
        p.nMaxReferenceFrames = c.references;
    }
    ASSERT_EQ(orbu_validate_params(p), ORBU_OK);
    const sequence_values s = enc_derive_sequence(p);
    EXPECT_EQ(s.level_idc, c.level_idc) << c.what;
    EXPECT_FALSE(s.constraint_set3_flag);
    EXPECT_GE(s.max_vertical_range, 64);
}

const level_case kLevelCases[] = {
    {"720p25 at 6 Mbit/s", 1280, 720, 25, 1, ORBU_RATE_CONSTANT_BIT_RATE, 6'000'000, 0, 31},
    {"720p25 at 8 Mbit/s is over level 3.1's rate", 1280, 720, 25, 1, ORBU_RATE_CONSTANT_BIT_RATE, 8'000'000, 0, 32},
    {"360x288 codes 414 macroblocks", 360, 288, 25, 1, ORBU_RATE_CONSTANT_BIT_RATE, 1'000'000, 0, 21},
    {"QCIF at 64 kbit/s", 176, 144, 15, 1, ORBU_RATE_CONSTANT_BIT_RATE, 32'000, 0, 10},
    {"constant QP declares level 4 where it fits", 1920, 1080, 25, 1, ORBU_RATE_CONSTANT_QP, 0, 0, 40},
    {"constant QP at 1080p60", 1920, 1080, 60, 1, ORBU_RATE_CONSTANT_QP, 0, 0, 42},
    {"constant QP with five references at 1080p", 1920, 1080, 25, 1, ORBU_RATE_CONSTANT_QP, 0, 5, 50},
    {"1440p, where the motion range is wider than any level's", 2560, 1440, 30, 1, ORBU_RATE_AVERAGE_BIT_RATE,
     2'000'000, 0, 50},
    {"timestamps from the caller", 1920, 1080, 90000, 0, ORBU_RATE_CONSTANT_QP, 0, 0, 40},
    {"beyond every row", 4096, 2304, 120, 1, ORBU_RATE_AVERAGE_BIT_RATE, 2'000'000, 0, 51},
};

INSTANTIATE_TEST_SUITE_P(Cases, LevelChoice, testing::ValuesIn(kLevelCases));

TEST(LevelChoice, ReadsAPeakRateBelowOneAsNone) {
    orbu_params p = defaults_at(1280, 720);
    p.RateMode = ORBU_RATE_CONSTANT_BIT_RATE;
    p.nBitRate = 6'000'000;
    p.nMaxBitRate = -1;  // what orbu_get_params reports for none
    ASSERT_EQ(orbu_validate_params(p), ORBU_OK);
    EXPECT_EQ(enc_derive_sequence(p).level_idc, 31);
}

TEST(ProfileChoice, IsMainOnlyWithMainTools) {
    for (auto [features, profile] : {std::pair{FEATURE_CABAC, PROFILE_MAIN},
                                     {FEATURE_P_PICTURES, PROFILE_BASELINE},
                                     {FEATURE_DEFAULT, PROFILE_MAIN}}) {
        orbu_params p = defaults_at(352, 288);
        p.Feature = features;
        ASSERT_EQ(orbu_validate_params(p), ORBU_OK);
        EXPECT_EQ(enc_derive_sequence(p).profile_idc, profile) << std::hex << features;
    }
}

}  // namespace
}  // namespace orbu
