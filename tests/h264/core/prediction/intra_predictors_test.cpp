// The intra predictors against the equations of ITU-T H.264 8.3.1.2 and 8.3.4, written out here sample by sample.
#include "h264/core/prediction/intra_predictors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "h264/kernels/distortion.h"

namespace orbu {
namespace {

// Checks the tabled 4x4 and chroma predictors, and their cost functions, against slow references
// that compute one sample at a time. A seeded random plane supplies the neighbours; the table
// entry for an availability mask and a mode writes a packed block, which is compared with the
// reference sample by sample. The table test fixes which entries may be null, and the value tests
// rely on it when they skip null predictors or call a cost function after checking just the
// predictor. 16x16 entries are checked for presence, not for values.
constexpr int kStride = 32;

// A small plane with the block at (8, 8) and random neighbours around it.
struct neighbourhood {
    // Must stay declared before block, whose initialiser takes the address of this storage. 24
    // rows of 32 leave 8 rows above and 8 columns left of the block, with room for an 8x8 block
    // and its above-right samples.
    std::vector<uint8_t> plane = std::vector<uint8_t>(kStride * 24);
    // Points into this object's own plane, at offset 8 * 32 + 8 = 264. A copied neighbourhood
    // would still point into the original's storage, so the references take it by const reference.
    uint8_t* block = plane.data() + 8 * kStride + 8;

    // The block's own area is filled with random samples too, so a predictor that reads inside the
    // block instead of around it gives wrong values.
    explicit neighbourhood(unsigned seed, int low = 0, int high = 255) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> sample(low, high);
        for (uint8_t& s : plane) s = static_cast<uint8_t>(sample(random));
    }
    // p[x, y] of the standard, relative to the block.
    int p(int x, int y) const { return block[y * kStride + x]; }
};

// 8.3.1.2.1-8.3.1.2.9, with p[4..7,-1] replaced by p[3,-1] when the block above-right is missing (8.3.1.2).
int intra4x4_reference(const neighbourhood& n, int mode, bool above_right, int x, int y) {
    // Replaces samples 4 to 7 of the row above just when above_right is false, so the equations
    // below can use one form for both cases.
    const auto p = [&](int px, int py) { return py == -1 && px > 3 && !above_right ? n.p(3, -1) : n.p(px, py); };
    switch (mode) {
        case 0: return p(x, -1);
        case 1: return p(-1, y);
        case 2: {
            // Starts at 4, half of the divisor 8, so that the shift rounds to nearest.
            int sum = 4;
            for (int i = 0; i < 4; ++i) sum += p(i, -1) + p(-1, i);
            return sum >> 3;
        }
        case 3:
            // The general form would need p(8, -1), one past the last neighbour, so p(7, -1) takes
            // its weight as well: 1 + 2 becomes 3.
            if (x == 3 && y == 3) return (p(6, -1) + 3 * p(7, -1) + 2) >> 2;
            return (p(x + y, -1) + 2 * p(x + y + 1, -1) + p(x + y + 2, -1) + 2) >> 2;
        case 4:
            // On the first diagonal beside the main one the index reaches -1, the corner: x = 1, y
            // = 0 gives p(-1, -1) + 2 * p(0, -1) + p(1, -1). The case x < y does the same down the
            // left column.
            if (x > y) return (p(x - y - 2, -1) + 2 * p(x - y - 1, -1) + p(x - y, -1) + 2) >> 2;
            if (x < y) return (p(-1, y - x - 2) + 2 * p(-1, y - x - 1) + p(-1, y - x) + 2) >> 2;
            return (p(0, -1) + 2 * p(-1, -1) + p(-1, 0) + 2) >> 2;
        case 5: {
            // z selects the filter: even values average two samples of the row above, odd ones
            // take three, -1 is centred on the corner, and -2 and -3 run down the left column. For
            // x = 0, y = 3, z is -3 and the samples are p(-1, 2), p(-1, 1) and p(-1, 0). Testing z
            // >= 0 first keeps the remainder away from negative values.
            const int z = 2 * x - y;
            if (z >= 0 && z % 2 == 0) return (p(x - (y >> 1) - 1, -1) + p(x - (y >> 1), -1) + 1) >> 1;
            if (z >= 0) return (p(x - (y >> 1) - 2, -1) + 2 * p(x - (y >> 1) - 1, -1) + p(x - (y >> 1), -1) + 2) >> 2;
            if (z == -1) return (p(-1, 0) + 2 * p(-1, -1) + p(0, -1) + 2) >> 2;
            return (p(-1, y - 1) + 2 * p(-1, y - 2) + p(-1, y - 3) + 2) >> 2;
        }
        case 6: {
            // Mode 5 with the roles of x and y exchanged: x = 3, y = 0 gives z = -3 and filters
            // p(2, -1), p(1, -1) and p(0, -1).
            const int z = 2 * y - x;
            if (z >= 0 && z % 2 == 0) return (p(-1, y - (x >> 1) - 1) + p(-1, y - (x >> 1)) + 1) >> 1;
            if (z >= 0) return (p(-1, y - (x >> 1) - 2) + 2 * p(-1, y - (x >> 1) - 1) + p(-1, y - (x >> 1)) + 2) >> 2;
            if (z == -1) return (p(-1, 0) + 2 * p(-1, -1) + p(0, -1) + 2) >> 2;
            return (p(x - 1, -1) + 2 * p(x - 2, -1) + p(x - 3, -1) + 2) >> 2;
        }
        case 7:
            // Even rows average two samples and odd rows filter three, moving one sample right
            // every two rows. The furthest read is at x = 3, y = 3: 3 + 1 + 2 = 6, so p(7, -1) is
            // not used here.
            if (y % 2 == 0) return (p(x + (y >> 1), -1) + p(x + (y >> 1) + 1, -1) + 1) >> 1;
            return (p(x + (y >> 1), -1) + 2 * p(x + (y >> 1) + 1, -1) + p(x + (y >> 1) + 2, -1) + 2) >> 2;
        default: {
            // Positions past the end of the left column repeat its last sample. At z = 5 the
            // filter would need p(-1, 4), so p(-1, 3) counts three times; beyond that the result
            // is p(-1, 3) itself. As the default case, mode 8 also closes the switch, so each path
            // returns a value.
            const int z = x + 2 * y;
            if (z > 5) return p(-1, 3);
            if (z == 5) return (p(-1, 2) + 3 * p(-1, 3) + 2) >> 2;
            if (z % 2 == 0) return (p(-1, y + (x >> 1)) + p(-1, y + (x >> 1) + 1) + 1) >> 1;
            return (p(-1, y + (x >> 1)) + 2 * p(-1, y + (x >> 1) + 1) + p(-1, y + (x >> 1) + 2) + 2) >> 2;
        }
    }
}

TEST(Intra4x4Prediction, EveryModeMatchesTheStandardsEquations) {
    // Leaves out the above-right flag, which the loop below adds, so that both forms of the row
    // above are tested with every mode present.
    constexpr unsigned kAll = AVAIL_TOP | AVAIL_LEFT | AVAIL_TOP_LEFT;
    for (unsigned seed = 0; seed < 20; ++seed) {
        const neighbourhood n(seed);
        for (const bool above_right : {false, true}) {
            for (int mode = 0; mode < I4X4_MODES; ++mode) {
                const intra_predictor predict =
                    intra4x4_pred_tab[kAll | (above_right ? unsigned{AVAIL_TOP_RIGHT} : 0u)][mode];
                // A fatal assertion, because the next step calls through the pointer.
                ASSERT_NE(predict, nullptr) << mode;
                uint8_t pred[16];
                predict(n.block, kStride, pred);
                for (int i = 0; i < 16; ++i) {
                    // pred is packed with a stride of 4, so i = 6 is x = 2, y = 1.
                    ASSERT_EQ(pred[i], intra4x4_reference(n, mode, above_right, i % 4, i / 4))
                        << "mode " << mode << " above-right " << above_right << " at " << i;
                }
            }
        }
    }
}

// The DC variants of 8.3.1.2.3, each with only its own neighbours; the others hold values that would show.
TEST(Intra4x4Prediction, DcUsesOnlyTheNeighboursThatExist) {
    neighbourhood n(7);
    int top = 0;
    int left = 0;
    for (int i = 0; i < 4; ++i) {
        top += n.p(i, -1);
        left += n.p(-1, i);
    }
    // One side sums four samples and rounds with 2 before a shift by 2; both sides sum eight and
    // round with 4 before a shift by 3. The rows that add a corner or above-right flag show that
    // these flags do not change the DC value.
    const struct {
        unsigned avail;
        int dc;
    } cases[] = {{AVAIL_TOP | AVAIL_LEFT, (top + left + 4) >> 3},
                 {AVAIL_TOP | AVAIL_TOP_LEFT, (top + 2) >> 2},
                 {AVAIL_LEFT | AVAIL_TOP_RIGHT, (left + 2) >> 2},
                 {0, 128},
                 {AVAIL_TOP_LEFT, 128}};
    for (const auto& c : cases) {
        uint8_t pred[16];
        intra4x4_pred_tab[c.avail][I4X4_DC](n.block, kStride, pred);
        EXPECT_TRUE(std::all_of(pred, pred + 16, [&](uint8_t s) { return s == c.dc; })) << c.avail;
    }
}

TEST(IntraTables, OfferOnlyTheModesThatTheNeighboursAllow) {
    // The lists hold mode numbers, and the numbering differs between tables: with just the top
    // available, chroma {0, 2} is DC and vertical, while 16x16 {0, 2} is vertical and DC.
    struct row {
        unsigned avail;
        std::vector<int> modes4x4;
        std::vector<int> chroma;
        std::vector<int> modes16x16;
    };
    const row rows[] = {
        {0, {2}, {0}, {2}},
        {AVAIL_TOP_LEFT | AVAIL_TOP_RIGHT, {2}, {0}, {2}},
        {AVAIL_TOP, {0, 2, 3, 7}, {0, 2}, {0, 2}},
        {AVAIL_TOP | AVAIL_TOP_LEFT, {0, 2, 3, 7}, {0, 2}, {0, 2}},
        {AVAIL_LEFT, {1, 2, 8}, {0, 1}, {1, 2}},
        {AVAIL_LEFT | AVAIL_TOP_LEFT, {1, 2, 8}, {0, 1}, {1, 2}},
        {AVAIL_TOP | AVAIL_LEFT, {0, 1, 2, 3, 7, 8}, {0, 1, 2}, {0, 1, 2}},
        {AVAIL_TOP | AVAIL_LEFT | AVAIL_TOP_LEFT, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2, 3}, {0, 1, 2, 3}},
    };
    for (const row& r : rows) {
        // Each row is checked with and without the above-right block, since its absence is handled
        // by substitution and must not withdraw a mode.
        for (const unsigned above_right : {0u, unsigned{AVAIL_TOP_RIGHT}}) {
            const unsigned avail = r.avail | above_right;
            for (int mode = 0; mode < I4X4_MODES; ++mode) {
                const bool offered = std::count(r.modes4x4.begin(), r.modes4x4.end(), mode) != 0;
                EXPECT_EQ(intra4x4_pred_tab[avail][mode] != nullptr, offered) << avail << " 4x4 mode " << mode;
                // Cost and prediction entries must be present together: the cost test below looks
                // at the predictor alone before it calls the cost function.
                EXPECT_EQ(intra4x4_cost_tab[avail][mode] != nullptr, offered) << avail << " 4x4 mode " << mode;
            }
            for (int mode = 0; mode < 4; ++mode) {
                const bool chroma = std::count(r.chroma.begin(), r.chroma.end(), mode) != 0;
                const bool luma = std::count(r.modes16x16.begin(), r.modes16x16.end(), mode) != 0;
                EXPECT_EQ(intra_chroma_pred_tab[avail][mode] != nullptr, chroma) << avail << " chroma " << mode;
                EXPECT_EQ(intra_chroma_cost_tab[avail][mode] != nullptr, chroma) << avail << " chroma " << mode;
                EXPECT_EQ(intra16x16_pred_tab[avail][mode] != nullptr, luma) << avail << " 16x16 " << mode;
                EXPECT_EQ(intra16x16_cost_tab[avail][mode] != nullptr, luma) << avail << " 16x16 " << mode;
            }
        }
    }
}

// Without the block above-right, p[3,-1] stands in for p[4..7,-1]: changing those samples changes nothing.
TEST(Intra4x4Prediction, WithoutTheBlockAboveRightIgnoresItsSamples) {
    constexpr unsigned kTop = AVAIL_TOP | AVAIL_LEFT | AVAIL_TOP_LEFT;
    neighbourhood n(3);
    // These are the two 4x4 modes whose equations read beyond p(3, -1).
    for (const int mode : {I4X4_DIAGONAL_DOWN_LEFT, I4X4_VERTICAL_LEFT}) {
        uint8_t before[16];
        uint8_t after[16];
        intra4x4_pred_tab[kTop][mode](n.block, kStride, before);
        // An XOR with a nonzero constant changes every one of the four samples. The plane is kept
        // between modes, so the second mode starts from changed samples and flips them back; its
        // two predictions still see different values.
        for (int x = 4; x < 8; ++x) n.block[x - kStride] ^= 0x55;
        intra4x4_pred_tab[kTop][mode](n.block, kStride, after);
        EXPECT_TRUE(std::equal(before, before + 16, after)) << mode;
        // The same samples with the flag set must alter the prediction, which shows that the
        // equality above comes from the mask and not from a mode that ignores them anyway.
        intra4x4_pred_tab[kTop | AVAIL_TOP_RIGHT][mode](n.block, kStride, after);
        EXPECT_FALSE(std::equal(before, before + 16, after)) << mode;
    }
}

// 8.3.4, one component.
int chroma_reference(const neighbourhood& n, int mode, unsigned avail, int x, int y) {
    const bool top = avail & AVAIL_TOP;
    const bool left = avail & AVAIL_LEFT;
    switch (mode) {
        case CHROMA_DC: {
            // Origin of the 4x4 quarter that holds the sample: x = 6 gives 4, x = 3 gives 0. Each
            // quarter has its own DC value from the four samples above and the four to the left of
            // it.
            const int xo = x & 4;
            const int yo = y & 4;
            int s_top = 0;
            int s_left = 0;
            for (int i = 0; i < 4; ++i) {
                s_top += n.p(xo + i, -1);
                s_left += n.p(-1, yo + i);
            }
            // 8.3.4.1-8.3.4.3: the top-right block prefers its top samples, the bottom-left its left ones.
            const bool corner_pair = (xo == 0) == (yo == 0);
            // The top-left and bottom-right quarters average both sides. The other two use one
            // side even when both exist.
            if (top && left && corner_pair) return (s_top + s_left + 4) >> 3;
            if (xo == 0 && yo > 0) {
                if (left) return (s_left + 2) >> 2;
                if (top) return (s_top + 2) >> 2;
            } else {
                // The top-right block, and a corner block, which by now has at most one of the two.
                if (top) return (s_top + 2) >> 2;
                if (left) return (s_left + 2) >> 2;
            }
            return 128;
        }
        case CHROMA_HORIZONTAL: return n.p(-1, y);
        case CHROMA_VERTICAL: return n.p(x, -1);
        default: {
            int h = 0;
            int v = 0;
            for (int i = 0; i <= 3; ++i) {
                // Weights 1 to 4 go to pairs placed symmetrically about x = 3. At i = 3 the index
                // 2 - i is -1, so both sums read the corner, which is why this mode needs the
                // top-left neighbour.
                h += (i + 1) * (n.p(4 + i, -1) - n.p(2 - i, -1));
                v += (i + 1) * (n.p(-1, 4 + i) - n.p(-1, 2 - i));
            }
            const int a = 16 * (n.p(-1, 7) + n.p(7, -1));
            const int b = (34 * h + 32) >> 6;
            const int c = (34 * v + 32) >> 6;
            // The gradients are measured from (3, 3), and the clamp comes after the shift because
            // the slopes can carry a sample outside 0 to 255.
            return std::clamp((a + b * (x - 3) + c * (y - 3) + 16) >> 5, 0, 255);
        }
    }
}

TEST(ChromaPrediction, EveryModeAndDcVariantMatchesTheStandardsEquations) {
    for (unsigned seed = 0; seed < 20; ++seed) {
        const neighbourhood n(seed);
        for (unsigned avail = 0; avail < AVAIL_COMBINATIONS; ++avail) {
            for (int mode = 0; mode < CHROMA_MODES; ++mode) {
                const intra_predictor predict = intra_chroma_pred_tab[avail][mode];
                // Masks that lack a mode's neighbours have no predictor; DC is present for every
                // mask, so all its variants are reached.
                if (!predict) continue;
                uint8_t pred[64];
                predict(n.block, kStride, pred);
                for (int i = 0; i < 64; ++i) {
                    ASSERT_EQ(pred[i], chroma_reference(n, mode, avail, i % 8, i / 8))
                        << "mode " << mode << " avail " << avail << " at " << i;
                }
            }
        }
    }
}

// A steep ramp drives the plane's values beyond both ends of the sample range.
TEST(ChromaPrediction, PlaneSaturatesSampleBySample) {
    neighbourhood n(1);
    // Starts at -1 so that the left column's line also sets the corner, to 255. The differences
    // then are h = 1530 and v = -2550, giving slopes b = 813 and c = -1355 around a = 4080.
    for (int i = -1; i < 8; ++i) {
        if (i >= 0) n.block[i - kStride] = static_cast<uint8_t>(i < 4 ? 0 : 255);
        n.block[i * kStride - 1] = static_cast<uint8_t>(i < 4 ? 255 : 0);
    }
    uint8_t pred[64];
    intra_chroma_pred_tab[AVAIL_TOP | AVAIL_LEFT | AVAIL_TOP_LEFT][CHROMA_PLANE](n.block, kStride, pred);
    EXPECT_EQ(pred[56], 0);   // (4096 - 3 * 1355 - 4 * 1354) >> 5 is negative
    EXPECT_EQ(pred[7], 255);  // (4096 + 4 * 1355 + 3 * 1354) >> 5 is 423
    // The plane branch does not look at the mask passed here.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(pred[i], chroma_reference(n, CHROMA_PLANE, 7, i % 8, i / 8)) << i;
}

// Each input has its own stride, so a packed prediction can be compared with a block inside a
// plane.
int plain_sad(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride, int size) {
    int sum = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) sum += std::abs(a[y * a_stride + x] - b[y * b_stride + x]);
    }
    return sum;
}

TEST(IntraCosts, AreTheSadAgainstTheirOwnPrediction) {
    // The kernels are replaceable pointers, set here before any cost function runs, so the test
    // needs no kernel dispatch. They are global and keep these values after the test ends.
    sad_4x4 = [](const uint8_t* a, int as, const uint8_t* b, int bs) { return plain_sad(a, as, b, bs, 4); };
    sad_8x8 = [](const uint8_t* a, int as, const uint8_t* b, int bs) { return plain_sad(a, as, b, bs, 8); };
    const neighbourhood n(11);
    // A second seed gives a source unrelated to the neighbours, so the expected costs are not
    // trivially zero.
    const neighbourhood source(12);
    for (unsigned avail = 0; avail < AVAIL_COMBINATIONS; ++avail) {
        for (int mode = 0; mode < I4X4_MODES; ++mode) {
            if (!intra4x4_pred_tab[avail][mode]) continue;
            uint8_t pred[16];
            intra4x4_pred_tab[avail][mode](n.block, kStride, pred);
            // The source comes first, then the block whose neighbours are predicted from. The
            // expected value repeats the work in two steps: predict, then sum against the packed
            // result.
            EXPECT_EQ(intra4x4_cost_tab[avail][mode](source.block, kStride, n.block, kStride),
                      plain_sad(source.block, kStride, pred, 4, 4));
        }
        for (int mode = 0; mode < CHROMA_MODES; ++mode) {
            if (!intra_chroma_pred_tab[avail][mode]) continue;
            uint8_t pred[64];
            intra_chroma_pred_tab[avail][mode](n.block, kStride, pred);
            EXPECT_EQ(intra_chroma_cost_tab[avail][mode](source.block, kStride, n.block, kStride),
                      plain_sad(source.block, kStride, pred, 8, 8));
        }
    }
}

}  // namespace
}  // namespace orbu
