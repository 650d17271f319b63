#include <array>
#include <gtest/gtest.h>
#include <vector>

#include "h264/kernels/deblock_edges.h"
#include "h264/kernels/registry.h"

using namespace orbu;

namespace {

// A macroblock with four samples of neighbours on every side, in a plane of 24 x 24.
constexpr int kStride = 24, kBorder = 4;

struct Plane {
    std::array<uint8_t, kStride * kStride> samples;
    uint8_t* block() { return samples.data() + kBorder * kStride + kBorder; }
    uint8_t& at(int x, int y) { return block()[y * kStride + x]; }
};

/// Every row the same: `left` for the columns before `edge_x`, `right` from it on, p3..p0 and q0..q3 given exactly.
Plane across_vertical_edge(int edge_x, std::array<int, 8> line) {
    Plane plane;
    for (int y = -kBorder; y < 16 + kBorder; ++y) {
        for (int x = -kBorder; x < 16 + kBorder; ++x) {
            const int offset = std::clamp(x - edge_x + 4, 0, 7);
            plane.at(x, y) = static_cast<uint8_t>(line[offset]);
        }
    }
    return plane;
}

std::array<int, 8> line_at(Plane& plane, int edge_x, int y) {
    std::array<int, 8> line;
    for (int i = 0; i < 8; ++i) line[i] = plane.at(edge_x - 4 + i, y);
    return line;
}

constexpr std::array<int, 8> kStep = {60, 60, 60, 60, 70, 70, 70, 70};

std::array<int16_t, 16> tc0_list(int16_t value) {
    std::array<int16_t, 16> list;
    list.fill(value);
    return list;
}

/// One line of samples across an edge, its thresholds and tC0, and what the filter leaves of it.
struct EdgeCase {
    const char* name;
    int alpha, beta;
    int16_t tc0;
    std::array<int, 8> line, expected;
};

class DeblockTest : public testing::Test {
protected:
    void SetUp() override { dsp_dispatch_init(dsp_registry); }
    void TearDown() override { dsp_emms_hook(); }
};

TEST_F(DeblockTest, FiltersLumaEdgesAsTheStandardDoes) {
    const EdgeCase cases[] = {
        {"normal, both sides smooth", 20, 5, 2, kStep, {60, 60, 62, 64, 66, 68, 70, 70}},
        {"normal, tC0 0", 20, 5, 0, kStep, {60, 60, 60, 62, 68, 70, 70, 70}},
        {"normal, an unfiltered segment", 20, 5, TC0_UNFILTERED, kStep, kStep},
        {"normal, alpha 0", 0, 5, 2, kStep, kStep},
        {"strong", 40, 5, TC0_STRONG, kStep, {60, 61, 63, 64, 66, 68, 69, 70}},
        {"strong, step at the limit",
         40,
         5,
         TC0_STRONG,
         {60, 60, 60, 60, 72, 72, 72, 72},
         {60, 60, 60, 63, 69, 72, 72, 72}},
        {"strong, too steep", 10, 5, TC0_STRONG, kStep, kStep},
    };
    for (const auto& c : cases) {
        Plane plane = across_vertical_edge(0, c.line);
        const auto tc0 = tc0_list(c.tc0);
        deblock_luma_v_mb_edge(plane.block(), kStride, c.alpha, c.beta, tc0.data());
        for (int y = 0; y < 16; ++y) ASSERT_EQ(line_at(plane, 0, y), c.expected) << c.name << ", row " << y;
    }
}

TEST_F(DeblockTest, FiltersChromaOnlyNextToTheEdge) {
    const EdgeCase cases[] = {
        {"tC0 0 still filters by 1", 20, 5, 0, kStep, {60, 60, 60, 61, 69, 70, 70, 70}},
        {"strong", 20, 5, TC0_STRONG, kStep, {60, 60, 60, 63, 68, 70, 70, 70}},
        {"a step of 200 above alpha",
         100,
         5,
         2,
         {20, 20, 20, 20, 220, 220, 220, 220},
         {20, 20, 20, 20, 220, 220, 220, 220}},
        {"a step of 200 below alpha",
         255,
         5,
         3,
         {20, 20, 20, 20, 220, 220, 220, 220},
         {20, 20, 20, 24, 216, 220, 220, 220}},
        {"beta 0", 20, 0, 2, kStep, kStep},
    };
    for (const auto& c : cases) {
        Plane plane = across_vertical_edge(0, c.line);
        const auto tc0 = tc0_list(c.tc0);
        deblock_chroma_v_mb_edge(plane.block(), kStride, c.alpha, c.beta, tc0.data());
        for (int y = 0; y < 8; ++y) ASSERT_EQ(line_at(plane, 0, y), c.expected) << c.name << ", row " << y;
        EXPECT_EQ(line_at(plane, 0, 8), c.line) << c.name << ": a chroma edge has 8 lines";
    }
}

TEST_F(DeblockTest, InnerEdgesTakeTheirOwnEntries) {
    // Luma: the edges at 4, 8 and 12, each with its four tC0 entries; only the edge at 8 may filter here.
    Plane plane = across_vertical_edge(8, kStep);
    std::array<int16_t, 16> tc0 = tc0_list(TC0_UNFILTERED);
    tc0[8] = 2;  // the first segment of the edge at 8: rows 0..3
    deblock_luma_v_inner(plane.block(), kStride, 20, 5, tc0.data());
    EXPECT_EQ(line_at(plane, 8, 0), (std::array<int, 8>{60, 60, 62, 64, 66, 68, 70, 70}));
    EXPECT_EQ(line_at(plane, 8, 4), kStep);

    // Chroma: the horizontal edge 4 rows down, with the entries 8..11, two columns each.
    Plane rows;
    for (int y = -kBorder; y < 16 + kBorder; ++y)
        for (int x = -kBorder; x < 16 + kBorder; ++x) rows.at(x, y) = y < 4 ? 60 : 70;
    std::array<int16_t, 16> chroma_tc0 = tc0_list(TC0_UNFILTERED);
    chroma_tc0[9] = 0;
    deblock_chroma_h_inner(rows.block(), kStride, 20, 5, chroma_tc0.data());
    dsp_emms_hook();
    for (int x = 0; x < 8; ++x) {
        const bool filtered = x == 2 || x == 3;
        EXPECT_EQ(rows.at(x, 3), filtered ? 61 : 60) << "column " << x;
        EXPECT_EQ(rows.at(x, 4), filtered ? 69 : 70) << "column " << x;
        EXPECT_EQ(rows.at(x, 2), 60);
    }
}

}  // namespace
