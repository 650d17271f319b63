// The level table and the choice of profile and level that a parameter block leads to.
#include "h264/core/records/sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "h264/core/interface/validate_params.h"
#include "h264/orbu.h"
#include "tests/support/preset_params.h"

namespace orbu {
namespace {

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
    // The level number alone does not name a row: level_idc 11 stands for level 1b with
    // constraint_set3 and for level 1.1 without it, so the pair is collected.
    std::vector<std::pair<int, bool>> order;
    for (const level_limits& row : level_table()) order.emplace_back(row.level_idc, row.constraint_set3);
    // Since the choice takes the first row that holds the stream, the order is part of the result.
    // Were 1.1 ahead of 1b, QCIF at 15/s with a peak of 64,002 bit/s would be declared level 1.1
    // instead of 1b.
    const std::vector<std::pair<int, bool>> expected = {
        {10, false}, {11, true},  {11, false}, {12, false}, {13, false}, {20, false}, {21, false}, {22, false},
        {30, false}, {31, false}, {32, false}, {40, false}, {41, false}, {42, false}, {50, false}, {51, false}};
    EXPECT_EQ(order, expected);

    // The sample rows are compared field by field with figures typed separately from the table
    // under test, so a slip in one of these rows shows up here and not only as an odd level
    // choice.
    for (const level_limits& typed : kTableA1) {
        const auto rows = level_table();
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const level_limits& r) {
            return r.level_idc == typed.level_idc && r.constraint_set3 == typed.constraint_set3;
        });
        // Has to be an ASSERT, since the lines below dereference the iterator.
        ASSERT_NE(row, rows.end()) << typed.level_idc;
        EXPECT_EQ(row->max_mbps, typed.max_mbps) << typed.level_idc;
        EXPECT_EQ(row->max_fs, typed.max_fs) << typed.level_idc;
        EXPECT_EQ(row->max_dpb, typed.max_dpb) << typed.level_idc;
        EXPECT_EQ(row->max_br, typed.max_br) << typed.level_idc;
        EXPECT_EQ(row->max_vmv, typed.max_vmv) << typed.level_idc;
    }
}

// One stream and the row it should land on. The cases use designated initialisers, so the fields
// must be named in the order of declaration, and those with a default may be left out.
struct level_case {
    const char* what;
    // Partial macroblocks count as whole ones: 360 samples make 23 columns, and 23 × 18 = 414
    // passes the 396 of level 2. A side is also limited to sqrt(8 × max_fs) macroblocks: 1280
    // samples are 80, and level 2.1 with max_fs 792 gives 79.6, which holds them only because it
    // is rounded to 80.
    int width;
    // 576 lines are 36 rows, and 45 × 36 = 1620 fills level 3 exactly; 592 lines are 37 rows, and
    // 1665 macroblocks need level 3.1.
    int height;
    int rate_num;
    // The rate is a fraction: 25,001 / 1000 gives 1620 × 25.001 = 40,501.62 macroblocks a second,
    // just over level 3's 40,500. The case with timestamps from the caller passes 0 here, so no
    // rate can be had by dividing.
    int rate_den = 1;
    // The constant QP cases set bit_rate to 0, which leaves size, macroblock rate and picture
    // buffer to decide. 1080p is 120 × 68 = 8160 macroblocks: 204,000 a second at 25/s fit level
    // 4's 245,760, while 489,600 at 60/s need level 4.2.
    int rate_mode = ORBU_RATE_CONSTANT_BIT_RATE;
    int bit_rate = 1'000'000;  // the level weighs twice this
    int references = 0;        // 0: the defaults, one reference; B pictures add one frame
    int level_idc;
    // Set only in the level 1b case; without it the expected level_idc of 11 would mean level 1.1.
    bool constraint_set3 = false;
    // The max_vmv of the expected row, so it also tells 1b (64) from 1.1 (128).
    int vertical_range;
};

class LevelChoice : public testing::TestWithParam<level_case> {};

// Takes a block through validation and enc_derive_sequence as a whole. For 720p25 at 6 Mbit/s that
// is 3600 macroblocks, 90,000 a second and a peak of 12,000 kbit/s, all within level 3.1; at 8
// Mbit/s the peak of 16,000 passes its 14,000 and level 3.2 follows.
TEST_P(LevelChoice, TakesTheFirstRowThatHoldsTheStream) {
    const level_case& c = GetParam();
    orbu_params p = preset_at(c.width, c.height);
    p.nFrameRateNum = c.rate_num;
    p.nFrameRateDen = c.rate_den;
    p.RateMode = c.rate_mode;
    p.nBitRate = c.bit_rate;
    // With B pictures' extra frame, four references make five frames. At 720x576 a frame takes
    // 1620 × 384 = 622,080 bytes, so five are exactly level 3's 30,375 × 102.4 = 3,110,400 bytes,
    // and a sixth moves the stream to level 3.1.
    if (c.references) {
        p.Feature = FEATURE_DEFAULT | FEATURE_MULTIPLE_REFERENCES;
        p.nMaxReferenceFrames = c.references;
    }
    // A block that validation turns down says nothing about the level choice, so the case ends
    // here.
    ASSERT_EQ(orbu_validate_params(p), ORBU_OK);
    const sequence_values s = enc_derive_sequence(p);
    EXPECT_EQ(s.level_idc, c.level_idc) << c.what;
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

// A plain TEST, separate from the parameterised suite, because nMaxBitRate is not a field of
// level_case. The size of 3600 macroblocks already rules out level 3, so what could go wrong is a
// level that is too high, as when -1 is read as a huge unsigned rate.
TEST(LevelChoice, ReadsAPeakRateBelowOneAsNone) {
    orbu_params p = preset_at(1280, 720);
    p.RateMode = ORBU_RATE_CONSTANT_BIT_RATE;
    p.nBitRate = 6'000'000;
    p.nMaxBitRate = -1;  // what orbu_get_params reports for none
    ASSERT_EQ(orbu_validate_params(p), ORBU_OK);
    EXPECT_EQ(enc_derive_sequence(p).level_idc, 31);
}

// Any one tool that Baseline lacks makes the stream Main; every other tool together leaves it Baseline. The block is
// taken as it comes, since this build's mask would remove the field tools.
TEST(ProfileChoice, IsMainOnlyWithMainTools) {
    // All of these are set at once, so a single one wrongly counted as a Main tool would fail the
    // first case.
    constexpr uint32_t baseline_tools = FEATURE_PCM | FEATURE_INTRA_PREDICTION | FEATURE_P_PICTURES |
                                        FEATURE_DEBLOCKING | FEATURE_HALF_SAMPLE | FEATURE_QUARTER_SAMPLE |
                                        FEATURE_MULTIPLE_REFERENCES | FEATURE_PARTITIONS | FEATURE_SUB_PARTITIONS;
    // Main tools are added one at a time to the full Baseline set, so each has to tip the profile
    // by itself; CABAC is tried with nothing beside it.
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
        orbu_params p = preset_at(352, 288);
        p.Feature = features;
        // enc_derive_sequence is bypassed here, so the record starts zeroed and the reference
        // count is filled in by hand before the choice is made.
        sequence_values s{};
        s.num_ref_frames = 1;
        enc_select_profile_level(s, p);
        EXPECT_EQ(s.profile_idc, profile) << std::hex << features;
    }
}

}  // namespace
}  // namespace orbu
