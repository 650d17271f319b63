// The search patterns and candidate rules, on cost fields of our own: the block kernel is a stand-in that reads the
// position from the reference address it is given, so that every visit is counted and every cost is known.
#include "h264/analysis/integer_search.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "h264/core/records/enc_context.h"
#include "h264/kernels/registry.h"

namespace orbu {
namespace {

constexpr int kReach = 48;
constexpr int kStride = 128;

uint8_t g_plane[(2 * kReach + 1) * kStride];
uint8_t* const g_origin = g_plane + kReach * kStride + kReach;
std::function<int(int, int)> g_field;
std::vector<std::pair<int, int>> g_visits;

int field_kernel(const uint8_t*, int, const uint8_t* ref, int stride) {
    const int offset = static_cast<int>(ref - g_origin) + kReach * stride + kReach;
    const int x = offset % stride - kReach;
    const int y = offset / stride - kReach;
    g_visits.emplace_back(x, y);
    return g_field(x, y);
}

me_search_block block_on(std::function<int(int, int)> field, mv_search_window window = {-40, 40, -40, 40}) {
    g_field = std::move(field);
    g_visits.clear();
    return {field_kernel, g_plane, 16, g_origin, kStride, window, 0, {0, 0}};
}

std::function<int(int, int)> bowl(int cx, int cy) {
    return [=](int x, int y) { return 10 * ((x - cx) * (x - cx) + (y - cy) * (y - cy)); };
}

me_position start_at(int x, int y) { return {x, y, g_field(x, y)}; }

bool visits_are_distinct() { return std::set(g_visits.begin(), g_visits.end()).size() == g_visits.size(); }

TEST(IntegerSearch, RoundsQuarterSamplesToTheNearestFullSampleHalvesUp) {
    const int cases[][2] = {{-6, -1}, {-3, -1}, {-2, 0}, {-1, 0}, {0, 0}, {1, 0}, {2, 1}, {5, 1}, {6, 2}, {-10, -2}};
    for (const auto& c : cases) EXPECT_EQ(me_full_sample(c[0]), c[1]) << c[0];
}

TEST(IntegerSearch, EachSpeedLevelWalksWithItsOwnPattern) {
    const struct {
        int speed;
        me_pattern_fn* pattern;
    } cases[] = {{-1, me_pattern_diamond}, {0, me_pattern_diamond}, {1, me_pattern_diamond},
                 {2, me_pattern_diamond},  {3, me_pattern_square},  {4, me_pattern_square},
                 {5, me_pattern_square},   {6, me_pattern_large},   {7, me_pattern_full}};
    const auto enc = std::make_unique<enc_context>();
    for (const auto& c : cases) {
        enc->params.Quality = c.speed;
        EXPECT_EQ(me_pattern_select(*enc), c.pattern) << c.speed;
    }
}

TEST(IntegerSearch, PatternsWalkToTheMinimumTestingOnlyNewPoints) {
    const struct {
        const char* name;
        me_pattern_fn* pattern;
        int cx, cy;
        int visits;
    } cases[] = {
        {"diamond", me_pattern_diamond, 5, 0, 4 + 5 * 3},  // never back to where it came from
        {"square on an axis", me_pattern_square, 5, 0, 8 + 5 * 3},
        {"square on a diagonal", me_pattern_square, -4, 4, 8 + 4 * 5},
        {"large", me_pattern_large, 7, 0, 8 + 3 * 5 + 4},  // three steps of 2, then the closing axis pass moves by 1
        {"large on a diagonal", me_pattern_large, -3, -3, 8 + 3 * 3 + 4},
    };
    for (const auto& c : cases) {
        const me_search_block block = block_on(bowl(c.cx, c.cy));
        me_position best = start_at(0, 0);
        c.pattern(block, best, 16);
        EXPECT_EQ(best.x, c.cx) << c.name;
        EXPECT_EQ(best.y, c.cy) << c.name;
        EXPECT_EQ(best.cost, 0) << c.name;
        EXPECT_EQ(static_cast<int>(g_visits.size()), c.visits) << c.name;
        EXPECT_TRUE(visits_are_distinct()) << c.name;
    }
}

TEST(IntegerSearch, StepLimitBoundsTheMovesAndLeavesTheLastCentreUntested) {
    const struct {
        int max_steps;
        int x;
        int visits;
    } cases[] = {{0, 1, 4}, {1, 1, 4}, {4, 4, 4 + 3 * 3}, {20, 6, 4 + 6 * 3}};
    for (const auto& c : cases) {
        const me_search_block block = block_on(bowl(6, 0));
        me_position best = start_at(0, 0);
        me_pattern_diamond(block, best, c.max_steps);
        EXPECT_EQ(best.x, c.x) << c.max_steps;
        // After the last permitted move the points around the final centre are not tested.
        EXPECT_EQ(static_cast<int>(g_visits.size()), c.visits) << c.max_steps;
    }
}

TEST(IntegerSearch, EqualCostsNeverMoveTheCentreAndEarlierPointsWinTies) {
    const struct {
        const char* name;
        me_pattern_fn* pattern;
        int visits;
    } flat[] = {{"diamond", me_pattern_diamond, 4},
                {"square", me_pattern_square, 8},
                {"large", me_pattern_large, 8 + 4},
                {"full", me_pattern_full, 17 * 17}};
    for (const auto& c : flat) {
        const me_search_block block = block_on([](int, int) { return 7; });
        me_position best = start_at(0, 0);
        c.pattern(block, best, 4);
        EXPECT_EQ(best.x, 0) << c.name;
        EXPECT_EQ(best.y, 0) << c.name;
        EXPECT_EQ(static_cast<int>(g_visits.size()), c.visits) << c.name;
    }

    // Left and right tie below the centre: left is tested first. Up-left and down-right tie for the square.
    const me_search_block diamond = block_on([](int x, int y) { return y == 0 && (x == -1 || x == 1) ? 3 : 9; });
    me_position best = start_at(0, 0);
    me_pattern_diamond(diamond, best, 4);
    EXPECT_EQ(best.x, -1);
    const me_search_block square = block_on([](int x, int y) { return x == y && (x == -1 || x == 1) ? 3 : 9; });
    best = start_at(0, 0);
    me_pattern_square(square, best, 4);
    EXPECT_EQ(best.x, -1);
    EXPECT_EQ(best.y, -1);
}

TEST(IntegerSearch, FullSearchCoversSeventeenSquareAroundTheStartOnly) {
    // The minimum beyond reach: the nearest point on the square's edge.
    me_search_block block = block_on(bowl(14, 0));
    me_position best = start_at(0, 0);
    me_pattern_full(block, best, 0);
    EXPECT_EQ(best.x, 8);
    EXPECT_EQ(best.y, 0);
    EXPECT_EQ(static_cast<int>(g_visits.size()), 289);

    // A start cheaper than anything it can measure stays, although the start is measured too.
    block = block_on(bowl(3, -2));
    best = start_at(0, 0);
    best.cost = -1;
    me_pattern_full(block, best, 0);
    EXPECT_EQ(best.x, 0);
    EXPECT_EQ(best.cost, -1);

    // Bounds are excluded: with min x = -1 and max x = 1 only the column x = 0 is tested.
    block = block_on(bowl(3, -2), {-1, 1, -40, 40});
    best = start_at(0, 0);
    me_pattern_full(block, best, 0);
    EXPECT_EQ(static_cast<int>(g_visits.size()), 17);
    for (const auto& [x, y] : g_visits) EXPECT_EQ(x, 0);
    EXPECT_EQ(best.y, -2);
}

TEST(IntegerSearch, PatternsSkipPointsOnOrOutsideTheWindow) {
    me_search_block block = block_on(bowl(5, 5), {-1, 2, -1, 2});  // only x, y in 0..1
    me_position best = start_at(0, 0);
    me_pattern_square(block, best, 8);
    EXPECT_EQ(best.x, 1);
    EXPECT_EQ(best.y, 1);
    for (const auto& [x, y] : g_visits) {
        EXPECT_TRUE(x >= 0 && x <= 1 && y >= 0 && y <= 1) << x << "," << y;
    }
}

TEST(IntegerSearch, PartitionRuleCostsACandidateAgainWhenItIsNotTheBestVectorItself) {
    me_search_block block = block_on([](int, int) { return 100; });
    block.lambda = 2;
    block.predictor = {4, 0};
    me_result best{{0, 0}, 200};
    me_partition_try(block, {0, 0}, best);  // the best vector itself
    EXPECT_TRUE(g_visits.empty());
    me_partition_try(block, {1, 0}, best);  // on the same position: costed with the bits of (0, 0)
    ASSERT_EQ(g_visits.size(), 1u);
    EXPECT_EQ(best.mv, (motion_vector{0, 0}));
    EXPECT_EQ(best.cost, 100 + 2 * (me_se_bits(-4) + me_se_bits(0)));
    me_partition_try(block, {6, 0}, best);                            // (2, 0) in full samples: vector (8, 0)
    EXPECT_EQ(best.cost, 100 + 2 * (me_se_bits(4) + me_se_bits(0)));  // a tie keeps (0, 0)
    EXPECT_EQ(best.mv, (motion_vector{0, 0}));
    me_partition_try(block, {-164, 0}, best);  // outside the window
    EXPECT_EQ(g_visits.size(), 2u);
}

TEST(IntegerSearch, PreAnalysisRuleSkipsTheBestPositionAndChargesTheCandidatesOwnBits) {
    dsp_dispatch_init(dsp_registry);
    alignas(16) static uint8_t source[16 * 16];
    static uint8_t reference[64 * 64];
    for (int i = 0; i < 64 * 64; ++i) reference[i] = static_cast<uint8_t>(i % 64 < 32 ? 0 : 1);  // columns 32+: 1
    mb_context mb{};
    mb.src[PLANE_Y] = source;
    mb.src_stride = 16;
    mb.rec_stride = 64;
    mb.preanalysis_ref = reference + 24 * 64 + 16;
    mb.window = {-8, 8, -8, 8};
    mb.lambda_me = 3;
    me_position best{0, 0, 1000};
    me_try_candidate(mb, {1, 1}, best, {});  // position (0, 0): skipped
    EXPECT_EQ(best.cost, 1000);
    me_try_candidate(mb, {-6, 2}, best, {});  // position (-1, 1), bits of (-6, 2) itself
    EXPECT_EQ(best.x, -1);
    EXPECT_EQ(best.y, 1);
    EXPECT_EQ(best.cost, 3 * (me_se_bits(-6) + me_se_bits(2)));
    me_try_candidate(mb, {-6, -2}, best, {});  // position (-1, 0) at the same cost: a tie keeps the best
    EXPECT_EQ(best.y, 1);
    me_try_candidate(mb, {8, 0}, best, {});  // position (2, 0): two columns of ones
    EXPECT_EQ(best.x, -1);
    me_try_candidate(mb, {-32, 0}, best, {});  // on the window's bound
    EXPECT_EQ(best.x, -1);
}

// A memo that answers wrongly (a quadrant left out, a stale entry, a plane taken for another) moves the winner of a
// search on this texture, whose repeating pattern also makes ties that the order of the positions has to break.
TEST(IntegerSearch, TheMemoLeavesEveryExhaustiveSearchAsItIs) {
    dsp_dispatch_init(dsp_registry);
    constexpr int kSide = 112, kOrigin = 48;
    static uint8_t planes[2][kSide * kSide];
    alignas(16) static uint8_t source[16 * 16];
    for (int i = 0; i < kSide * kSide; ++i) {
        const int x = i % kSide, y = i / kSide;
        planes[0][i] = static_cast<uint8_t>(((x * 7 + y * 3) % 16) * 9 + (x * y) % 5);
        planes[1][i] = static_cast<uint8_t>(((x * 5 + y * 11) % 12) * 14);
    }
    for (int i = 0; i < 256; ++i) source[i] = planes[0][(kOrigin + 3 + i / 16) * kSide + kOrigin - 2 + i % 16];

    const struct {
        sad_kernel* sad;
        int x, y;  // the partition within the macroblock
        unsigned quadrants;
    } partitions[] = {{sad_16x16, 0, 0, 0xF}, {sad_16x8, 0, 0, 0x3}, {sad_16x8, 0, 8, 0xC},
                      {sad_8x16, 0, 0, 0x5},  {sad_8x16, 8, 0, 0xA}, {sad_8x8, 0, 0, 0x1},
                      {sad_8x8, 8, 0, 0x2},   {sad_8x8, 0, 8, 0x4},  {sad_8x8, 8, 8, 0x8}};
    const me_position starts[] = {{0, 0, 0},  {1, 0, 0},    {-2, 3, 0}, {-3, 2, 0},
                                  {9, -5, 0}, {-20, 18, 0}, {24, 0, 0}, {-30, -30, 0}};
    // One more plane than the memo keeps, so that the last takes over the first one's slot.
    const uint8_t* const refs[ME_MEMO_PLANES + 1] = {
        planes[0] + kOrigin * kSide + kOrigin, planes[1] + kOrigin * kSide + kOrigin,
        planes[0] + kOrigin * kSide + kOrigin + 1, planes[1] + (kOrigin - 1) * kSide + kOrigin,
        planes[0] + (kOrigin + 2) * kSide + kOrigin - 3};
    const auto memo = std::make_unique<me_sad_memo>();
    me_memo_forget(*memo);
    for (const me_position& first : starts) {
        for (const uint8_t* ref : refs) {
            for (const auto& part : partitions) {
                for (const me_position& start : starts) {
                    const me_search_block plain{part.sad, source + part.y * 16 + part.x,
                                                16,       ref + part.y * kSide + part.x,
                                                kSide,    {-40, 40, -38, 44},
                                                3,        {5, -3}};
                    me_search_block memoised = plain;
                    memoised.memo = me_memo_plane_of(*memo, source, 16, ref, kSide);
                    memoised.quadrants = part.quadrants;
                    me_memo_place(*memoised.memo, first.x, first.y);
                    me_position expected = {start.x, start.y, me_position_cost(plain, start.x, start.y)};
                    me_position found = {start.x, start.y, me_position_cost(memoised, start.x, start.y)};
                    ASSERT_EQ(found.cost, expected.cost);
                    me_pattern_full(plain, expected, 0);
                    me_pattern_full(memoised, found, 0);
                    EXPECT_EQ(std::tie(found.x, found.y, found.cost), std::tie(expected.x, expected.y, expected.cost))
                        << "plane " << ref - planes[0] << " grid at " << first.x << "," << first.y << " partition at "
                        << part.x << "," << part.y << " from " << start.x << "," << start.y;
                }
            }
        }
        me_memo_forget(*memo);
    }
}

}  // namespace
}  // namespace orbu
