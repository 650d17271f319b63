/*
 * Checks the half-sample filter, plane padding and copying, and the 16x16 intra predictors and
 * their costs against the formulas of the standard worked out sample by sample. The fixture fills
 * the dispatch slots before each test, and the tests call through the slots, so they exercise the
 * members chosen for this processor. PaddedPlane, HalfPlanes and Neighbourhood supply buffers with
 * the borders and alignment the kernels need: a test fills one, calls a slot and compares the
 * output.
 */
#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "h264/kernels/distortion.h"
#include "h264/kernels/intra16x16.h"
#include "h264/kernels/planes.h"
#include "h264/kernels/registry.h"

using namespace orbu;

namespace {

/// A plane with a border of 12 samples, which covers what the half-sample members read.
struct PaddedPlane {
    static constexpr int kBorder = 12;
    // The constructor sizes samples from stride, and members are initialised in the order of
    // declaration, so stride must stay above samples.
    int width, height, stride;
    std::vector<uint8_t> samples;

    PaddedPlane(int w, int h)
        : width(w), height(h), stride(w + 2 * kBorder + 16), samples(stride * (h + 2 * kBorder)) {}
    // Skips twelve rows and twelve columns, so coordinates from -12 up to 11 past the last row or
    // column stay inside the vector. A new plane is all zeros, on which the padding test relies.
    uint8_t* origin() { return samples.data() + kBorder * stride + kBorder; }
    uint8_t& at(int x, int y) { return origin()[y * stride + x]; }
};

/// Three half-sample planes and a work row, aligned as the SSE2 member wants them.
struct HalfPlanes {
    int stride;
    std::vector<uint8_t> storage;
    std::vector<int16_t> work;
    // These point into storage, so a copied HalfPlanes would still refer to the samples of the
    // first one.
    uint8_t *horizontal, *vertical, *centre;

    // The stride is a multiple of 16 and at least 16 more than the width: width 24 gives 48, and
    // width 5 gives 32. Because of that, aligning the base aligns the rows of all three planes.
    // The 16 spare bytes make room for moving the base.
    HalfPlanes(int width, int height)
        : stride((width + 31) / 16 * 16), storage(3 * stride * height + 16), work(width + 16) {
        // The outer remainder turns a gap of 16 into 0 when the storage is already aligned.
        uint8_t* base = storage.data() + (16 - reinterpret_cast<uintptr_t>(storage.data()) % 16) % 16;
        horizontal = base;
        vertical = base + stride * height;
        centre = base + 2 * stride * height;
    }
    int16_t* work_row() {
        auto* row = work.data();
        // The gap is counted in bytes and halved to get 16-bit entries: an address 8 past a
        // boundary moves on by 4. The gap is at most 14 bytes, so 7 of the 16 spare entries can be
        // lost here.
        return row + (16 - reinterpret_cast<uintptr_t>(row) % 16) % 16 / 2;
    }
};

// 8.4.2.2.1, written out: b and h from six full samples, j from six intermediate values of b or h.
int tap(int e, int f, int g, int h, int i, int j) { return e - 5 * f + 20 * g + 20 * h - 5 * i + j; }
int clip1(int value) { return std::clamp(value, 0, 255); }

void expect_standard_half_samples(PaddedPlane& plane, const HalfPlanes& half, int height) {
    const auto s = [&](int x, int y) { return static_cast<int>(plane.at(x, y)); };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < plane.width; ++x) {
            // The six weights add up to 32, hence the shift by 5 with 16 for rounding: a flat area
            // of 100 gives (3200 + 16) >> 5 = 100.
            const int b =
                clip1((tap(s(x - 2, y), s(x - 1, y), s(x, y), s(x + 1, y), s(x + 2, y), s(x + 3, y)) + 16) >> 5);
            const int h =
                clip1((tap(s(x, y - 2), s(x, y - 1), s(x, y), s(x, y + 1), s(x, y + 2), s(x, y + 3)) + 16) >> 5);
            // The intermediate column values stay unrounded and unclipped. The second pass brings
            // the gain to 32 * 32 = 1024, so the centre sample is rounded once, with 512 and a
            // shift by 10; rounding after each pass would give other results.
            const auto h1 = [&](int column) {
                return tap(s(column, y - 2), s(column, y - 1), s(column, y), s(column, y + 1), s(column, y + 2),
                           s(column, y + 3));
            };
            const int j = clip1((tap(h1(x - 2), h1(x - 1), h1(x), h1(x + 1), h1(x + 2), h1(x + 3)) + 512) >> 10);
            // A failed ASSERT leaves only this helper, so the first mismatch ends the comparison
            // of one plane and the test continues.
            ASSERT_EQ(half.horizontal[y * half.stride + x], b) << x << ", " << y;
            ASSERT_EQ(half.vertical[y * half.stride + x], h) << x << ", " << y;
            ASSERT_EQ(half.centre[y * half.stride + x], j) << x << ", " << y;
        }
    }
}

class PlanesTest : public testing::Test {
protected:
    // The tests call the slots directly, so these must be filled before the first call.
    void SetUp() override { dsp_dispatch_init(dsp_registry); }
    void TearDown() override { dsp_emms_hook(); }
};

TEST_F(PlanesTest, HalfSamplesAreThoseOfTheStandard) {
    std::mt19937 random(2);
    // Widths 24 and 5 are not multiples of 16, so the members must also get the end of a row
    // right.
    for (const int width : {16, 32, 24, 5}) {
        for (const int pattern : {0, 1, 2}) {  // noise, alternate rows of 0 and 255, flat
            PaddedPlane plane(width, 6);
            const int flat = static_cast<int>(random() % 256);
            for (int y = -PaddedPlane::kBorder; y < 6 + PaddedPlane::kBorder; ++y) {
                for (int x = -PaddedPlane::kBorder; x < width + PaddedPlane::kBorder; ++x) {
                    // The border is filled as well, since the filters read beyond the block. For
                    // alternate rows, y & 1 also works on negative rows, and the vertical filter
                    // gives (16 * 255 + 16) >> 5 = 128 throughout, while the horizontal one
                    // returns the row's own 0 or 255.
                    plane.at(x, y) = static_cast<uint8_t>(pattern == 0   ? random() % 256
                                                          : pattern == 1 ? (y & 1) * 255
                                                                         : flat);
                }
            }
            HalfPlanes half(width, 6);
            std::vector<uint8_t> full(half.stride * 6, 0);
            hpel_filter(plane.origin(), plane.stride, width, 6, full.data(), half.horizontal, half.vertical,
                        half.centre, half.stride, half.work_row());
            dsp_emms_hook();
            expect_standard_half_samples(plane, half, 6);
            for (int y = 0; y < 6; ++y)
                ASSERT_TRUE(std::equal(full.begin() + y * half.stride, full.begin() + y * half.stride + width,
                                       &plane.at(0, y)));
        }
    }
}

TEST_F(PlanesTest, PadsAndCopiesByRepeatingTheEdges) {
    PaddedPlane plane(3, 2);
    const uint8_t values[2][3] = {{1, 2, 3}, {4, 5, 6}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) plane.at(x, y) = values[y][x];
    // A border of 2 around 3x2 samples covers columns -2 to 4 and rows -2 to 3; the corners repeat
    // the nearest corner sample.
    plane_pad(plane.origin(), 3, 2, plane.stride, 2, 2);
    EXPECT_EQ(plane.at(-2, -2), 1);
    EXPECT_EQ(plane.at(4, -1), 3);
    EXPECT_EQ(plane.at(-1, 3), 4);
    EXPECT_EQ(plane.at(4, 3), 6);
    EXPECT_EQ(plane.at(1, 3), 5);
    EXPECT_EQ(plane.at(-3, 0), 0) << "beyond the border";

    std::array<uint8_t, 20> copy{};
    // The 3x2 source becomes 4 rows of 5: a row repeats its last sample twice, and the two rows
    // below repeat the last row.
    plane_copy_padded(&values[0][0], 3, 2, 3, copy.data(), 5, 4, 5);
    EXPECT_EQ(copy, (std::array<uint8_t, 20>{1, 2, 3, 3, 3, 4, 5, 6, 6, 6, 4, 5, 6, 6, 6, 4, 5, 6, 6, 6}));
}

/// A macroblock with its neighbours: the row above (and the corner) and the column to the left.
struct Neighbourhood {
    static constexpr int kStride = 32;
    // One row above the block and sixteen rows of it; the block starts one row down and one column
    // in, which leaves room for the neighbours.
    std::array<uint8_t, kStride * 17> samples{};
    uint8_t* rec() { return samples.data() + kStride + 1; }
    uint8_t& above(int x) { return rec()[x - kStride]; }  // x = -1 is the corner
    uint8_t& left(int y) { return rec()[y * kStride - 1]; }
};

TEST_F(PlanesTest, PredictsIntra16x16FromTheNeighbours) {
    Neighbourhood n;
    for (int i = 0; i < 16; ++i) {
        n.above(i) = 10;
        n.left(i) = 30;
    }
    std::array<uint8_t, 256> pred;
    // The DC of both sides is (16 * 10 + 16 * 30 + 16) >> 5 = 20, the one-sided forms return their
    // own side, and the last ignores the neighbours.
    const struct {
        pred16x16_kernel*& slot;
        int value;
    } flat[] = {{pred16x16_dc, 20}, {pred16x16_dc_top, 10}, {pred16x16_dc_left, 30}, {pred16x16_dc_128, 128}};
    for (const auto& c : flat) {
        c.slot(n.rec(), Neighbourhood::kStride, pred.data());
        EXPECT_TRUE(std::all_of(pred.begin(), pred.end(), [&](uint8_t v) { return v == c.value; })) << c.value;
    }

    // Plane prediction against 8.3.3.4 evaluated sample by sample, for gentle and saturating gradients.
    std::mt19937 random(4);
    for (int trial = 0; trial < 20; ++trial) {
        const bool steep = trial % 2;
        for (int i = -1; i < 16; ++i)
            n.above(i) = static_cast<uint8_t>(steep ? std::clamp(i * 40, 0, 255) : random() % 256);
        for (int i = 0; i < 16; ++i)
            n.left(i) = static_cast<uint8_t>(steep ? 255 - std::clamp(i * 40, 0, 255) : random() % 256);
        pred16x16_plane(n.rec(), Neighbourhood::kStride, pred.data());
        // The gradients weight differences symmetric about the middle of each side by 1 to 8. At i
        // = 7 the lower index is -1, which is the corner in both sums.
        int h = 0, v = 0;
        for (int i = 0; i < 8; ++i) {
            h += (i + 1) * (n.above(8 + i) - n.above(6 - i));
            v += (i + 1) * (n.left(8 + i) - (6 - i >= 0 ? n.left(6 - i) : n.above(-1)));
        }
        // With equal neighbours of 10 both gradients vanish, a is 16 * 20 = 320, and the samples
        // are (320 + 16) >> 5 = 10.
        const int a = 16 * (n.left(15) + n.above(15)), b = (5 * h + 32) >> 6, c = (5 * v + 32) >> 6;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(pred[16 * y + x], std::clamp((a + b * (x - 7) + c * (y - 7) + 16) >> 5, 0, 255))
                    << x << ", " << y;
    }
}

TEST_F(PlanesTest, CostsAreTheSadOfEachModesPrediction) {
    std::mt19937 random(8);
    Neighbourhood n;
    for (uint8_t& sample : n.samples) sample = static_cast<uint8_t>(random() % 256);
    alignas(16) std::array<uint8_t, 256> src;
    for (uint8_t& sample : src) sample = static_cast<uint8_t>(random() % 256);
    const struct {
        pred16x16_kernel*& predictor;
        intra16x16_cost_kernel*& cost;
    } modes[] = {{pred16x16_v, intra16x16_cost_v},
                 {pred16x16_h, intra16x16_cost_h},
                 {pred16x16_dc, intra16x16_cost_dc},
                 {pred16x16_dc_top, intra16x16_cost_dc_top},
                 {pred16x16_dc_left, intra16x16_cost_dc_left},
                 {pred16x16_dc_128, intra16x16_cost_dc_128},
                 {pred16x16_plane, intra16x16_cost_plane}};
    for (const auto& mode : modes) {
        std::array<uint8_t, 256> pred;
        // The predictor slot supplies the reference, so a cost must agree with the prediction made
        // from the same neighbours.
        mode.predictor(n.rec(), Neighbourhood::kStride, pred.data());
        int sad = 0;
        for (int i = 0; i < 256; ++i) sad += std::abs(src[i] - pred[i]);
        EXPECT_EQ(mode.cost(src.data(), 16, n.rec(), Neighbourhood::kStride), sad);
    }
    // A source whose rows repeat their left neighbours costs nothing horizontally.
    for (int y = 0; y < 16; ++y) std::fill_n(src.begin() + 16 * y, 16, n.left(y));
    EXPECT_EQ(intra16x16_cost_h(src.data(), 16, n.rec(), Neighbourhood::kStride), 0);
    dsp_emms_hook();
}

}  // namespace
