/*
 * Checks the path from a parameter block to the values of a sequence: preset, validation, then the
 * choice of level and profile. Most tests take the preset through defaults_at, change a few fields
 * and run orbu_validate_params, which either refuses the block or rewrites it in place with
 * completed values. The level tests pass the validated block on to enc_derive_sequence, so
 * validation has to succeed first. The profile test skips validation and calls
 * enc_select_profile_level directly. The case tables hold the inputs with their expected results,
 * and the parameterized tests run one row at a time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "h264/core/interface/validate_params.h"
#include "h264/core/records/sequence.h"
#include "h264/orbu.h"
#include "tests/support/record_bytes.h"

namespace orbu {
namespace {

// The preset leaves the picture size open, so it is filled in here before anything validates the
// block. EXPECT is used because GoogleTest's ASSERT macros return without a value and cannot stand
// in a function that returns one.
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
    // These are the 50 words of 4 bytes that make up the block with 32-bit pointers; the leading
    // 200 equals 50 * 4.
    const int32_t expected[50] = {200,  -1, -1, 0,  0, 0,  0,       0, 1, 1,     0,        0,    0, 0, 0, 0, 0,
                                  0,    5,  0,  26, 0, 51, 2000000, 0, 0, 8,     524288,   33,   0, 0, 0, 0, 1,
                                  1000, 0,  0,  0,  0, 4,  1,       1, 0, 36864, 14680064, 2048, 0, 0, 0, 0};
    // The block holds pointers such as the statistics callback, so its layout matches the words
    // above only where pointers have 4 bytes. The two field checks that follow run on every
    // platform.
    if (sizeof(void*) == 4) {
        EXPECT_EQ(std::memcmp(&p, expected, sizeof expected), 0);
    }
    EXPECT_EQ(p.nMaxMotionRange, 2048);
    EXPECT_EQ(p.nVbvBufferOccupancy, 33);

    for (int preset : {1, -1}) {
        // The filler makes sure that the zeros found afterwards were written by the refused call
        // and were not there before.
        std::memset(&p, 0x5A, sizeof p);
        EXPECT_EQ(orbu_get_default_params(preset, &p), ORBU_ERR_BAD_PARAMETER);
        EXPECT_EQ(record_bytes(p), std::vector<uint8_t>(sizeof p, 0));
    }
    EXPECT_EQ(orbu_get_default_params(ORBU_PRESET_DEFAULT, nullptr), ORBU_ERR_BAD_POINTER);
}

// One row changes a valid 720x576 block and names the expected result. `check` looks at the
// completed block and may be null, as in the rows that expect a refusal.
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
    // An empty std::function throws when called, so it is tested first. The check comes after
    // validation because it reads what validation wrote back.
    if (c.check) c.check(p);
}

// Stands in for a statistics writer so that a first-pass mode has a callback. Without one,
// validation refuses the block, as a case below shows.
int write_nothing(void*, int32_t, int32_t, void*) { return 0; }

const validation_case kValidationCases[] = {
    {"the defaults at 720x576", [](orbu_params&) {}, ORBU_OK,
     [](const orbu_params& p) {
         // Validation also narrows values that the preset leaves wide: the motion range starts at
         // 2048 and ends at 181 for this size, and the stride takes the width.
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
         // The negative width alone would give ORBU_ERR_BAD_PARAMETER, so the result shows that
         // the size of the block is judged before its fields.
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
         // This is 4096 by 4096 macroblocks, and the product of the two sides in samples is 2^32,
         // which no longer fits in 32 bits.
         p.nWidth = 65536;
         p.nHeight = 65536;
     },
     ORBU_ERR_BAD_PARAMETER, nullptr},
    {"just as many macroblocks as a picture may have",
     [](orbu_params& p) {
         // 256 by 144 macroblocks make 36864, the max_fs of level 5.1 in the table below, so the
         // limit itself is still accepted.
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
         // A GOP of one picture leaves no room for prediction between pictures, so validation
         // turns off the P and B tools and sets the counts that depend on them to 0.
         EXPECT_EQ(p.Feature & (FEATURE_P_PICTURES | FEATURE_B_PICTURES), 0u);
         EXPECT_EQ(p.nMaxReferenceFrames, 0);
         EXPECT_EQ(p.nMaxConsecutiveBFrames, 0);
     }},
    {"a B run longer than the GOP",
     [](orbu_params& p) {
         // The run is cut to the GOP length minus one, 5 - 1 = 4, so one picture of the GOP is
         // left that is not B.
         p.nMaxConsecutiveBFrames = 12;
         p.nMaxGopSize = 5;
     },
     ORBU_OK, [](const orbu_params& p) { EXPECT_EQ(p.nMaxConsecutiveBFrames, 4); }},
    {"tiny slices",
     [](orbu_params& p) {
         // Slice limits that are too small are raised to the minimum, 1024 bytes and 2
         // macroblocks, and the block is not refused.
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
         // The length stays at its default, which is unknown, so the mode falls back to the full
         // first pass. The callback is needed for either to be accepted.
         p.RateMode = ORBU_RATE_SAMPLED_FIRST_PASS;
         p.pStatsWriteCallback = write_nothing;
     },
     ORBU_OK, [](const orbu_params& p) { EXPECT_EQ(p.RateMode, ORBU_RATE_FIRST_PASS); }},
    {"a first pass without a writer", [](orbu_params& p) { p.RateMode = ORBU_RATE_FIRST_PASS; }, ORBU_ERR_BAD_PARAMETER,
     nullptr},
    {"a bit rate without a frame rate",
     [](orbu_params& p) {
         // Without a frame rate a bit rate cannot be shared out over pictures. Validation falls
         // back to constant QP, replaces the caller's quantizer of 40 with 26 and drops the timing
         // flag.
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
         // Code 3 is reserved in H.264 and becomes 2, which means unspecified. With all three
         // unspecified there is nothing to signal, so both VUI flags stay clear.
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
         // Neither number fits the 16-bit fields of an H.264 sample aspect ratio, but dividing
         // both by 10000 gives 16:15, which does. The flag shows that the ratio was kept.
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
         // params_to_external_form rewrites its argument, so it works on a copy. The chroma delta
         // is one lower outside than inside, 12 becoming 11, while the deblocking strength of 6
         // passes through unchanged.
         orbu_params out = p;
         params_to_external_form(out);
         EXPECT_EQ(out.nDeblockingStrength, 6);
         EXPECT_EQ(out.nChromaQuantizationDelta, 11);
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, Validation, testing::ValuesIn(kValidationCases));

// Rows of Table A-1 of ITU-T H.264, typed from the standard; MaxDPB in units of 102.4 bytes.
// clang-format off
constexpr level_limits kTableA1[] = {
    {.level_idc = 10, .constraint_set3 = false, .max_mbps = 1485, .max_fs = 99, .max_dpb = 1485, .max_br = 64,
     .max_vmv = 64},
    {.level_idc = 11, .constraint_set3 = true, .max_mbps = 1485, .max_fs = 99, .max_dpb = 1485, .max_br = 128,
     .max_vmv = 64},
    {.level_idc = 30, .constraint_set3 = false, .max_mbps = 40500, .max_fs = 1620, .max_dpb = 30375, .max_br = 10000,
     .max_vmv = 256},
    {.level_idc = 31, .constraint_set3 = false, .max_mbps = 108000, .max_fs = 3600, .max_dpb = 67500, .max_br = 14000,
     .max_vmv = 512},
    {.level_idc = 40, .constraint_set3 = false, .max_mbps = 245760, .max_fs = 8192, .max_dpb = 122880, .max_br = 20000,
     .max_vmv = 512},
    {.level_idc = 51, .constraint_set3 = false, .max_mbps = 983040, .max_fs = 36864, .max_dpb = 691200,
     .max_br = 240000, .max_vmv = 512},
};
// clang-format on

TEST(LevelTable, HoldsTheStandardsRowsInTheOrderOfTheSearch) {
    // The order counts as much as the rows, since the search takes the first one that fits. Level
    // 1b, written as level_idc 11 with constraint_set3, must stand before level 1.1 or it would
    // never be chosen.
    std::vector<std::pair<int, bool>> order;
    for (const level_limits& row : level_table()) order.emplace_back(row.level_idc, row.constraint_set3);
    const std::vector<std::pair<int, bool>> expected = {
        {10, false}, {11, true},  {11, false}, {12, false}, {13, false}, {20, false}, {21, false}, {22, false},
        {30, false}, {31, false}, {32, false}, {40, false}, {41, false}, {42, false}, {50, false}, {51, false}};
    EXPECT_EQ(order, expected);

    for (const level_limits& typed : kTableA1) {
        const auto rows = level_table();
        // level_idc alone is not a key: 11 stands for both 1b and 1.1, so the flag has to match
        // too.
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const level_limits& r) {
            return r.level_idc == typed.level_idc && r.constraint_set3 == typed.constraint_set3;
        });
        // The lines below dereference the iterator, so a missing row has to end the test here.
        ASSERT_NE(row, rows.end()) << typed.level_idc;
        EXPECT_EQ(row->max_mbps, typed.max_mbps) << typed.level_idc;
        EXPECT_EQ(row->max_fs, typed.max_fs) << typed.level_idc;
        EXPECT_EQ(row->max_dpb, typed.max_dpb) << typed.level_idc;
        EXPECT_EQ(row->max_br, typed.max_br) << typed.level_idc;
        EXPECT_EQ(row->max_vmv, typed.max_vmv) << typed.level_idc;
    }
}

// Rows use designated initializers, which have to follow the order of these members. Members with
// a default may be left out of a row.
struct level_case {
    const char* what;
    int width;
    int height;
    int rate_num;
    int rate_den = 1;
    int rate_mode = ORBU_RATE_CONSTANT_BIT_RATE;
    int bit_rate = 1'000'000;  // the level weighs twice this
    int references = 0;        // 0: the defaults, one reference; B pictures add one frame
    int level_idc;
    bool constraint_set3 = false;
    int vertical_range;
};

class LevelChoice : public testing::TestWithParam<level_case> {};

TEST_P(LevelChoice, TakesTheFirstRowThatHoldsTheStream) {
    const level_case& c = GetParam();
    orbu_params p = defaults_at(c.width, c.height);
    // A denominator of 0 is valid input: the row with timestamps from the caller uses it, and
    // validation still accepts the block.
    p.nFrameRateNum = c.rate_num;
    p.nFrameRateDen = c.rate_den;
    p.RateMode = c.rate_mode;
    // The level is weighed against twice this rate. 5'000'000 gives 10 Mbit/s, exactly the 10000
    // kbit/s of level 3, and 5'000'001 already needs level 3.1.
    p.nBitRate = c.bit_rate;
    // Four references and the frame for B pictures make five frames. At 720x576 each takes 622080
    // bytes, together 3110400, which is exactly level 3's 30375 units of 102.4 bytes. A fifth
    // reference goes over and needs level 3.1.
    if (c.references) {
        p.Feature = FEATURE_DEFAULT | FEATURE_MULTIPLE_REFERENCES;
        p.nMaxReferenceFrames = c.references;
    }
    // Deriving relies on completed values, so a refused block must stop the test before it gets
    // there.
    ASSERT_EQ(orbu_validate_params(p), ORBU_OK);
    // Sizes count in whole macroblocks, rounded up: 360x288 is 23 by 18, or 414. 720x576 is 45 by
    // 36, or 1620, and at 25 pictures a second that makes 40500, exactly level 3's limit.
    const sequence_values s = enc_derive_sequence(p);
    EXPECT_EQ(s.level_idc, c.level_idc) << c.what;
    // Levels 1b and 1.1 share level_idc 11, so this flag is needed to tell them apart. The
    // vertical range does so too, 64 against 128.
    EXPECT_EQ(s.constraint_set3_flag, c.constraint_set3) << c.what;
    EXPECT_EQ(s.max_vertical_range, c.vertical_range) << c.what;
}

// Macroblocks per second and per picture, the peak rate (twice nBitRate here) and the frames of the picture buffer,
// worked out for each row against Table A-1.
// clang-format off
const level_case kLevelCases[] = {
    {.what = "720p25 at 6 Mbit/s", .width = 1280, .height = 720, .rate_num = 25, .bit_rate = 6'000'000,
     .level_idc = 31, .vertical_range = 512},
    {.what = "720p25 at 8 Mbit/s is over level 3.1's rate", .width = 1280, .height = 720, .rate_num = 25,
     .bit_rate = 8'000'000, .level_idc = 32, .vertical_range = 512},
    {.what = "360x288 codes 414 macroblocks", .width = 360, .height = 288, .rate_num = 25, .level_idc = 21,
     .vertical_range = 256},
    {.what = "QCIF at 15/s fills level 1's 1485 macroblocks and 64 kbit/s", .width = 176, .height = 144,
     .rate_num = 15, .bit_rate = 32'000, .level_idc = 10, .vertical_range = 64},
    {.what = "one bit a second more is level 1b", .width = 176, .height = 144, .rate_num = 15, .bit_rate = 32'001,
     .level_idc = 11, .constraint_set3 = true, .vertical_range = 64},
    {.what = "and beyond level 1b's 128 kbit/s level 1.1", .width = 176, .height = 144, .rate_num = 15,
     .bit_rate = 64'001, .level_idc = 11, .vertical_range = 128},
    {.what = "QCIF at 16/s is over level 1b's macroblock rate", .width = 176, .height = 144, .rate_num = 16,
     .bit_rate = 32'000, .level_idc = 11, .vertical_range = 128},
    {.what = "625 lines at 25/s and 10 Mbit/s fill level 3", .width = 720, .height = 576, .rate_num = 25,
     .bit_rate = 5'000'000, .level_idc = 30, .vertical_range = 256},
    {.what = "one bit a second more is level 3.1", .width = 720, .height = 576, .rate_num = 25,
     .bit_rate = 5'000'001, .level_idc = 31, .vertical_range = 512},
    {.what = "40501 macroblocks a second are over level 3", .width = 720, .height = 576, .rate_num = 25'001,
     .rate_den = 1000, .level_idc = 31, .vertical_range = 512},
    {.what = "625 lines at 10/s fit level 2.2", .width = 720, .height = 576, .rate_num = 10, .level_idc = 22,
     .vertical_range = 256},
    {.what = "a row more than levels 2.2 and 3 hold", .width = 720, .height = 592, .rate_num = 10, .level_idc = 31,
     .vertical_range = 512},
    {.what = "80 macroblocks wide is level 2.1's side, rounded to the nearest", .width = 1280, .height = 16,
     .rate_num = 25, .bit_rate = 100'000, .level_idc = 21, .vertical_range = 256},
    {.what = "five frames fill level 3's picture buffer at 625 lines", .width = 720, .height = 576, .rate_num = 25,
     .references = 4, .level_idc = 30, .vertical_range = 256},
    {.what = "six frames need level 3.1", .width = 720, .height = 576, .rate_num = 25, .references = 5,
     .level_idc = 31, .vertical_range = 512},
    {.what = "constant QP declares level 4 where it fits", .width = 1920, .height = 1080, .rate_num = 25,
     .rate_mode = ORBU_RATE_CONSTANT_QP, .bit_rate = 0, .level_idc = 40, .vertical_range = 512},
    {.what = "constant QP at 1080p60", .width = 1920, .height = 1080, .rate_num = 60,
     .rate_mode = ORBU_RATE_CONSTANT_QP, .bit_rate = 0, .level_idc = 42, .vertical_range = 512},
    {.what = "constant QP with five references at 1080p", .width = 1920, .height = 1080, .rate_num = 25,
     .rate_mode = ORBU_RATE_CONSTANT_QP, .bit_rate = 0, .references = 5, .level_idc = 50, .vertical_range = 512},
    {.what = "1440p, where the motion range is wider than any level's", .width = 2560, .height = 1440,
     .rate_num = 30, .rate_mode = ORBU_RATE_AVERAGE_BIT_RATE, .bit_rate = 2'000'000, .level_idc = 50,
     .vertical_range = 512},
    {.what = "timestamps from the caller", .width = 1920, .height = 1080, .rate_num = 90000, .rate_den = 0,
     .rate_mode = ORBU_RATE_CONSTANT_QP, .bit_rate = 0, .level_idc = 40, .vertical_range = 512},
    {.what = "beyond every row", .width = 4096, .height = 2304, .rate_num = 120,
     .rate_mode = ORBU_RATE_AVERAGE_BIT_RATE, .bit_rate = 2'000'000, .level_idc = 51, .vertical_range = 512},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, LevelChoice, testing::ValuesIn(kLevelCases));

TEST(LevelChoice, ReadsAPeakRateBelowOneAsNone) {
    orbu_params p = defaults_at(1280, 720);
    p.RateMode = ORBU_RATE_CONSTANT_BIT_RATE;
    p.nBitRate = 6'000'000;
    // Were -1 taken as a real peak or read as a huge unsigned number, the level would change. Read
    // as none, the peak is twice nBitRate, 12 Mbit/s, which fits the 14 Mbit/s of level 3.1.
    p.nMaxBitRate = -1;  // what orbu_get_params reports for none
    ASSERT_EQ(orbu_validate_params(p), ORBU_OK);
    EXPECT_EQ(enc_derive_sequence(p).level_idc, 31);
}

// Any one tool that Baseline lacks makes the stream Main; every other tool together leaves it Baseline. The block is
// taken as it comes, since this build's mask would remove the field tools.
TEST(ProfileChoice, IsMainOnlyWithMainTools) {
    // The set holds every tool that is expected to leave the stream Baseline. Most rows below add
    // a single tool to it, so a change to Main can be traced to that tool.
    constexpr uint32_t baseline_tools = FEATURE_PCM | FEATURE_INTRA_PREDICTION | FEATURE_P_PICTURES |
                                        FEATURE_DEBLOCKING | FEATURE_HALF_SAMPLE | FEATURE_QUARTER_SAMPLE |
                                        FEATURE_MULTIPLE_REFERENCES | FEATURE_PARTITIONS | FEATURE_SUB_PARTITIONS;
    const std::pair<uint32_t, int> cases[] = {
        {baseline_tools, PROFILE_BASELINE},
        {FEATURE_P_PICTURES, PROFILE_BASELINE},
        {baseline_tools | FEATURE_B_PICTURES, PROFILE_MAIN},
        {FEATURE_CABAC, PROFILE_MAIN},
        {baseline_tools | FEATURE_FIELD_CODING, PROFILE_MAIN},
        {baseline_tools | FEATURE_PICTURE_ADAPTIVE, PROFILE_MAIN},
        {baseline_tools | FEATURE_MACROBLOCK_ADAPTIVE, PROFILE_MAIN},
        {baseline_tools | FEATURE_WEIGHTED_PREDICTION, PROFILE_MAIN},
    };
    for (auto [features, profile] : cases) {
        orbu_params p = defaults_at(352, 288);
        // The whole mask is replaced, so none of the preset's tools remain to influence the
        // profile.
        p.Feature = features;
        sequence_values s{};
        // enc_derive_sequence is not run here, so the reference count is set by hand before
        // profile and level are selected.
        s.num_ref_frames = 1;
        enc_select_profile_level(s, p);
        EXPECT_EQ(s.profile_idc, profile) << std::hex << features;
    }
}

}  // namespace
}  // namespace orbu
