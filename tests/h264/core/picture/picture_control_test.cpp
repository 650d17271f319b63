// What a picture's slices are set up with, and where a slice ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/h264/core/interface/coded_stream.h"
#include "tests/support/decoder_bridge.h"
#include "tests/support/preset_params.h"

namespace orbu {
namespace {

struct deblocking_case {
    int strength;  // as the caller gives it
    bool adaptive;
    int qp;
    int offset;  // FilterOffsetA and FilterOffsetB alike
    bool filtered;
    uint32_t features = FEATURE_DEFAULT;
};

class SliceDeblocking : public testing::TestWithParam<deblocking_case> {};

TEST_P(SliceDeblocking, TakesItsOffsetsFromTheStrengthAndTheQp) {
    const deblocking_case& c = GetParam();
    orbu_params p = constant_qp_params(48, 32, c.qp);
    p.Feature = c.features;
    p.nMaxGopSize = 1;
    p.nDeblockingStrength = c.strength;
    p.isAdaptiveDeblocking = c.adaptive;
    coded_stream s(p);
    s.code(draw_scene(scene_kind::moving_shapes, 48, 32, 0, 1));
    const slice_state& slice = s.enc->slice;
    ASSERT_EQ(slice.qp, c.qp);
    EXPECT_EQ(slice.filter_offset_a, c.offset);
    EXPECT_EQ(slice.filter_offset_b, c.offset);
    EXPECT_EQ(slice.deblocking, c.filtered);
}

// The offsets are twice the strength less one, plus at each QP the adaptive table's step when the caller asks for it,
// within -12..12. Rate control codes no picture below QP 6. Where QP and offset come to 12 or less no edge would be
// filtered (Table 8-16), so none is.
// clang-format off
const deblocking_case kDeblockingCases[] = {
    {.strength = 0, .adaptive = false, .qp = 6, .offset = -2, .filtered = false},
    {.strength = 0, .adaptive = false, .qp = 14, .offset = -2, .filtered = false},
    {.strength = 0, .adaptive = false, .qp = 15, .offset = -2, .filtered = true},
    {.strength = 0, .adaptive = false, .qp = 20, .offset = -2, .filtered = true},
    {.strength = 1, .adaptive = false, .qp = 12, .offset = 0, .filtered = false},
    {.strength = 1, .adaptive = false, .qp = 13, .offset = 0, .filtered = true},
    {.strength = 2, .adaptive = false, .qp = 10, .offset = 2, .filtered = false},
    {.strength = 2, .adaptive = false, .qp = 11, .offset = 2, .filtered = true},
    {.strength = 9, .adaptive = false, .qp = 30, .offset = 10, .filtered = true},  // held at 6
    {.strength = -9, .adaptive = false, .qp = 24, .offset = -12, .filtered = false},
    {.strength = -9, .adaptive = false, .qp = 25, .offset = -12, .filtered = true},
    {.strength = 1, .adaptive = false, .qp = 30, .offset = 0, .filtered = false,
     .features = FEATURE_DEFAULT & ~FEATURE_DEBLOCKING},
    // An internal strength of 5 keeps every step of the table within the offsets' range.
    {.strength = 6, .adaptive = true, .qp = 24, .offset = -2, .filtered = true},
    {.strength = 6, .adaptive = true, .qp = 25, .offset = 0, .filtered = true},
    {.strength = 6, .adaptive = true, .qp = 26, .offset = 0, .filtered = true},
    {.strength = 6, .adaptive = true, .qp = 27, .offset = 2, .filtered = true},
    {.strength = 6, .adaptive = true, .qp = 28, .offset = 2, .filtered = true},
    {.strength = 6, .adaptive = true, .qp = 29, .offset = 4, .filtered = true},
    {.strength = 6, .adaptive = true, .qp = 31, .offset = 4, .filtered = true},
    {.strength = 6, .adaptive = true, .qp = 32, .offset = 6, .filtered = true},
    {.strength = 6, .adaptive = true, .qp = 34, .offset = 6, .filtered = true},
    {.strength = 6, .adaptive = true, .qp = 35, .offset = 8, .filtered = true},
    {.strength = 6, .adaptive = true, .qp = 39, .offset = 8, .filtered = true},
    {.strength = 6, .adaptive = true, .qp = 40, .offset = 10, .filtered = true},
    {.strength = 6, .adaptive = true, .qp = 49, .offset = 10, .filtered = true},
    {.strength = 6, .adaptive = true, .qp = 50, .offset = 12, .filtered = true},
    {.strength = 6, .adaptive = true, .qp = 51, .offset = 12, .filtered = true},
    // The table's lowest step at strength 0 lies below the range: QP 24 then comes to 12, QP 25 to 13.
    {.strength = 0, .adaptive = true, .qp = 6, .offset = -12, .filtered = false},
    {.strength = 0, .adaptive = true, .qp = 24, .offset = -12, .filtered = false},
    {.strength = 0, .adaptive = true, .qp = 25, .offset = -12, .filtered = true},
    {.strength = 0, .adaptive = true, .qp = 27, .offset = -10, .filtered = true},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, SliceDeblocking, testing::ValuesIn(kDeblockingCases));

// A slice ends as soon as less room is left than one more macroblock could take: 3200 bits, half as much again for
// the emulation-prevention bytes it can cause, 64 bits for a skip run and the slice's end, and with CABAC what the
// coder still holds back. In slices of 1024 bytes that leaves 1024 - 608 bytes, and the small macroblocks of this scene
// end each slice just past them.
TEST(SliceRoom, EndsASliceWhenTheLargestMacroblockWouldNoLongerFit) {
    for (const bool cabac : {false, true}) {
        orbu_params p = constant_qp_params(352, 288, 26);
        p.nMaxGopSize = 1;
        p.nMaxNumBytesPerSlice = 1024;
        if (!cabac) p.Feature = FEATURE_DEFAULT & ~FEATURE_CABAC;
        coded_stream s(p);
        s.code(draw_scene(scene_kind::moving_shapes, 352, 288, 0, 1));
        const std::vector<int> lengths = s.slice_lengths();
        ASSERT_GE(lengths.size(), 2u) << (cabac ? "CABAC" : "CAVLC");
        const int earliest = cabac ? 1024 - 611 : 1024 - 608;
        for (size_t i = 0; i + 1 < lengths.size(); ++i) {
            EXPECT_GT(lengths[i], earliest) << (cabac ? "CABAC" : "CAVLC") << ", slice " << i;
            EXPECT_LE(lengths[i], earliest + 8) << (cabac ? "CABAC" : "CAVLC") << ", slice " << i;
        }
        std::vector<uint8_t> decoded;
        std::string complaint;
        EXPECT_TRUE(ffmpeg_decode(s.annex_b(), decoded, complaint)) << complaint;
    }
}

// first_mb_in_slice, the first syntax element after the NAL unit's header byte: ue(v), read bit by bit.
int first_mb_in_slice(const handed_out& unit) {
    size_t bit = 8;
    const auto next = [&] { return (unit.bytes[bit / 8] >> (7 - bit % 8)) & 1; };
    int zeros = 0;
    while (next() == 0) ++zeros, ++bit;
    ++bit;
    int value = 0;
    for (int i = 0; i < zeros; ++i, ++bit) value = value << 1 | next();
    return (1 << zeros) - 1 + value;
}

// Every slice but the last holds exactly as many macroblocks as the limit allows.
TEST(SliceLimit, StartsASliceAfterEveryLimitsWorthOfMacroblocks) {
    const struct { int width, height, limit; } cases[] = {{352, 288, 50}, {48, 32, 4}, {48, 32, 1}};
    for (const auto& c : cases) {
        orbu_params p = constant_qp_params(c.width, c.height, 26);
        p.nMaxGopSize = 1;
        p.nMaxNumMacroblocksPerSlice = c.limit;
        coded_stream s(p);
        s.code(draw_scene(scene_kind::moving_shapes, c.width, c.height, 0, 1));
        const int per_slice = std::max(c.limit, 2);  // a slice holds two macroblocks at least
        std::vector<int> expected, firsts;
        for (int mb = 0; mb < c.width * c.height / 256; mb += per_slice) expected.push_back(mb);
        for (const handed_out& unit : s.units) {
            if (unit.category & ORBU_NAL_SLICE) firsts.push_back(first_mb_in_slice(unit));
        }
        EXPECT_EQ(firsts, expected) << "limit " << c.limit;
    }
}

// A picture 28 macroblocks tall at level 1, whose vertical vector range is 64 samples: the picture alone would let
// the bottom macroblock's vectors reach 113 samples up.
TEST(SearchWindow, KeepsVerticalVectorsWithinTheLevelsRange) {
    orbu_params p = preset_at(16, 448);
    p.nFrameRateNum = 15;
    p.RateMode = ORBU_RATE_AVERAGE_BIT_RATE;
    p.nBitRate = 32'000;
    p.Feature = FEATURE_DEFAULT & ~FEATURE_B_PICTURES;
    coded_stream s(p);
    ASSERT_EQ(s.enc->sps.level_idc, 10);
    ASSERT_EQ(s.enc->params.nMaxMotionRange, 113);
    for (int i = 0; i < 2; ++i) s.code(draw_scene(scene_kind::smooth_pan, 16, 448, i, 1));
    const mv_search_window& w = s.enc->mb.window;  // of the last macroblock, at y = 432
    EXPECT_EQ(w.min_y, -64);
    EXPECT_EQ(w.max_y, 19);
    EXPECT_EQ(w.min_x, -19);
    EXPECT_EQ(w.max_x, 19);
}

}  // namespace
}  // namespace orbu
