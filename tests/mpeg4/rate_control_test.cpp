// Picture types, run-time changes and the quantiser choice, in closed loops over synthetic picture sizes.
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "mpeg4/rate_control.h"
#include "mpeg4/rate_model.h"
#include "tests/mpeg4/rc_driver.h"

namespace {

std::string types(asp_encoder* enc, int count, int32_t flags_at_start = 0) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += "IPBSp"[asp_pick_vop_type(enc, i == 0 ? flags_at_start : 0)];
        ++enc->frame_number;
    }
    return out;
}

TEST(PictureTypes, FollowTheGopStructure) {
    struct scenario {
        uint32_t enc_flags;
        uint32_t gop_max;
        int32_t b_run, gop_end_p, first_flags;
        const char* expected;
    };
    constexpr uint32_t P = ASP_ENC_P_VOP, B = ASP_ENC_B_VOP;
    const scenario kScenarios[] = {
        {P | B, 12, 2, 0, 0, "IBBPBBPBBPBBIBBP"},
        {P | B, 12, 2, 1, 0, "IBBPBBPBBPBPIBBP"},  // the picture before each I is a P
        {0, 12, 2, 0, 0, "IIII"},
        {P, 1, 0, 0, 0, "IIII"},                      // a GOP of one picture is all intra
        {P | B, 2, 1, 1, 0, "IPIPIP"},                // no room for a B before the closing P
        {P | B, 12, 1, 0, ASP_PICK_FORCE_P, "IBPB"},  // the first picture has no reference
        {P, 12, 0, 0, ASP_PICK_UNREFERENCED, "IPPP"},
        {P, 5, 0, 0, 0, "IPPPPIPPPP"},
    };
    for (const scenario& s : kScenarios) {
        auto enc = rc_encoder(ASP_RC_VBR, 800000, s.enc_flags);
        enc->gop_max = s.gop_max;
        enc->b_run = s.b_run;
        enc->gop_end_p = s.gop_end_p;
        EXPECT_EQ(types(enc.get(), static_cast<int>(std::string(s.expected).size()), s.first_flags), s.expected)
            << s.expected;
    }
}

TEST(PictureTypes, MarksPicturesThatNothingRefersTo) {
    auto enc = rc_encoder(ASP_RC_VBR, 800000);
    asp_pick_vop_type(enc.get(), 0);
    ++enc->frame_number;
    EXPECT_EQ(asp_pick_vop_type(enc.get(), ASP_PICK_UNREFERENCED), ASP_VOP_P_UNREFERENCED);
    EXPECT_EQ(enc->is_reference, 0);
    ++enc->frame_number;
    EXPECT_EQ(asp_pick_vop_type(enc.get(), ASP_PICK_FORCE_I), ASP_VOP_I);
    EXPECT_EQ(enc->is_reference, 1);
}

TEST(RunTimeChanges, StageOnlyWhatIsInRange) {
    auto enc = rc_encoder(ASP_RC_ABR, 800000);
    asp_rc_record record{};
    ASSERT_EQ(asp_change_params(enc.get(), ASP_CHANGE_GET, &record), 0);
    EXPECT_EQ(record.words[ASP_RCW_SIZE], 160);
    EXPECT_EQ(record.words[ASP_RCW_BIT_RATE], 800000);

    struct change {
        int word;
        int32_t value;
        int pending;
        int32_t staged;
    };
    const change kChanges[] = {
        {ASP_RCW_BIT_RATE, 1000100, ASP_PENDING_BIT_RATE, 1000000},
        {ASP_RCW_BIT_RATE, 9999, ASP_PENDING_BIT_RATE, 800000},
        {ASP_RCW_MODE, 4, ASP_PENDING_MODE, ASP_RC_ABR},
        {ASP_RCW_GOP_MIN, 500, ASP_PENDING_GOP_MIN, 300},  // not above gop_max
        {ASP_RCW_Q_MAX, 40, ASP_PENDING_Q_MAX, 31},
        {ASP_RCW_PEAK_RATE, -1, ASP_PENDING_PEAK_RATE, -1},
        {ASP_RCW_PEAK_RATE, 500000, ASP_PENDING_PEAK_RATE, 1066666},  // a peak below the rate is raised
    };
    for (const change& c : kChanges) {
        asp_change_params(enc.get(), ASP_CHANGE_GET, &record);
        record.words[c.word] = c.value;
        ASSERT_EQ(asp_change_params(enc.get(), ASP_CHANGE_SET, &record), 0);
        EXPECT_EQ(enc->pending[c.pending], c.staged) << "word " << c.word << " = " << c.value;
        EXPECT_EQ(enc->pending_flag, 1);
        enc->pending_flag = 0;
    }
    EXPECT_EQ(asp_change_params(enc.get(), 7, &record), 0);
    EXPECT_EQ(enc->pending_flag, 0);
}

TEST(RunTimeChanges, APeakBesideTheRateIsStagedFeasible) {
    auto enc = rc_encoder(ASP_RC_ABR, 1000000);
    asp_rc_record record{};
    asp_change_params(enc.get(), ASP_CHANGE_GET, &record);
    record.words[ASP_RCW_PEAK_RATE] = 700000;
    asp_change_params(enc.get(), ASP_CHANGE_SET, &record);
    EXPECT_EQ(enc->pending[ASP_PENDING_PEAK_RATE], 1333333);
}

TEST(RunTimeChanges, TwoPassModesRefuseAndAModeChangeRestarts) {
    asp_rc_record record{};
    for (int32_t mode : {ASP_RC_FIRST_PASS, ASP_RC_SECOND_PASS}) {
        auto enc = rc_encoder(mode, 800000);
        asp_change_params(enc.get(), ASP_CHANGE_GET, &record);
        EXPECT_EQ(asp_change_params(enc.get(), ASP_CHANGE_SET, &record), -1);
        EXPECT_EQ(enc->pending_flag, 0);
    }

    auto enc = rc_encoder(ASP_RC_VBR, 800000);
    rc_run(enc.get(), 20, [](int32_t q, int32_t, int) { return 40000 / q; });
    asp_change_params(enc.get(), ASP_CHANGE_GET, &record);
    record.words[ASP_RCW_MODE] = ASP_RC_CBR;
    asp_change_params(enc.get(), ASP_CHANGE_SET, &record);
    enc->bit_balance = 12345;
    asp_rc_apply_pending(enc.get());
    EXPECT_EQ(enc->rc_mode, ASP_RC_CBR);
    EXPECT_EQ(enc->bit_balance, 0);
    EXPECT_EQ(enc->pictures_coded, 0u);
    EXPECT_EQ(enc->pending_flag, 0);

    // The analysis pass takes only a new picture count.
    auto analysis = rc_encoder(ASP_RC_ANALYSIS, 800000);
    analysis->total_frames = 20000;
    asp_change_params(analysis.get(), ASP_CHANGE_GET, &record);
    record.words[ASP_RCW_SAMPLE_NEXT] = 4000;
    record.words[ASP_RCW_BIT_RATE] = 2000000;
    asp_change_params(analysis.get(), ASP_CHANGE_SET, &record);
    asp_rc_apply_pending(analysis.get());
    EXPECT_EQ(analysis->pictures_coded, 4000u);
    EXPECT_EQ(analysis->bit_rate, 800000);
}

TEST(Sampling, AnalysesRunsOf256OutOfEvery1536) {
    auto enc = rc_encoder(ASP_RC_ANALYSIS, 800000);
    enc->total_frames = 20000;
    asp_rc_reset(enc.get(), true);
    EXPECT_EQ(enc->sample_tail, 9248);
    std::string skipped;
    int first_skip = 0, last_skip = 0, skips = 0;
    rc_run(
        enc.get(), 3200, [](int32_t q, int32_t, int) { return 30000 / q; },
        [&](const picture_outcome& p) {
            ++skips;
            if (p.bytes != 0) return;
            if (first_skip == 0) first_skip = static_cast<int>(enc->pictures_coded);
            last_skip = static_cast<int>(enc->pictures_coded);
        });
    EXPECT_EQ(first_skip, 257);
    EXPECT_EQ(last_skip, 3072);
    EXPECT_EQ(enc->stat_skipped, 2 * 1280);
    EXPECT_EQ(enc->stat_analysed, 20000 - 7 * 1280);
}

TEST(QuantiserRules, EdgeValues) {
    auto enc = rc_encoder(ASP_RC_VBR, 800000);
    enc->q_flags = 0;
    EXPECT_EQ(asp_b_quant(enc.get(), 4), 6);
    EXPECT_EQ(asp_b_quant(enc.get(), 31), 31);
    enc->q_flags = ASP_Q_HIGH_B_QUANT;
    EXPECT_EQ(asp_b_quant(enc.get(), 4), 8);
    EXPECT_EQ(asp_b_quant(enc.get(), 2), 4);
    EXPECT_EQ(asp_rc_solve(0, 0, 0, 7), 7);
    EXPECT_EQ(asp_rc_solve(1000, -4000, 0, 9), 4);
    EXPECT_EQ(asp_sign_bits(16), 26);
    EXPECT_EQ(asp_sign_bits(0), 31);
    EXPECT_EQ(asp_sign_bits(-1), 31);
    EXPECT_EQ(asp_quant_valid(0), 0);
    EXPECT_EQ(asp_quant_valid(31), 1);
    EXPECT_EQ(asp_quant_valid(32), 0);
    EXPECT_EQ(asp_offset_eighths(2, 8), 10);
    EXPECT_EQ(asp_offset_sevenths(-2, 7), 5);
    EXPECT_EQ(asp_offset_sevenths(-2, 2), 2);  // never below 2 from above 1
}

TEST(QuantiserRules, AFullBufferRaisesTheConstantRateQuantiser) {
    auto enc = rc_encoder(ASP_RC_CBR, 800000);
    enc->frame_number = 10;
    enc->p_since_i = 3;
    enc->vop_type = ASP_VOP_P;
    enc->q_ref = 6;
    enc->complexity = 1000;
    enc->model_a = 4000;  // a quantiser of 2 would do for the target
    // Beyond seven eighths full: at least 6, then a margin of S / (S - f) - 1 = 9 limited to 5, and within q_ref
    // plus a third.
    enc->vbv_fullness = enc->vbv_size / 10 * 9;
    EXPECT_EQ(asp_rc_quant_cbr(enc.get()), 8);
    enc->vbv_fullness = enc->vbv_size / 5;
    EXPECT_LT(asp_rc_quant_cbr(enc.get()), 6);
}

TEST(QuantiserRules, FCodesFitThreeBits) {
    struct row {
        uint32_t range, flags;
        int32_t fcode;
    };
    for (const row r : {row{16, 0, 1}, row{16, ASP_ENC_QUARTER_PIXEL, 2}, row{1024, 0, 7},
                        row{512, ASP_ENC_QUARTER_PIXEL, 7}, row{1024, ASP_ENC_QUARTER_PIXEL, 7}}) {
        auto enc = rc_encoder(ASP_RC_VBR, 800000, ASP_ENC_P_VOP | r.flags);
        enc->mv_range = r.range;
        asp_pick_vop_type(enc.get(), 0);
        asp_rc_update(enc.get());
        EXPECT_EQ(enc->fcode_forward, r.fcode) << r.range << " " << r.flags;
        EXPECT_EQ(enc->fcode_backward, r.fcode);
    }
    // Quarter-pixel ranges stop at 512 however many vectors reach the edge.
    auto enc = rc_encoder(ASP_RC_VBR, 800000, ASP_ENC_P_VOP | ASP_ENC_QUARTER_PIXEL);
    enc->mv_range_max = 1024;
    for (int i = 0; i < 12; ++i) {
        asp_pick_vop_type(enc.get(), 0);
        asp_rc_update(enc.get());
        enc->mv_hits = 400;
        enc->picture_bytes = 1000;
        asp_rc_picture_end(enc.get());
        ++enc->frame_number;
    }
    EXPECT_EQ(enc->mv_range, 512u);
}

TEST(QuantiserRules, RoundingAlternatesOverPredictedPictures) {
    auto enc = rc_encoder(ASP_RC_VBR, 800000, ASP_ENC_P_VOP | ASP_ENC_B_VOP);
    enc->b_run = 1;
    std::string rounding;
    rc_run(
        enc.get(), 7, [](int32_t, int32_t, int) { return 1000; },
        [&](const picture_outcome& p) { rounding += "IPBS"[p.vop_type] + std::to_string(enc->rounding_type); });
    EXPECT_EQ(rounding, "I0B0P1B1P0B0P1");
}

TEST(PictureMeasures, SceneCutsBlockinessAndEstimates) {
    auto enc = rc_encoder(ASP_RC_ABR, 800000);
    enc->q_flags = ASP_Q_SCENE_CUT;
    enc->vop_type = ASP_VOP_P;
    enc->frame_number = 40;
    enc->scene_cut_thr = 50;
    enc->mb_intra = 60;
    enc->mb_class2 = 40;
    EXPECT_EQ(asp_scene_cut(enc.get()), 1);
    EXPECT_EQ(enc->scene_cut_thr, 90);
    enc->mb_intra = 40;
    enc->mb_class2 = 60;
    EXPECT_EQ(asp_scene_cut(enc.get()), 0);
    EXPECT_EQ(enc->scene_cut_thr, 89);
    enc->frame_number = 3;  // too close to the last I-VOP
    enc->mb_intra = 100;
    EXPECT_EQ(asp_scene_cut(enc.get()), 0);

    // 32x16 of flat 8x8 blocks, each two levels above the one to its left.
    enc->width = 32;
    enc->height = 16;
    enc->mb_count = 2;
    enc->mv_range_max = 16;
    enc->quant = 2;
    const int stride = 32 + 32;
    std::vector<uint8_t> plane(static_cast<size_t>(stride * (16 + 32)), 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 48; ++x) plane[(y + 16) * stride + x + 16] = static_cast<uint8_t>(100 + 2 * (x / 8));
    EXPECT_EQ(asp_blockiness(enc.get(), plane.data(), stride), 3u * 16 * 2 / 2);
    enc->quant = 1;  // steps of 2 are no longer below twice the quantiser
    EXPECT_EQ(asp_blockiness(enc.get(), plane.data(), stride), 0u);
    enc->vop_type = ASP_VOP_I;
    EXPECT_EQ(asp_blockiness(enc.get(), plane.data(), stride), UINT32_MAX);

    enc->vop_type = ASP_VOP_P;
    enc->quant = 4;
    enc->mb_count = 396;
    enc->intra_bytes = 1000;
    enc->mb_intra = 99;
    asp_rc_intra_estimate(enc.get());
    EXPECT_EQ(enc->intra_estimate, 2000);
    EXPECT_EQ(enc->intra_bytes, 0);
}

TEST(RateModel, FitsBytesAgainstTheQuantiser) {
    auto enc = rc_encoder(ASP_RC_ABR, 800000);
    for (asp_history_entry& e : enc->history) e.excluded = 1;
    enc->history[0] = {8, 600, 0};
    enc->complexity = 1024;
    enc->frame_number = 5;
    enc->vop_type = ASP_VOP_P;
    enc->q_ref = 4;
    enc->picture_bytes = 1000;
    enc->complexity_sum = 1024 << 8;
    asp_rc_model_update(enc.get());
    // (4, 1000) and (8, 600): bytes * q averages 4400, and the slope against 1/q comes out negative, so none.
    EXPECT_EQ(enc->model_a, 4400);
    EXPECT_EQ(enc->model_b, 0);
}

TEST(ClosedLoop, AverageRateEndsNearItsTarget) {
    struct scenario {
        int32_t rate, meeting_q;  // bytes = k / q meets the target at this quantiser
    };
    for (const scenario s :
         {scenario{300000, 8}, scenario{800000, 8}, scenario{3000000, 8}, scenario{800000, 3}, scenario{800000, 12}}) {
        const int32_t rate = s.rate;
        auto enc = rc_encoder(ASP_RC_ABR, rate);
        enc->total_frames = 1500;
        asp_rc_reset(enc.get(), true);
        const int32_t k = s.meeting_q * (rate / 8 / 25);
        const int64_t total =
            rc_run(enc.get(), 1500, [k](int32_t q, int32_t type, int) { return (type == ASP_VOP_I ? 3 * k : k) / q; });
        const double target = 1500.0 * rate / 8 / 25;
        EXPECT_NEAR(total / target, 1.0, 0.05) << rate << " at " << s.meeting_q;
    }
}

TEST(ClosedLoop, ConstantRateStaysWithinItsBuffer) {
    auto enc = rc_encoder(ASP_RC_CBR, 800000);
    int32_t fullest = 0;
    rc_run(
        enc.get(), 1000, [](int32_t q, int32_t, int i) { return (i % 50 < 10 ? 120000 : 30000) / q; },
        [&](const picture_outcome&) { fullest = std::max(fullest, enc->vbv_fullness); });
    EXPECT_LE(fullest, enc->vbv_size);
    EXPECT_GT(fullest, 0);
}

TEST(ClosedLoop, APeakRateRaisesQuantisers) {
    const auto sizes = [](int32_t q, int32_t, int i) { return (i % 20 < 4 ? 200000 : 20000) / q; };
    int64_t plain_q = 0, peaked_q = 0;
    auto plain = rc_encoder(ASP_RC_ABR, 800000);
    rc_run(plain.get(), 400, sizes, [&](const picture_outcome& p) { plain_q += p.quant; });
    auto peaked = rc_encoder(ASP_RC_ABR, 800000);
    peaked->peak_rate = 1100000;
    asp_rc_reset(peaked.get(), true);
    rc_run(peaked.get(), 400, sizes, [&](const picture_outcome& p) { peaked_q += p.quant; });
    EXPECT_GT(peaked_q, plain_q);
}

TEST(ClosedLoop, ASlowTimeBaseStillHasAPeakBudget) {
    // 65535 ticks a second and one per picture: eight pictures at 10000 bits per second make no whole byte.
    auto enc = rc_encoder(ASP_RC_ABR, 10000);
    enc->time_res = 65535;
    enc->peak_rate = 10000;
    asp_rc_reset(enc.get(), true);
    EXPECT_EQ(enc->window_budget, 1);
    rc_run(enc.get(), 30, [](int32_t q, int32_t, int) { return 5000 / q; });
    EXPECT_GE(enc->quant, 1);
    EXPECT_LE(enc->quant, 31);
}

}  // namespace
