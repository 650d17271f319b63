// Intra coding, the intra macroblock encoders and the intra decisions on small scenes whose outcome follows from the
// standard's rules: what a flat or stepped source must give, which modes the neighbours leave, how ties fall.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "h264/analysis/intra_decision.h"
#include "h264/analysis/mode_decision.h"
#include "h264/core/macroblock/mb_encode.h"
#include "h264/core/prediction/intra_coding.h"
#include "h264/core/records/qp_tables.h"
#include "h264/kernels/distortion.h"
#include "h264/kernels/transform.h"
#include "tests/h264/analysis/intra_scene.h"
#include "tests/h264/analysis/scripted_slot.h"

namespace orbu {
namespace {

int flat(int, int, int) { return 128; }

int noise(int x, int y) { return (x * 73 + y * 151 + (x * y) % 7 * 29) & 255; }

TEST(IntraCoding, CodedBlockPatternHoldsTheQuadrantsWithCoefficients) {
    // Only the top-right quadrant differs from what DC and horizontal prediction rebuild from flat neighbours.
    intra_scene scene(1, 1, 26, 5,
                      [](int plane, int x, int y) { return plane == PLANE_Y && x >= 8 && y < 8 ? noise(x, y) : 128; });
    mb_context& mb = scene.setup(0);
    mb.record->cbp = CBP_LUMA | CBP_CHROMA_AC;  // left by an earlier trial
    for (int block = 0; block < LUMA_BLOCKS; ++block) {
        intra_encode_4x4(mb, quadrant_of(block) == 3 ? I4X4_HORIZONTAL : I4X4_DC, block);
    }
    EXPECT_EQ(mb.record->cbp, 0x02);
    EXPECT_EQ(mb.record->mb_type, MB_I4X4);
}

TEST(IntraCoding, SixteenBySixteenWithoutAcHasNoLumaPatternAndChromaFollowsItsCounts) {
    const struct {
        const char* what;
        int chroma;  // 0 flat 128, 1 flat 60, 2 textured
        uint8_t cbp;
    } cases[] = {{"chroma as predicted", 0, 0}, {"chroma DC only", 1, CBP_CHROMA_DC}, {"chroma AC", 2, CBP_CHROMA_AC}};
    for (const auto& c : cases) {
        intra_scene scene(1, 1, 26, 5, [&](int plane, int x, int y) {
            if (plane == PLANE_Y) return 200;
            return c.chroma == 0 ? 128 : c.chroma == 1 ? 60 : noise(x, y);
        });
        mb_context& mb = scene.setup(0);
        intra16x16_encode(mb, I16X16_DC);
        intra_chroma_encode(mb, CHROMA_DC);
        EXPECT_NE(mb.record->dc_counts[PLANE_Y], 0) << c.what;
        EXPECT_EQ(mb.record->cbp, c.cbp) << c.what;
    }
}

// 8.3.1.1: DC unless both neighbours exist; a neighbour outside Intra 4x4 counts as DC, and with constrained intra
// prediction an inter neighbour counts as missing.
TEST(IntraCoding, PredictsTheModeFromTheNeighboursThatExist) {
    for (const bool constrained : {false, true}) {
        intra_scene scene(2, 2, 26, 5, flat);
        scene.enc->params.isConstrainedIntraPrediction = constrained;
        const struct {
            int mode;
            mb_code type;
            uint32_t flags;
        } neighbours[3] = {{4, MB_I4X4, MB_FLAG_INTRA}, {7, MB_I4X4, MB_FLAG_INTRA}, {5, MB_I4X4, MB_FLAG_INTER}};
        for (int address = 0; address < 3; ++address) {
            mb_record& record = *scene.setup(address).record;
            record.mb_type = neighbours[address].type;
            record.flags |= neighbours[address].flags;
            for (mv_entry& block : record.blocks) block.intra_mode = static_cast<uint8_t>(neighbours[address].mode);
        }
        mb_context& mb = scene.setup(3);
        EXPECT_EQ(intra_pred_mode_predicted(mb.blocks[0]), constrained ? I4X4_DC : 5) << constrained;
        mb.blocks[0].entry->intra_mode = 6;
        EXPECT_EQ(intra_pred_mode_predicted(mb.blocks[1]), 6) << "top 7, left 6 in the macroblock";
    }
    intra_scene scene(2, 2, 26, 5, flat);
    for (int address = 0; address < 2; ++address) {
        for (mv_entry& block : scene.setup(address).record->blocks) block.intra_mode = I4X4_VERTICAL;
    }
    // Macroblock 2 lies in the first column: its block 0 has no left neighbour.
    EXPECT_EQ(intra_pred_mode_predicted(scene.setup(2).blocks[0]), I4X4_DC);
}

TEST(IntraCosts, RuleOutTheModesThatTheNeighboursDoNotAdmit) {
    intra_scene scene(2, 2, 26, 5, [](int, int x, int y) { return noise(x, y); });
    for (int address = 0; address < 4; ++address) {
        enc_context& enc = *scene.enc;
        mb_context& mb = scene.setup(address);
        const bool plane = address == 3;  // the only one with the macroblock above-left
        EXPECT_EQ(intra16x16_sad_cost(mb, I16X16_PLANE) == MAX_COST, !plane) << address;
        EXPECT_EQ(intra_chroma_sad_cost(mb, CHROMA_PLANE) == MAX_COST, !plane) << address;
        EXPECT_EQ(rd_intra16x16_cost(enc, I16X16_PLANE) == MAX_COST, !plane) << address;
        EXPECT_EQ(rd_chroma_intra_cost(enc, CHROMA_PLANE) == MAX_COST, !plane) << address;
        EXPECT_EQ(intra16x16_sad_cost(mb, I16X16_VERTICAL) == MAX_COST, address < 2) << address;
        EXPECT_NE(rd_intra16x16_cost(enc, I16X16_DC), MAX_COST) << address;
        mb.record->mb_type = MB_I16X16;
        mb.record->intra16x16_mode = I16X16_DC;
        mb.record->chroma_mode = CHROMA_DC;
        mb_encode(enc);
    }
}

// A flat source at the first macroblock is predicted exactly by DC, the only mode there: every 4x4 block costs its
// one mode bit (and in RD its one-bit coeff_token), and the macroblock the header without residual.
TEST(IntraDecision, FourByFourCostOfAnExactPredictionIsItsModeBitsAndTheShortHeader) {
    constexpr int kQp = 30;
    for (const int speed : {3, 4, 7}) {
        intra_scene scene(1, 1, kQp, speed, flat);
        scene.setup(0);
        int modes[16];
        int cost = 0;
        rd_intra4x4_decide(*scene.enc, modes, cost);
        const int expected = speed >= 4 ? 16 * 2 * lambda_rd_tab[kQp] + 5 * lambda_rd_tab[kQp]
                                        : 16 * lambda_sad_tab[kQp] + 5 * lambda_sad_tab[kQp];
        EXPECT_EQ(cost, expected) << speed;
        for (const int mode : modes) EXPECT_EQ(mode, I4X4_DC);
    }
}

TEST(IntraDecision, EqualCostsKeepTheLowerMode) {
    for (const int speed : {3, 4, 5, 7}) {
        intra_scene scene(2, 2, 26, speed, flat);
        for (int address = 0; address < 3; ++address) scene.setup(address);
        scene.setup(3);
        int mode = -1;
        int cost = 0;
        rd_intra16x16_decide(*scene.enc, mode, cost);
        EXPECT_EQ(mode, I16X16_VERTICAL) << speed;
    }
}

// A source of vertical stripes is best predicted vertically, which only the faster levels do not look for.
TEST(IntraDecision, SpeedLevelsChooseAmongTheirOwnCandidates) {
    const auto stripes = [](int, int x, int) { return x % 4 < 2 ? 40 : 220; };
    const struct {
        int speed;
        bool four_by_four;
        int mode_16x16;
        int chroma;
    } cases[] = {{1, false, I16X16_DC, CHROMA_DC},
                 {2, true, I16X16_DC, CHROMA_DC},
                 {3, true, I16X16_VERTICAL, CHROMA_VERTICAL},
                 {5, true, I16X16_VERTICAL, CHROMA_VERTICAL},
                 {7, true, I16X16_VERTICAL, -1}};  // chroma costs count no bits, so any mode may win at 7
    for (const auto& c : cases) {
        for (const bool black_and_white : {false, true}) {
            intra_scene scene(1, 2, 26, c.speed, stripes);
            scene.enc->params.isBlackAndWhite = black_and_white;
            mb_context& first = scene.setup(0);
            first.record->mb_type = MB_I16X16;
            first.record->intra16x16_mode = I16X16_DC;
            first.record->chroma_mode = CHROMA_DC;
            mb_encode(*scene.enc);
            scene.setup(1);
            intra_decision decision;
            md_decide_intra(*scene.enc, decision);
            EXPECT_EQ(decision.cost_4x4 != MAX_COST, c.four_by_four) << c.speed;
            EXPECT_EQ(decision.mode_16x16, c.mode_16x16) << c.speed;
            int chroma = -1;
            int chroma_cost = 0;
            rd_chroma_decide(*scene.enc, chroma, chroma_cost);
            if (black_and_white || c.chroma >= 0) {
                EXPECT_EQ(chroma, black_and_white ? CHROMA_DC : c.chroma)
                    << c.speed << " black and white " << black_and_white;
            }
        }
    }
}

TEST(IntraDecision, WithoutIntraPredictionEveryMacroblockIsPcmAtTwoThousandLambdas) {
    for (const int speed : {1, 3, 4, 7}) {
        intra_scene scene(1, 1, 30, speed, [](int, int x, int y) { return noise(x, y); });
        scene.enc->params.Feature &= ~FEATURE_INTRA_PREDICTION;
        scene.setup(0);
        intra_decision decision;
        md_decide_intra(*scene.enc, decision);
        EXPECT_EQ(decision.mb_type, MB_PCM);
        EXPECT_EQ(decision.cost, 2048 * (speed >= 4 ? lambda_rd_tab[30] : lambda_sad_tab[30])) << speed;
        md_decide_mb(*scene.enc);
        EXPECT_EQ(scene.enc->mb.record->mb_type, MB_PCM);
    }
}

// From speed 4 an I_PCM candidate at 2048 lambdas wins when strictly below both predictions; with lambda 0 it costs
// nothing, which a flat source predicted exactly only ties.
TEST(IntraDecision, PcmWinsFromSpeed4OnlyWhenStrictlyCheaperAndFourByFourOnlyWhenStrictlyBelowSixteen) {
    const struct {
        const char* what;
        int speed;
        bool noise;
        mb_code wins;
    } cases[] = {
        {"exact prediction: every candidate ties at 0", 4, false, MB_I16X16},
        {"noise at speed 4: I_PCM at 0 is cheaper", 4, true, MB_PCM},
        {"noise at speed 7", 7, true, MB_PCM},
        {"noise at speed 3: no I_PCM candidate", 3, true, MB_I4X4},
    };
    for (const auto& c : cases) {
        intra_scene scene(1, 1, 30, c.speed, [&](int, int x, int y) { return c.noise ? noise(x, y) : 128; });
        mb_context& mb = scene.setup(0);
        mb.lambda_sad = mb.lambda_rd = 0;
        intra_decision decision;
        md_decide_intra(*scene.enc, decision);
        EXPECT_EQ(decision.mb_type, c.wins) << c.what;
        const int expected = c.wins == MB_PCM ? 0 : c.wins == MB_I4X4 ? decision.cost_4x4 : decision.cost_16x16;
        EXPECT_EQ(decision.cost, expected) << c.what;
        if (c.wins == MB_I4X4) {
            EXPECT_LT(decision.cost_4x4, decision.cost_16x16) << c.what;
        }
    }
}

// The nine Intra 4x4 predictions lie side by side in pred_buf, so a stand-in for the SAD and for the coding slot can
// tell which mode it is given, and answer with that mode's scripted SAD score and SSD.
class scripted_four_by_four {
public:
    static constexpr int kOutside = 1 << 20;
    static constexpr int kModes = 9;

    scripted_four_by_four(const mb_context& mb, const int (&scores)[kModes], const int (&ssds)[kModes]) {
        pred_buf_ = mb.pred_buf;
        std::copy(std::begin(scores), std::end(scores), scores_);
        std::copy(std::begin(ssds), std::end(ssds), ssds_);
    }

private:
    static int mode_of(const uint8_t* pred) {
        // Addresses compared as numbers: `pred` may lie in another buffer.
        const intptr_t offset = reinterpret_cast<intptr_t>(pred) - reinterpret_cast<intptr_t>(pred_buf_);
        return offset >= 0 && offset < kModes * 16 && offset % 16 == 0 ? static_cast<int>(offset / 16) : -1;
    }
    static int score(const uint8_t*, int, const uint8_t* pred, int) {
        const int mode = mode_of(pred);
        return mode < 0 ? kOutside : scores_[mode];
    }
    static uint32_t code(const uint8_t*, int, const uint8_t* pred, int, int, bool, int16_t*, uint8_t*, uint8_t* count) {
        *count = 0;
        const int mode = mode_of(pred);
        return static_cast<uint32_t>(mode < 0 ? kOutside : ssds_[mode]);
    }

    static inline const uint8_t* pred_buf_;
    static inline int scores_[kModes];
    static inline int ssds_[kModes];
    scripted_slot<sad_kernel> score_{sad<4, 4>, score};
    scripted_slot<block4x4_encode_ssd_intra_kernel> code_{block4x4_encode_ssd_intra, code};
};

// With lambdas of 0 I_PCM costs nothing, and a flat source predicted exactly costs nothing as I16x16 or I4x4 unless a
// scripted SSD makes one of them dearer: I_PCM must be strictly below both to win.
TEST(IntraDecision, PcmTyingEitherPredictionLeavesThePrediction) {
    const int none[scripted_four_by_four::kModes] = {};
    const int ten[scripted_four_by_four::kModes] = {10, 10, 10, 10, 10, 10, 10, 10, 10};
    for (const bool dearer_4x4 : {true, false}) {
        intra_scene scene(1, 1, 30, 4, flat);
        mb_context& mb = scene.setup(0);
        mb.lambda_sad = mb.lambda_rd = 0;
        const scripted_four_by_four scripted(mb, none, dearer_4x4 ? ten : none);
        const scripted_slot<idct4x4_add_ssd_kernel> sixteen(
            idct4x4_add_ssd,
            dearer_4x4 ? idct4x4_add_ssd
                       : [](const uint8_t*, int, const uint8_t*, int, const int16_t*) { return uint32_t{10}; });
        intra_decision decision;
        md_decide_intra(*scene.enc, decision);
        EXPECT_EQ(decision.mb_type, dearer_4x4 ? MB_I16X16 : MB_I4X4) << dearer_4x4;
        EXPECT_EQ(decision.cost, 0) << dearer_4x4;
        EXPECT_EQ(dearer_4x4 ? decision.cost_4x4 : decision.cost_16x16, LUMA_BLOCKS * 10) << dearer_4x4;
    }
}

// Lambdas of 0 leave each block's cost its scripted score or SSD, the same in all sixteen blocks. From speed 5 every
// mode scored at most 1.5 times the best is coded, at 7 every mode; at 4 only the best; below 4 none.
TEST(IntraDecision, FourByFourCodesTheModesWithinOneAndAHalfTimesTheBestScore) {
    constexpr int kFar = 10000;
    const struct {
        const char* what;
        int speed;
        int horizontal_score;  // vertical scores 100, the other modes but horizontal-up 10000
        int horizontal_up_score;
        int vertical_ssd;  // horizontal 40, horizontal-up 10
        int mode;
        int block_cost;
    } cases[] = {
        {.what = "1.5 times is in",
         .speed = 5,
         .horizontal_score = 150,
         .horizontal_up_score = 151,
         .vertical_ssd = 50,
         .mode = I4X4_HORIZONTAL,
         .block_cost = 40},
        {.what = "just beyond is out",
         .speed = 6,
         .horizontal_score = 151,
         .horizontal_up_score = 150,
         .vertical_ssd = 50,
         .mode = 8,
         .block_cost = 10},
        {.what = "speed 7 codes every mode",
         .speed = 7,
         .horizontal_score = kFar,
         .horizontal_up_score = kFar,
         .vertical_ssd = 50,
         .mode = 8,
         .block_cost = 10},
        {.what = "speed 4 codes the best alone",
         .speed = 4,
         .horizontal_score = 101,
         .horizontal_up_score = 101,
         .vertical_ssd = 50,
         .mode = I4X4_VERTICAL,
         .block_cost = 50},
        {.what = "speed 3 keeps the score",
         .speed = 3,
         .horizontal_score = 101,
         .horizontal_up_score = 101,
         .vertical_ssd = 50,
         .mode = I4X4_VERTICAL,
         .block_cost = 100},
        {.what = "equal costs keep the lower mode",
         .speed = 5,
         .horizontal_score = 150,
         .horizontal_up_score = kFar,
         .vertical_ssd = 40,
         .mode = I4X4_VERTICAL,
         .block_cost = 40},
    };
    for (const auto& c : cases) {
        // Macroblock 3 of four has its left, upper and upper-left neighbours: modes 0, 1, 2 and 8 exist for each block.
        intra_scene scene(2, 2, 26, c.speed, [](int, int x, int y) { return noise(x, y); });
        for (int address = 0; address < 3; ++address) scene.setup(address);
        mb_context& mb = scene.setup(3);
        mb.lambda_sad = mb.lambda_rd = 0;
        int scores[9] = {100, c.horizontal_score, kFar, kFar, kFar, kFar, kFar, kFar, c.horizontal_up_score};
        int ssds[9] = {c.vertical_ssd, 40, kFar, kFar, kFar, kFar, kFar, kFar, 10};
        if (c.speed == 7) std::fill(scores + 1, scores + 9, kFar);
        int modes[LUMA_BLOCKS];
        int cost = 0;
        {
            const scripted_four_by_four scripted(mb, scores, ssds);
            rd_intra4x4_decide(*scene.enc, modes, cost);
        }
        for (const int mode : modes) EXPECT_EQ(mode, c.mode) << c.what;
        EXPECT_EQ(cost, LUMA_BLOCKS * c.block_cost) << c.what;
    }
}

// A macroblock that sends no mb_qp_delta takes the predictor's QP, as a decoder and its deblocking filter will.
TEST(IntraEncoders, KeepTheQpBookkeepingOfTheDecoder) {
    constexpr int kSliceQp = 26;
    constexpr int kOffset = 6;
    for (const mb_code type : {MB_I4X4, MB_I16X16}) {
        intra_scene scene(1, 1, kSliceQp, 5, flat);
        scene.enc->cur_picture->rc_info->mb_entries[0].qp_offset = kOffset;
        mb_context& mb = scene.setup(0);
        ASSERT_EQ(mb.record->qp.luma, kSliceQp + kOffset);
        mb.record->mb_type = type;
        mb.record->intra16x16_mode = I16X16_DC;
        mb.record->chroma_mode = CHROMA_DC;
        for (int block = 0; block < LUMA_BLOCKS; ++block) mb.blocks[block].entry->intra_mode = I4X4_DC;
        mb_encode(*scene.enc);
        EXPECT_EQ(mb.record->cbp, 0);
        const bool sends_delta = type == MB_I16X16;
        const int qp = sends_delta ? kSliceQp + kOffset : kSliceQp;
        EXPECT_EQ(mb.record->qp.luma, qp);
        EXPECT_EQ(mb.record->qp.chroma, chroma_qp_for(qp, 1));
        EXPECT_EQ(mb.record->qp_delta, sends_delta ? kOffset : 0);
        EXPECT_EQ(scene.enc->slice.qp, qp);

        // Coded again as I_PCM, it leaves the predictor where it found it.
        mb_recode_as_pcm(*scene.enc);
        EXPECT_EQ(scene.enc->slice.qp, kSliceQp);
        EXPECT_EQ(mb.record->mb_type, MB_PCM);
        EXPECT_EQ(mb.record->qp.luma, 0);
        EXPECT_EQ(mb.record->qp.chroma, chroma_qp_for(0, 1));
        EXPECT_EQ(mb.record->cbp, CBP_LUMA | CBP_CHROMA_AC);
        EXPECT_TRUE(mb.record->is(MB_FLAG_PCM) && mb.record->is(MB_FLAG_INTRA));
        for (const mv_entry& block : mb.record->blocks) EXPECT_EQ(block.coeff_count, 16);
    }
}

}  // namespace
}  // namespace orbu
