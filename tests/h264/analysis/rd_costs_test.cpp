// Code lengths and the inter cost decisions. The residual trial is a scripted stand-in for the block kernel, so that
// each quadrant's distortions and bits are known exactly and the keep-or-drop rules can be held at their boundaries.
#include "h264/analysis/rd_costs.h"

#include <gtest/gtest.h>

#include <vector>

#include "h264/kernels/transform.h"
#include "tests/h264/analysis/intra_scene.h"

namespace orbu {
namespace {

TEST(CodeLengths, AreThoseOfExpGolombAndTruncatedCodes) {
    const struct {
        int bits;
        int expected;
    } cases[] = {{bits_ue(0), 1},      {bits_ue(1), 3},    {bits_ue(2), 3},    {bits_ue(3), 5},    {bits_ue(-4), 1},
                 {bits_ue(65534), 31}, {bits_se(0), 1},    {bits_se(1), 3},    {bits_se(-1), 3},   {bits_se(2), 5},
                 {bits_te(1, 0), 0},   {bits_te(2, 1), 1}, {bits_te(2, 0), 1}, {bits_te(3, 2), 3}, {bits_te(5, 0), 1}};
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].bits, cases[i].expected) << i;
}

TEST(CodeLengths, PredictNcFromTheNeighboursThatExist) {
    mv_entry left{};
    mv_entry top{};
    left.coeff_count = 3;
    top.coeff_count = 6;
    mb_block_desc block{};
    EXPECT_EQ(cavlc_nc_predict(block), 0);
    block.left = &left;
    EXPECT_EQ(cavlc_nc_predict(block), 3);
    block.top = &top;
    EXPECT_EQ(cavlc_nc_predict(block), 5);  // (3 + 6 + 1) / 2
    block.left = nullptr;
    EXPECT_EQ(cavlc_nc_predict(block), 6);
}

// What the stand-in reports for each 4x4 block.
struct block_outcome {
    uint8_t count;  // 0, or 1 for a single +1 at DC
    uint32_t coded_ssd;
    uint32_t predicted_ssd;
};

block_outcome g_outcomes[LUMA_BLOCKS];
const int16_t* g_first_levels = nullptr;

uint32_t scripted_trial(const uint8_t*, int, const uint8_t*, int, int, bool, int16_t* levels, uint8_t* runs,
                        uint8_t* count, uint32_t* coded_ssd, uint32_t* pred_ssd) {
    const block_outcome& o = g_outcomes[(levels - g_first_levels) / 16];
    *count = o.count;
    levels[0] = 0;
    runs[0] = 15;
    *coded_ssd = o.coded_ssd;
    *pred_ssd = o.predicted_ssd;
    return o.predicted_ssd;
}

// A macroblock without neighbours, so that every nC is known: one +1 at DC costs coeff_token 01, its sign and
// total_zeros 1, 4 bits; an empty block the 1 bit of coeff_token, as long as nC stays below 2.
constexpr int kOneLevelBits = 4;
constexpr int kEmptyBits = 1;
constexpr int kQuadrantBits = kOneLevelBits + 3 * kEmptyBits;  // a level in its first block only
constexpr int kLambda = 10;

struct cost_scene {
    intra_scene scene{1, 1, 26, 5, [](int, int, int) { return 128; }};
    std::vector<uint8_t> pred = std::vector<uint8_t>(256);

    cost_scene() {
        scene.setup(0);
        scene.enc->mb.lambda_rd = kLambda;
        g_first_levels = scene.enc->mb.residual->levels[0];
        block4x4_encode_ssd_inter = scripted_trial;
        for (block_outcome& o : g_outcomes) o = {0, 50, 50};
    }
    // A level in the quadrant's first block, whose residual saves `gain` over the prediction.
    void code_quadrant(int quadrant, int gain) { g_outcomes[first_block_of(quadrant)] = {1, 50, uint32_t(50 + gain)}; }
};

TEST(InterCosts, A16x16PredictionWithoutCoefficientsCostsItsSsdAndTheShortHeader) {
    cost_scene s;
    inter_mask mask = 0xF;
    EXPECT_EQ(rd_inter_cost_16x16(*s.scene.enc, s.pred.data(), 16, mask), 16 * 50 + 5 * kLambda);
    EXPECT_EQ(mask, 0);
}

TEST(InterCosts, KeepAResidualThatPaysForItsBitsTiesIncluded) {
    for (const int gain : {kQuadrantBits * kLambda, kQuadrantBits * kLambda - 1}) {
        cost_scene s;
        s.code_quadrant(0, gain);
        inter_mask mask = 0x8;  // partition costs add to what the caller holds
        const int cost = rd_inter_cost_8x8(*s.scene.enc, s.pred.data(), 16, 0, mask);
        const bool kept = gain >= kQuadrantBits * kLambda;
        EXPECT_EQ(mask, kept ? 0x9 : 0x8) << gain;
        EXPECT_EQ(cost, kept ? 4 * 50 + kQuadrantBits * kLambda : 4 * 50 + gain) << gain;
    }
}

// Kept residuals raise the header from 5 to 9 bits, and must pay for that together.
TEST(InterCosts, DropEveryResidualThatDoesNotAlsoPayForTheLongerHeader) {
    for (const int extra : {3, 4}) {
        cost_scene s;
        s.code_quadrant(1, (kQuadrantBits + extra) * kLambda);
        inter_mask mask = 0xF;
        const int cost = rd_inter_cost_16x16(*s.scene.enc, s.pred.data(), 16, mask);
        const int without = 16 * 50 + (kQuadrantBits + extra) * kLambda + 5 * kLambda;
        const int with = 16 * 50 + (9 + kQuadrantBits) * kLambda;
        EXPECT_EQ(mask, extra == 4 ? 0x2 : 0) << extra;
        EXPECT_EQ(cost, extra == 4 ? with : without) << extra;
    }
}

TEST(InterCosts, PairedPartitionsJudgeTheirTwoQuadrantsApart) {
    cost_scene s;
    s.code_quadrant(1, 100 * kLambda);
    s.code_quadrant(3, 100 * kLambda);
    inter_mask mask = 0;
    rd_inter_cost_16x8(*s.scene.enc, s.pred.data(), 16, 0, mask);
    EXPECT_EQ(mask, 0x2);
    mask = 0;
    rd_inter_cost_8x16(*s.scene.enc, s.pred.data(), 16, 4, mask);
    EXPECT_EQ(mask, 0xA);
}

// Chroma counts distortion only: an exact prediction costs nothing, though its empty blocks would take bits.
TEST(InterCosts, ChromaCostsTheSsdAlone) {
    intra_scene scene(1, 1, 26, 5,
                      [](int plane, int x, int y) { return plane == PLANE_Y ? 0 : (x * 37 + y * 11) & 255; });
    mb_context& mb = scene.setup(0);
    const int stride = mb.src_stride / 2;
    std::vector<uint8_t> u(64);
    std::vector<uint8_t> v(64);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            u[8 * y + x] = mb.src[PLANE_CB][y * stride + x];
            v[8 * y + x] = mb.src[PLANE_CR][y * stride + x];
        }
    }
    EXPECT_EQ(rd_chroma_inter_cost(*scene.enc, u.data(), v.data(), 8), 0);
    u[0] ^= 0x40;
    EXPECT_GT(rd_chroma_inter_cost(*scene.enc, u.data(), v.data(), 8), 0);
}

}  // namespace
}  // namespace orbu
