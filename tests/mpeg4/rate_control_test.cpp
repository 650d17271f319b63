// Picture types, restarts, run-time changes, the quantiser choosers, the rate model and the picture end, each held
// against values worked out by hand for a scripted state or sequence, and closed loops over synthetic picture sizes.
#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "mpeg4/rate_control.h"
#include "mpeg4/rate_model.h"
#include "tests/mpeg4/rc_driver.h"

namespace {

std::string types(asp_encoder* enc, int count, int flags_picture, int32_t flags) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += "IPBSp"[asp_pick_vop_type(enc, i == flags_picture ? flags : 0)];
        ++enc->frame_number;
    }
    return out;
}

TEST(PictureTypes, FollowTheGopStructure) {
    struct scenario {
        uint32_t enc_flags, gop_max, p_q1_count;
        int32_t b_run, gop_end_p;
        int flags_picture;
        int32_t flags;
        const char* expected;
    };
    constexpr uint32_t P = ASP_ENC_P_VOP, B = ASP_ENC_B_VOP;
    // clang-format off
    const scenario kScenarios[] = {
        {.enc_flags = P | B, .gop_max = 12, .b_run = 2, .expected = "IBBPBBPBBPBBIBBP"},
        // The picture before each I is a P.
        {.enc_flags = P | B, .gop_max = 12, .b_run = 2, .gop_end_p = 1, .expected = "IBBPBBPBBPBPIBBP"},
        {.enc_flags = 0, .gop_max = 12, .b_run = 2, .expected = "IIII"},
        // Without P-VOPs a run of B-VOPs ends on an I.
        {.enc_flags = B, .gop_max = 12, .b_run = 2, .expected = "IBBIBBI"},
        {.enc_flags = P, .gop_max = 1, .expected = "IIII"},  // a GOP of one picture is all intra
        {.enc_flags = P | B, .gop_max = 2, .b_run = 1, .gop_end_p = 1, .expected = "IPIPIP"},
        {.enc_flags = P, .gop_max = 5, .expected = "IPPPPIPPPP"},
        {.enc_flags = P, .gop_max = 5, .gop_end_p = 1, .expected = "IPPPPIPPPP"},  // the closing P is the fifth
        // Ten P-VOPs at quantiser 1 shorten the GOP to ten pictures.
        {.enc_flags = P, .gop_max = 300, .p_q1_count = 10, .expected = "IPPPPPPPPPIP"},
        {.enc_flags = P, .gop_max = 300, .p_q1_count = 9, .expected = "IPPPPPPPPPPP"},
        // The first picture has no reference.
        {.enc_flags = P | B, .gop_max = 12, .b_run = 1, .flags = ASP_PICK_FORCE_P, .expected = "IBPB"},
        {.enc_flags = P, .gop_max = 12, .flags = ASP_PICK_UNREFERENCED, .expected = "IPPP"},
        {.enc_flags = P, .gop_max = 300, .flags_picture = 3, .flags = ASP_PICK_FORCE_I, .expected = "IPPIPP"},
        {.enc_flags = P | B, .gop_max = 12, .b_run = 2, .flags_picture = 2, .flags = ASP_PICK_FORCE_P,
         .expected = "IBPBBP"},
        // A restart closes the GOP with a P where the GOP ends on one, and brings the B-VOP run back to its
        // configured length.
        {.enc_flags = P | B, .gop_max = 12, .b_run = 2, .gop_end_p = 1, .flags_picture = 3,
         .flags = ASP_PICK_RESTART_GOP, .expected = "IBBPIBPB"},
        {.enc_flags = P | B, .gop_max = 12, .b_run = 2, .flags_picture = 3, .flags = ASP_PICK_RESTART_GOP,
         .expected = "IBBIBPB"},
    };
    // clang-format on
    for (const scenario& s : kScenarios) {
        auto enc = rc_encoder(ASP_RC_VBR, 800000, s.enc_flags);
        enc->gop_max = s.gop_max;
        enc->p_q1_count = s.p_q1_count;
        enc->b_run = s.b_run;
        enc->gop_end_p = s.gop_end_p;
        const std::string expected = s.expected;
        EXPECT_EQ(types(enc.get(), static_cast<int>(expected.size()), s.flags_picture, s.flags), expected) << expected;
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

TEST(RateControlRestart, WorksOutTheTargetsAndTheSampledTail) {
    struct scenario {
        int32_t bit_rate = 800000, peak_rate = -1;
        uint32_t time_res = 25, time_inc = 1;
        int32_t total_frames;
        int32_t frame_target, window_budget, sample_done, sample_tail;
    };
    // clang-format off
    const scenario kScenarios[] = {
        // (800000 / 25 rounded) / 8; no peak, no budget.
        {.frame_target = 4000},
        {.peak_rate = 0, .frame_target = 4000},
        // Eight pictures at 1000000 bits per second.
        {.peak_rate = 1000000, .frame_target = 4000, .window_budget = 40000},
        // 15000000 * 1000 overflows: one halving of both factors, then a shift by 1. The window's 8000 ticks take
        // three halvings, so the quotient is shifted left by 3.
        {.bit_rate = 15000000, .peak_rate = 15000000, .time_res = 30000, .time_inc = 1000,
         .frame_target = 62500, .window_budget = 500000},
        // Four and six halvings: 937500 * 4095 / 65535 = 58580 << 5, and 234375 * 8191 / 65535 = 29294 << 9.
        {.bit_rate = 15000000, .peak_rate = 15000000, .time_res = 65535, .time_inc = 65535,
         .frame_target = 1874560, .window_budget = 14998528},
        // Sequences of up to 8192 + 1535 pictures are analysed whole; longer ones keep their last
        // 8192 + (length - 8192) mod 1536.
        {.total_frames = 20000, .frame_target = 4000, .sample_tail = 9248},
        {.total_frames = 9728, .frame_target = 4000, .sample_tail = 8192},
        {.total_frames = 9727, .frame_target = 4000, .sample_done = 1, .sample_tail = 9727},
        {.total_frames = 5000, .frame_target = 4000, .sample_done = 1, .sample_tail = 5000},
    };
    // clang-format on
    for (const scenario& s : kScenarios) {
        auto enc = rc_encoder(ASP_RC_ANALYSIS, s.bit_rate);
        enc->peak_rate = s.peak_rate;
        enc->time_res = s.time_res;
        enc->time_inc = s.time_inc;
        enc->total_frames = s.total_frames;
        enc->q_ref = 7;
        enc->window_excess = 999;
        asp_rc_reset(enc.get(), true);
        EXPECT_EQ(enc->frame_target, s.frame_target) << s.bit_rate << " at " << s.time_res << "/" << s.time_inc;
        EXPECT_EQ(enc->window_budget, s.window_budget) << s.peak_rate;
        EXPECT_EQ(enc->sample_done, s.sample_done) << s.total_frames;
        EXPECT_EQ(enc->sample_tail, s.sample_tail) << s.total_frames;
        EXPECT_EQ(enc->window_excess, 0);
        EXPECT_EQ(enc->q_last, 7);
        EXPECT_EQ(enc->q_smooth, 7 * 65536);
        EXPECT_EQ(enc->vbv_fullness, enc->vbv_initial);
    }
}

TEST(RunTimeChanges, StageOnlyWhatIsInRange) {
    auto enc = rc_encoder(ASP_RC_ABR, 800000);
    enc->q_ref = 6;
    enc->q_min = 2;
    enc->q_max = 20;
    asp_rc_record record{};
    ASSERT_EQ(asp_change_params(enc.get(), ASP_CHANGE_GET, &record), 0);
    EXPECT_EQ(record.words[ASP_RCW_SIZE], 160);
    EXPECT_EQ(record.words[ASP_RCW_BIT_RATE], 800000);

    // Each change starts from the record that the get returned, so every other word keeps its current value.
    struct change {
        int word;
        int32_t value;
        int32_t mode;  // word 1 as well, when not 0
        int pending;
        int32_t staged;
    };
    // clang-format off
    const change kChanges[] = {
        {.word = ASP_RCW_BIT_RATE, .value = 1000100, .pending = ASP_PENDING_BIT_RATE, .staged = 1000000},
        {.word = ASP_RCW_BIT_RATE, .value = 1000200, .pending = ASP_PENDING_BIT_RATE, .staged = 1000400},
        {.word = ASP_RCW_BIT_RATE, .value = 10000, .pending = ASP_PENDING_BIT_RATE, .staged = 10000},
        {.word = ASP_RCW_BIT_RATE, .value = 9999, .pending = ASP_PENDING_BIT_RATE, .staged = 800000},
        {.word = ASP_RCW_BIT_RATE, .value = 15000000, .pending = ASP_PENDING_BIT_RATE, .staged = 15000000},
        {.word = ASP_RCW_BIT_RATE, .value = 15000001, .pending = ASP_PENDING_BIT_RATE, .staged = 800000},
        {.word = ASP_RCW_MODE, .value = 4, .pending = ASP_PENDING_MODE, .staged = ASP_RC_ABR},
        {.word = ASP_RCW_MODE, .value = 5, .pending = ASP_PENDING_MODE, .staged = ASP_RC_ABR},
        {.word = ASP_RCW_MODE, .value = 6, .pending = ASP_PENDING_MODE, .staged = ASP_RC_ABR},
        {.word = ASP_RCW_MODE, .value = 2, .pending = ASP_PENDING_MODE, .staged = ASP_RC_CBR},
        // A fixed quantiser comes only with the fixed mode.
        {.word = ASP_RCW_QUANT, .value = 9, .pending = ASP_PENDING_QUANT, .staged = 6},
        {.word = ASP_RCW_QUANT, .value = 9, .mode = ASP_RC_VBR, .pending = ASP_PENDING_QUANT, .staged = 9},
        {.word = ASP_RCW_QUANT, .value = 32, .mode = ASP_RC_VBR, .pending = ASP_PENDING_QUANT, .staged = 6},
        {.word = ASP_RCW_GOP_MAX, .value = 10000, .pending = ASP_PENDING_GOP_MAX, .staged = 10000},
        {.word = ASP_RCW_GOP_MAX, .value = 10001, .pending = ASP_PENDING_GOP_MAX, .staged = 300},
        {.word = ASP_RCW_GOP_MAX, .value = 0, .pending = ASP_PENDING_GOP_MAX, .staged = 300},
        {.word = ASP_RCW_GOP_MIN, .value = 1, .pending = ASP_PENDING_GOP_MIN, .staged = 1},
        {.word = ASP_RCW_GOP_MIN, .value = 500, .pending = ASP_PENDING_GOP_MIN, .staged = 300},  // not above gop_max
        {.word = ASP_RCW_Q_MIN, .value = 31, .pending = ASP_PENDING_Q_MIN, .staged = 20},  // not above q_max
        {.word = ASP_RCW_Q_MIN, .value = 0, .pending = ASP_PENDING_Q_MIN, .staged = 2},
        {.word = ASP_RCW_Q_MAX, .value = 40, .pending = ASP_PENDING_Q_MAX, .staged = 20},
        {.word = ASP_RCW_Q_MAX, .value = 1, .pending = ASP_PENDING_Q_MIN, .staged = 1},  // q_min follows it down
        {.word = ASP_RCW_SCENE_CUT_MIN, .value = 10, .pending = ASP_PENDING_SCENE_CUT_MIN, .staged = 10},
        {.word = ASP_RCW_SCENE_CUT_MIN, .value = 91, .pending = ASP_PENDING_SCENE_CUT_MIN, .staged = 50},
        {.word = ASP_RCW_SCENE_CUT_MIN, .value = 9, .pending = ASP_PENDING_SCENE_CUT_MIN, .staged = 50},
        {.word = ASP_RCW_PEAK_RATE, .value = -1, .pending = ASP_PENDING_PEAK_RATE, .staged = -1},
        {.word = ASP_RCW_PEAK_RATE, .value = 0, .pending = ASP_PENDING_PEAK_RATE, .staged = 0},
        {.word = ASP_RCW_PEAK_RATE, .value = 9999, .pending = ASP_PENDING_PEAK_RATE, .staged = -1},
        // A peak at most three quarters of the rate is raised to four thirds of it, except in the fixed mode.
        {.word = ASP_RCW_PEAK_RATE, .value = 500000, .pending = ASP_PENDING_PEAK_RATE, .staged = 1066666},
        {.word = ASP_RCW_PEAK_RATE, .value = 600000, .pending = ASP_PENDING_PEAK_RATE, .staged = 1066666},
        {.word = ASP_RCW_PEAK_RATE, .value = 600001, .pending = ASP_PENDING_PEAK_RATE, .staged = 600001},
        {.word = ASP_RCW_PEAK_RATE, .value = 500000, .mode = ASP_RC_VBR, .pending = ASP_PENDING_PEAK_RATE,
         .staged = 500000},
        {.word = ASP_RCW_Q_FLAGS, .value = 0, .pending = ASP_PENDING_Q_FLAGS, .staged = ASP_PRESET_NORMAL},
        {.word = ASP_RCW_Q_FLAGS, .value = ASP_PRESET_BEST, .pending = ASP_PENDING_Q_FLAGS, .staged = ASP_PRESET_BEST},
        // Only the analysis pass takes a new picture count.
        {.word = ASP_RCW_SAMPLE_NEXT, .value = 4000, .pending = ASP_PENDING_PICTURES_CODED, .staged = 0},
    };
    // clang-format on
    for (const change& c : kChanges) {
        asp_change_params(enc.get(), ASP_CHANGE_GET, &record);
        record.words[c.word] = c.value;
        if (c.mode != 0) record.words[ASP_RCW_MODE] = c.mode;
        ASSERT_EQ(asp_change_params(enc.get(), ASP_CHANGE_SET, &record), 0);
        EXPECT_EQ(enc->pending[c.pending], c.staged) << "word " << c.word << " = " << c.value;
        EXPECT_EQ(enc->pending_flag, 1);
        enc->pending_flag = 0;
    }
    EXPECT_EQ(asp_change_params(enc.get(), 7, &record), 0);
    EXPECT_EQ(enc->pending_flag, 0);
}

TEST(RunTimeChanges, AStagedChangeRestartsAsMuchAsItChanges) {
    struct scenario {
        int32_t mode, bit_rate, peak_rate, gop_max;
        bool full_restart, restart;
        int32_t frame_target;
    };
    // clang-format off
    const scenario kScenarios[] = {
        {.mode = ASP_RC_CBR, .bit_rate = 800000, .peak_rate = -1, .gop_max = 300, .full_restart = true, .restart = true,
         .frame_target = 4000},
        {.mode = ASP_RC_ABR, .bit_rate = 1200000, .peak_rate = -1, .gop_max = 300, .restart = true,
         .frame_target = 6000},
        {.mode = ASP_RC_ABR, .bit_rate = 800000, .peak_rate = 2000000, .gop_max = 300, .restart = true,
         .frame_target = 4000},
        {.mode = ASP_RC_ABR, .bit_rate = 800000, .peak_rate = -1, .gop_max = 50, .frame_target = 4000},
    };
    // clang-format on
    for (const scenario& s : kScenarios) {
        auto enc = rc_encoder(ASP_RC_ABR, 800000);
        rc_run(enc.get(), 20, scripted_size);
        asp_rc_record record{};
        asp_change_params(enc.get(), ASP_CHANGE_GET, &record);
        record.words[ASP_RCW_MODE] = s.mode;
        record.words[ASP_RCW_BIT_RATE] = s.bit_rate;
        record.words[ASP_RCW_PEAK_RATE] = s.peak_rate;
        record.words[ASP_RCW_GOP_MAX] = s.gop_max;
        asp_change_params(enc.get(), ASP_CHANGE_SET, &record);
        EXPECT_EQ(enc->frame_target, 4000) << "nothing changes before the next picture";
        const int32_t balance = enc->bit_balance;
        const uint32_t pictures = enc->pictures_coded;
        enc->window_excess = 777;
        enc->q_last = 0;
        asp_rc_apply_pending(enc.get());
        EXPECT_EQ(enc->rc_mode, s.mode);
        EXPECT_EQ(enc->gop_max, static_cast<uint32_t>(s.gop_max));
        EXPECT_EQ(enc->bit_balance, s.full_restart ? 0 : balance) << s.mode << " " << s.bit_rate;
        EXPECT_EQ(enc->pictures_coded, s.full_restart ? 0u : pictures);
        EXPECT_EQ(enc->window_excess, s.restart ? 0 : 777) << s.mode << " " << s.bit_rate;
        EXPECT_EQ(enc->q_last, s.restart ? enc->q_ref : 0);
        EXPECT_EQ(enc->frame_target, s.frame_target);
        EXPECT_EQ(enc->pending_flag, 0);
    }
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

TEST(RateStatistics, TheRecordReportsEachTypesPictures) {
    struct picture {
        int32_t vop_type, quant, bytes;
    };
    // clang-format off
    const picture kPictures[] = {
        {ASP_VOP_I, 4, 1000}, {ASP_VOP_P, 6, 500}, {ASP_VOP_P_UNREFERENCED, 8, 300}, {ASP_VOP_P, 9, 200},
        {ASP_VOP_B, 10, 0},  // not coded
        {ASP_VOP_B, 12, 150}, {ASP_VOP_B, 11, 250}, {ASP_VOP_S, 7, 400},
    };
    // clang-format on
    auto enc = rc_encoder(ASP_RC_ANALYSIS, 800000);
    enc->total_frames = 20000;
    enc->vbv_fullness = 12345;
    for (const picture& p : kPictures) {
        enc->vop_type = p.vop_type;
        enc->quant = p.quant;
        enc->picture_bytes = p.bytes;
        asp_rc_account(enc.get());
    }
    asp_rc_record record{};
    asp_change_params(enc.get(), ASP_CHANGE_GET, &record);
    const int32_t* w = record.words;
    EXPECT_EQ(w[ASP_RCW_LAST_KIND], ASP_KIND_S);
    EXPECT_EQ(w[ASP_RCW_LAST_Q], 7);
    EXPECT_EQ(w[ASP_RCW_LAST_BYTES], 400);
    EXPECT_EQ(w[ASP_RCW_PICTURES], 8);
    EXPECT_EQ(w[ASP_RCW_ANALYSED], 20000 - 7 * 1280);  // 7 periods of 1536 of which 1280 are skipped
    // Count, bytes, largest, smallest and mean quantiser * 100 of I, P (the unreferenced one included), B and S.
    const int32_t kTypeWords[4][5] = {
        {1, 1000, 4, 4, 400}, {3, 1000, 9, 6, 766}, {2, 400, 12, 11, 1150}, {1, 400, 7, 7, 700}};
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 5; ++i) EXPECT_EQ(w[ASP_RCW_TYPE_STATS + 5 * t + i], kTypeWords[t][i]) << t << " " << i;
    EXPECT_EQ(w[ASP_RCW_SKIPPED], 1);
    EXPECT_EQ(w[ASP_RCW_VBV_FULLNESS], 12345);
    EXPECT_EQ(w[ASP_RCW_VBV_SIZE], 999424);

    // The picture that was not coded is reported as such; outside the analysis pass every picture is analysed.
    enc->rc_mode = ASP_RC_ABR;
    enc->picture_bytes = 0;
    asp_rc_account(enc.get());
    asp_change_params(enc.get(), ASP_CHANGE_GET, &record);
    EXPECT_EQ(w[ASP_RCW_LAST_KIND], ASP_KIND_NOT_CODED);
    EXPECT_EQ(w[ASP_RCW_ANALYSED], 20000);
    EXPECT_EQ(w[ASP_RCW_SKIPPED], 2);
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

TEST(QuantiserRules, TheModelIsSolvedForTheTarget) {
    struct problem {
        uint32_t t;
        int32_t a, b, q0, q;
    };
    // clang-format off
    const problem kProblems[] = {
        {.t = 0, .a = 0, .b = 0, .q0 = 7, .q = 7},  // no target: the reference
        // Without a square term: x = -((t/2 + 4a) / t) = 15, q = (15 + 2) / 4.
        {.t = 1000, .a = -4000, .b = 0, .q0 = 9, .q = 4},
        {.t = 100000, .a = -1000, .b = 0, .q0 = 5, .q = 1},
        {.t = 100, .a = -80000, .b = 0, .q0 = 5, .q = 31},
        // Newton steps on 1500 x^2 - 16000 x - 128000 = 0 from x = 20 and from x = 80: the root 16.3.
        {.t = 1500, .a = -4000, .b = -8000, .q0 = 5, .q = 4},
        {.t = 1500, .a = -4000, .b = -8000, .q0 = 20, .q = 4},
        {.t = 4000, .a = -32000, .b = -300000, .q0 = 8, .q = 14},
        // 1000 x^2 - 16000 x - 16000 = 0 from x = 20: a step of 2 to 18 ends the walk short of the root 16.9.
        {.t = 1000, .a = -4000, .b = -1000, .q0 = 5, .q = 5},
        // 100 x^2 - 4000 x - 32000 = 0: from x = 36 the positive root 46.8; from x = 4 the walk ends on the
        // negative root -7, and the other one, -(-700 + 50 - 4000) / 100 = 46, is taken.
        {.t = 100, .a = -1000, .b = -2000, .q0 = 9, .q = 12},
        {.t = 100, .a = -1000, .b = -2000, .q0 = 1, .q = 12},
        // No real root: twelve steps, then the reference.
        {.t = 10, .a = -1000, .b = 1000000, .q0 = 5, .q = 5},
    };
    // clang-format on
    for (const problem& p : kProblems)
        EXPECT_EQ(asp_rc_solve(p.t, p.a, p.b, p.q0), p.q) << p.t << " " << p.a << " " << p.b << " " << p.q0;
}

// A P-VOP in the middle of a GOP of the default sequence: 4000 bytes a picture, a complexity of 1024 (so that the
// solver's target is the picture target), a smoothed quantiser of 8.
std::unique_ptr<asp_encoder> mid_gop(int32_t mode) {
    auto enc = rc_encoder(mode, 800000);
    enc->frame_number = 10;
    enc->vop_type = ASP_VOP_P;
    enc->p_since_i = 3;
    enc->q_ref = 8;
    enc->q_smooth = 8 << 16;
    enc->complexity = 1024;
    enc->model_a = 32000;
    return enc;
}

TEST(QuantiserRules, ConstantRateFollowsTheBuffer) {
    struct situation {
        int32_t vop_type = ASP_VOP_P;
        int32_t p_since_i = 3, q_ref = 8, q_smooth = 8, model_a = 32000, model_b = 0;
        int32_t fullness = 329808, last_ref_bytes = 0, b_run = 0, last_b_bytes = 0;
        int32_t target, model_q, q;
    };
    // clang-format off
    const situation kSituations[] = {
        // A third full, f = 1288 of S = 3904: target (4f + 2 (S - f)) / ((7f + S) >> 8) * 4000 >> 8 = 207 * 4000 >> 8,
        // the model's 10 held to the smoothed 8 plus 1, no margin, and the buffer check content.
        {.target = 3234, .model_q = 10, .q = 9},
        // B-VOPs after the picture leave it their share of the frame target.
        {.b_run = 1, .last_b_bytes = 1000, .target = 5660, .model_q = 6, .q = 6},
        // An empty buffer asks for twice the frame target, and the predicted fullness stays below a twentieth
        // of the buffer down to quantiser 1.
        {.fullness = 0, .target = 8000, .model_q = 4, .q = 1},
        {.fullness = 1000, .target = 8000, .model_q = 4, .q = 1},
        // A full one asks for half, with a margin of 31 held to the reference plus a third, and then the buffer
        // check, which predicts it above 95 percent up to quantiser 31.
        {.fullness = 999424, .target = 2000, .model_q = 16, .q = 31},
        // Nine tenths: floor 6, margin 5, the reference plus a third is 10, and the check is content.
        {.fullness = 900000, .target = 2078, .model_q = 15, .q = 10},
        {.fullness = 700000, .target = 2296, .model_q = 14, .q = 10},
        // 950000 bytes: predicted at 949200 with quantiser 10, just below 973 / 1024 of the buffer.
        {.fullness = 950000, .target = 2046, .model_q = 16, .q = 10},
        // The model asks for 25: the smoothed 5 plus 1.
        {.q_smooth = 5, .model_a = 80000, .target = 3234, .model_q = 25, .q = 6},
        // A low reference: the buffer check lowers 2 no further once the prediction reaches a twentieth.
        {.q_ref = 3, .model_a = 4000, .fullness = 100000, .target = 5359, .model_q = 1, .q = 2},
        {.model_a = 20000, .model_b = 200000, .fullness = 500000, .target = 2687, .model_q = 13, .q = 10},
        // Nine tenths with a reference of 12: the model's 2 raised to the floor 6, plus the margin 5.
        {.q_ref = 12, .model_a = 4000, .fullness = 900000, .target = 2078, .model_q = 2, .q = 11},
        // GOP starts: the reference, raised by how far the last reference picture overfills seven eighths of the
        // buffer (874496 - 329808 = 544688 bytes of room), at most by 6; never below 2.
        {.vop_type = ASP_VOP_I, .last_ref_bytes = 2000000, .target = 4000, .model_q = 14, .q = 14},
        {.vop_type = ASP_VOP_I, .last_ref_bytes = 600000, .target = 4000, .model_q = 8, .q = 8},
        {.vop_type = ASP_VOP_I, .fullness = 900000, .last_ref_bytes = 600000, .target = 4000, .model_q = 14, .q = 14},
        {.p_since_i = 0, .last_ref_bytes = 1400000, .target = 4000, .model_q = 10, .q = 10},
        {.vop_type = ASP_VOP_I, .q_ref = 1, .target = 4000, .model_q = 2, .q = 2},
    };
    // clang-format on
    for (const situation& s : kSituations) {
        auto enc = mid_gop(ASP_RC_CBR);
        enc->vop_type = s.vop_type;
        enc->p_since_i = s.p_since_i;
        enc->q_ref = s.q_ref;
        enc->q_smooth = s.q_smooth << 16;
        enc->model_a = s.model_a;
        enc->model_b = s.model_b;
        enc->vbv_fullness = s.fullness;
        enc->last_ref_bytes = s.last_ref_bytes;
        enc->b_run = s.b_run;
        enc->last_bytes[ASP_SLOT_B] = s.last_b_bytes;
        const int32_t q = asp_rc_quant_cbr(enc.get());
        EXPECT_EQ(enc->picture_target, s.target) << s.fullness << " " << s.model_a;
        EXPECT_EQ(enc->model_q, s.model_q) << s.fullness << " " << s.model_a;
        EXPECT_EQ(q, s.q) << s.fullness << " " << s.model_a;
    }
    // The first picture takes the reference, a B-VOP the B-VOP quantiser of it.
    auto enc = mid_gop(ASP_RC_CBR);
    enc->frame_number = 0;
    EXPECT_EQ(asp_rc_quant_cbr(enc.get()), 8);
    enc->frame_number = 10;
    enc->vop_type = ASP_VOP_B;
    EXPECT_EQ(asp_rc_quant_cbr(enc.get()), 16);
}

TEST(QuantiserRules, AverageRateFollowsTheBalanceAndTheEnd) {
    struct situation {
        int32_t vop_type = ASP_VOP_P;
        int32_t p_since_i = 3, q_ref = 8, model_a = 32000, model_b = 0;
        int32_t balance = 0;
        uint32_t pictures = 10;
        int32_t total = 0;
        int32_t target, model_q, q;
    };
    // clang-format off
    const situation kSituations[] = {
        // (4 * 32000 - 2000) / 4000 = 31, so 8; within the smoothed 8 plus 2.
        {.target = 4000, .model_q = 8, .q = 8},
        // A million bytes overspent: 4000 - 1000000 / 512, the model's 16 pinned to 8 + 8/3 + 1, within
        // 8 + 2 + 1000000 / 2^19.
        {.balance = 1000000, .target = 2047, .model_q = 11, .q = 11},
        // Two million bytes to spare: at most 3/2 of the frame target.
        {.balance = -2000000, .target = 6000, .model_q = 5, .q = 5},
        // Pinned from below: 2 becomes 12 - 5.
        {.q_ref = 12, .model_a = 8000, .target = 4000, .model_q = 7, .q = 7},
        {.model_a = 20000, .model_b = 200000, .target = 4000, .model_q = 10, .q = 10},
        // Bounds: 5000000 bytes make the lowest 2 + 9, but the highest 3/2 of the 5 that the model gave.
        {.model_a = 4000, .balance = 5000000, .target = 2000, .model_q = 5, .q = 7},
        // The last 256 pictures: the balance's weight is 1024 - 900 * 992 / 1000 = 132, the bound 8 + 2, and
        // 200000 bytes over add (200000 >> 15) + 1.
        {.balance = 200000, .pictures = 900, .total = 1000, .target = 2485, .model_q = 11, .q = 17},
        {.balance = -40000, .pictures = 900, .total = 1000, .target = 4303, .model_q = 7, .q = 5},
        {.balance = 32768, .pictures = 900, .total = 1000, .target = 3752, .model_q = 8, .q = 8},  // not above
        // From 512 pictures before the end the highest quantiser grows with B / 2^18; the correction is held to
        // 3/2 of the quantiser: 11 + 16 + 1.
        {.balance = 3000000, .pictures = 900, .total = 1000, .target = 2000, .model_q = 11, .q = 28},
        // 512 pictures before the end, with no correction yet: 8 + 2 + 1000000 / 2^18 holds the model's 16.
        {.q_ref = 12, .balance = 1000000, .pictures = 600, .total = 1000, .target = 2000, .model_q = 16, .q = 13},
        // The last 1024: min(200000 >> 16, 10 / 2 + 1) + 1; the last 2048: (200000 >> 17) + 1; the last 2500:
        // (200000 >> 18) + 1.
        {.balance = 200000, .pictures = 9000, .total = 10000, .target = 2485, .model_q = 11, .q = 14},
        {.balance = 1000000, .pictures = 9000, .total = 10000, .target = 2000, .model_q = 11, .q = 18},  // 11/2 + 1 + 1
        {.balance = 200000, .pictures = 8500, .total = 10000, .target = 2896, .model_q = 11, .q = 12},
        {.balance = 200000, .pictures = 7600, .total = 10000, .target = 3262, .model_q = 10, .q = 11},
        // GOP starts: an I-VOP takes 230/256 of the reference unless the sequence ends within 256 pictures.
        {.vop_type = ASP_VOP_I, .q_ref = 10, .target = 4000, .model_q = 9, .q = 9},
        {.vop_type = ASP_VOP_I, .q_ref = 10, .pictures = 743, .total = 1000, .target = 4000, .model_q = 9, .q = 9},
        {.vop_type = ASP_VOP_I, .q_ref = 10, .pictures = 744, .total = 1000, .target = 4000, .model_q = 10, .q = 10},
        {.p_since_i = 0, .q_ref = 10, .target = 4000, .model_q = 10, .q = 10},
    };
    // clang-format on
    for (const situation& s : kSituations) {
        auto enc = mid_gop(ASP_RC_ABR);
        enc->vop_type = s.vop_type;
        enc->p_since_i = s.p_since_i;
        enc->q_ref = s.q_ref;
        enc->model_a = s.model_a;
        enc->model_b = s.model_b;
        enc->bit_balance = s.balance;
        enc->pictures_coded = s.pictures;
        enc->total_frames = s.total;
        const int32_t q = asp_rc_quant_abr(enc.get());
        EXPECT_EQ(enc->picture_target, s.target) << s.balance << " at " << s.pictures << " of " << s.total;
        EXPECT_EQ(enc->model_q, s.model_q) << s.balance << " at " << s.pictures << " of " << s.total;
        EXPECT_EQ(q, s.q) << s.balance << " at " << s.pictures << " of " << s.total;
    }
}

TEST(QuantiserRules, APeakRateHoldsTheWindowOfEightPictures) {
    // A P-VOP at the fixed quantiser 5 after one of 10000 bytes at 5: 10000 bytes expected. Eight pictures may
    // take 40000 bytes at 1000000 bits per second.
    struct window {
        int32_t sum, excess, leaving;
        int32_t last_p_bytes = 10000;
        int32_t quant;
    };
    // clang-format off
    const window kWindows[] = {
        {.sum = 20000, .excess = 0, .leaving = 0, .quant = 5},  // room 20000 above the 10000 expected
        {.sum = 30000, .excess = 0, .leaving = 0, .quant = 5},  // room 10000: (10000 - 10000) * 8 / 40000
        {.sum = 35000, .excess = 0, .leaving = 0, .quant = 6},  // room 5000: 5000 * 8 / 40000 = 1
        {.sum = 40000, .excess = 0, .leaving = 0, .quant = 6},  // no room: at least one more
        {.sum = 45000, .excess = 0, .leaving = 0, .quant = 7},  // 5000 over: 5000 * 8 / 40000 + 1
        {.sum = 20000, .excess = 20000, .leaving = 5000, .quant = 6},  // room 40000 - 10000 - 5000 - 20000
        {.sum = 400000, .excess = 0, .leaving = 0, .quant = 31},
        // No P-VOP yet: the last I-VOP's 30000 bytes at 4 stand for it, 24000 at 5.
        {.sum = 25000, .excess = 0, .leaving = 0, .last_p_bytes = 0, .quant = 6},
    };
    // clang-format on
    for (const window& w : kWindows) {
        auto enc = rc_encoder(ASP_RC_VBR, 800000);
        enc->peak_rate = 1000000;
        asp_rc_reset(enc.get(), true);
        ASSERT_EQ(enc->window_budget, 40000);
        enc->frame_number = 5;
        enc->vop_type = ASP_VOP_P;
        enc->last_bytes[ASP_SLOT_I] = 30000;
        enc->last_q[ASP_SLOT_I] = 4;
        enc->last_bytes[ASP_SLOT_P] = w.last_p_bytes;
        enc->last_q[ASP_SLOT_P] = 5;
        enc->window_sum = w.sum;
        enc->window_excess = w.excess;
        enc->window_index = 3;
        enc->window[3] = w.leaving;
        asp_rc_update(enc.get());
        EXPECT_EQ(enc->quant, w.quant) << w.sum << " " << w.excess << " " << w.leaving;
        EXPECT_EQ(enc->q_last, w.quant);
        EXPECT_EQ(enc->q_ref, 5) << "the reference is taken before the peak limit";
    }

    // The window slides by the picture's size, and carries what it held above the budget.
    auto enc = rc_encoder(ASP_RC_VBR, 800000);
    enc->peak_rate = 1000000;
    asp_rc_reset(enc.get(), true);
    enc->window_sum = 50000;
    enc->window_index = 7;
    enc->window[7] = 6000;
    enc->vop_type = ASP_VOP_P;
    enc->picture_bytes = 9000;
    asp_rc_picture_end(enc.get());
    EXPECT_EQ(enc->window_excess, 10000);
    EXPECT_EQ(enc->window_sum, 53000);
    EXPECT_EQ(enc->window[7], 9000);
    EXPECT_EQ(enc->window_index, 0);
}

TEST(QuantiserRules, BVopsTakeTheMeanOfTheirReferencesBVopQuantisers) {
    struct row {
        uint32_t q_flags;
        int32_t prev, last, quant;
    };
    for (const row r : {row{ASP_Q_HIGH_B_QUANT, 4, 8, 12}, row{0, 4, 8, 10}, row{0, 3, 3, 5}}) {
        auto enc = rc_encoder(ASP_RC_VBR, 800000, ASP_ENC_P_VOP | ASP_ENC_B_VOP);
        enc->q_flags = r.q_flags;
        enc->frame_number = 3;
        enc->vop_type = ASP_VOP_B;
        enc->q_ref_prev = r.prev;
        enc->q_ref_last = r.last;
        asp_rc_update(enc.get());
        EXPECT_EQ(enc->quant, r.quant) << r.prev << " " << r.last;
        EXPECT_EQ(enc->q_ref, 5) << "a B-VOP is no reference";
    }
}

TEST(QuantiserRules, TheAdaptiveOffsetFollowsTheTextureAndTheRange) {
    // Per macroblock: texture t = activity_a / 256, level l = activity_b; o = (v + g + m) / 2 with g from the
    // distance to the I-VOP and m from the vector range.
    struct picture {
        uint32_t mv_range;
        int32_t p_since_i, texture, level, offset;
    };
    // clang-format off
    const picture kPictures[] = {
        {.mv_range = 64, .p_since_i = 1, .texture = 11, .level = 110, .offset = 1},  // l / t = 10: v = 1
        {.mv_range = 64, .p_since_i = 1, .texture = 11, .level = 121, .offset = 0},  // 11: v = 0
        {.mv_range = 16, .p_since_i = 2, .texture = 4, .level = 100, .offset = -2},  // flat: v = -2
        {.mv_range = 16, .p_since_i = 2, .texture = 5, .level = 100, .offset = -1},  // v = -1
        {.mv_range = 32, .p_since_i = 1, .texture = 10, .level = 192, .offset = -1},
        {.mv_range = 32, .p_since_i = 1, .texture = 11, .level = 192, .offset = 0},
        {.mv_range = 16, .p_since_i = 2, .texture = 4, .level = 63, .offset = -1},  // dark: v = 0
        {.mv_range = 16, .p_since_i = 2, .texture = 4, .level = 64, .offset = -2},
        {.mv_range = 16, .p_since_i = 2, .texture = 4, .level = 192, .offset = -2},
        {.mv_range = 16, .p_since_i = 2, .texture = 4, .level = 193, .offset = -1},  // bright: v = 0
        {.mv_range = 64, .p_since_i = 1, .texture = 9, .level = 50, .offset = 1},  // textured and dark: v = 1
        {.mv_range = 64, .p_since_i = 1, .texture = 8, .level = 50, .offset = 0},
        {.mv_range = 16, .p_since_i = 0, .texture = 12, .level = 50, .offset = -1},  // (1 - 2 - 2) / 2
        {.mv_range = 128, .p_since_i = 5, .texture = 12, .level = 50, .offset = 1},
    };
    // clang-format on
    for (const picture& p : kPictures) {
        auto enc = rc_encoder(ASP_RC_ABR, 800000);
        enc->mv_range = p.mv_range;
        enc->p_since_i = p.p_since_i;
        enc->activity_a = static_cast<int32_t>(enc->mb_count) * 256 * p.texture;
        enc->activity_b = static_cast<int32_t>(enc->mb_count) * p.level;
        EXPECT_EQ(asp_aq_offset(enc.get()), p.offset) << p.mv_range << " " << p.texture << " " << p.level;
        EXPECT_EQ(enc->aq_offset, p.offset + 2);
    }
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
    // The history before the picture, newest first; the picture itself is coded at q_ref with `bytes` at a
    // complexity of `complexity` after one of 1024, the twentieth picture of the sequence unless said otherwise.
    struct entry {
        int32_t quant, bytes;
    };
    struct fit {
        entry history[4];
        int32_t q_ref, bytes, complexity = 1024, frame_number = 20;
        int32_t model_a, model_b;
    };
    // clang-format off
    const fit kFits[] = {
        // Bytes of 16000 / q + 64000 / q^2 at 2, 4 and 8, and 6000 at 5: a slope of 62944 / 4 per entry.
        {.history = {{4, 8000}, {5, 6000}, {8, 3000}}, .q_ref = 2, .bytes = 24000, .model_a = 16684, .model_b = 62944},
        // Twice the complexity: the normalised bytes are the same, and a ratio of a half keeps ten entries.
        {.history = {{4, 8000}, {5, 6000}, {8, 3000}}, .q_ref = 2, .bytes = 48000, .complexity = 2048, .model_a = 16684,
         .model_b = 62944},
        // An eighth: only two entries remain, (2, 24000) and (4, 8000), and the fit is exact.
        {.history = {{4, 8000}, {5, 6000}, {8, 3000}}, .q_ref = 2, .bytes = 192000, .complexity = 8192,
         .model_a = 16000, .model_b = 64000},
        // A quarter keeps five entries, all there are.
        {.history = {{4, 8000}, {5, 6000}, {8, 3000}, {6, 4000}}, .q_ref = 2, .bytes = 96000, .complexity = 4096,
         .model_a = 15322, .model_b = 65690},
        // So does the third picture of a sequence.
        {.history = {{4, 8000}, {5, 6000}, {8, 3000}}, .q_ref = 2, .bytes = 24000, .frame_number = 2, .model_a = 16000,
         .model_b = 64000},
        // bytes * q averages 4400 and the slope against 1/q comes out negative, so there is none.
        {.history = {{8, 600}}, .q_ref = 4, .bytes = 1000, .model_a = 4400, .model_b = 0},
        {.history = {{4, 3000}, {8, 1800}, {6, 2200}}, .q_ref = 10, .bytes = 1500, .model_a = 13650, .model_b = 0},
        // One quantiser only: no slope to fit.
        {.history = {{5, 3000}, {5, 1800}}, .q_ref = 5, .bytes = 1500, .model_a = 10499, .model_b = 0},
    };
    // clang-format on
    for (const fit& f : kFits) {
        auto enc = rc_encoder(ASP_RC_ABR, 800000);
        for (asp_history_entry& e : enc->history) e = {10, 0, 1};
        for (int i = 0; i < 4; ++i)
            if (f.history[i].quant != 0) enc->history[i] = {f.history[i].quant, f.history[i].bytes, 0};
        enc->complexity = 1024;
        enc->frame_number = f.frame_number;
        enc->vop_type = ASP_VOP_P;
        enc->p_since_i = 3;
        enc->q_ref = f.q_ref;
        enc->picture_bytes = f.bytes;
        enc->complexity_sum = f.complexity << 8;
        asp_rc_model_update(enc.get());
        EXPECT_EQ(enc->model_a, f.model_a) << f.q_ref << " " << f.bytes << " " << f.complexity;
        EXPECT_EQ(enc->model_b, f.model_b) << f.q_ref << " " << f.bytes << " " << f.complexity;
        EXPECT_EQ(enc->complexity, f.complexity);
        EXPECT_EQ(enc->p_since_i, 4);
        EXPECT_EQ(enc->history[0].bytes, f.bytes * 1024 / f.complexity);
    }
}

TEST(RateModel, SmoothsTheQuantiserTowardsTheModels) {
    // From 8.0 towards a model quantiser of 12 at a twentieth of the way... or a 1024th of it.
    struct step {
        int32_t mode = ASP_RC_ABR;
        int32_t q_ref = 8, q_smooth = 8 << 16, model_q = 12, target = 0, bytes = 1000, fullness = 329808;
        int32_t smoothed;
    };
    // clang-format off
    const step kSteps[] = {
        {.smoothed = (8 << 16) + (4 << 16) / 1024},
        // A reference below the smoothed quantiser moves it 64 times faster.
        {.q_ref = 6, .smoothed = (8 << 16) + (4 << 16) / 16},
        // A picture of more than eight times its target adds a quarter.
        {.target = 1000, .bytes = 8001, .smoothed = (8 << 16) + (4 << 16) / 1024 + 0x4000},
        {.target = 1000, .bytes = 8000, .smoothed = (8 << 16) + (4 << 16) / 1024},
        {.q_ref = 1, .target = 1000, .bytes = 9000, .smoothed = (8 << 16) + (4 << 16) / 16},
        // Constant rate: the weight is the buffer's free share, (653 << 10) / 976.
        {.mode = ASP_RC_CBR, .smoothed = (8 << 16) + (4 << 16) / 685},
        {.mode = ASP_RC_CBR, .fullness = 999000, .smoothed = 12 << 16},
        // Held to 2.0..30.0.
        {.q_ref = 1, .q_smooth = 2 << 16, .model_q = 1, .smoothed = 2 << 16},
        {.q_smooth = 30 << 16, .model_q = 31, .target = 100, .bytes = 1000, .smoothed = 30 << 16},
    };
    // clang-format on
    for (const step& s : kSteps) {
        auto enc = rc_encoder(s.mode, 800000);
        enc->frame_number = 20;
        enc->vop_type = ASP_VOP_P;
        enc->q_ref = s.q_ref;
        enc->q_smooth = s.q_smooth;
        enc->model_q = s.model_q;
        enc->picture_target = s.target;
        enc->picture_bytes = s.bytes;
        enc->vbv_fullness = s.fullness;
        enc->complexity_sum = 1024 << 8;
        asp_rc_model_update(enc.get());
        EXPECT_EQ(enc->q_smooth, s.smoothed) << s.mode << " " << s.q_ref << " " << s.bytes;
    }

    // An I-VOP that opens a GOP clears the history and leaves the smoothed quantiser; without P-VOP GOPs it is
    // smoothed and fitted like a P-VOP.
    auto enc = rc_encoder(ASP_RC_ABR, 800000);
    enc->frame_number = 20;
    enc->vop_type = ASP_VOP_I;
    enc->p_since_i = 5;
    enc->model_q = 12;
    enc->history[3] = {4, 5000, 0};
    asp_rc_model_update(enc.get());
    EXPECT_EQ(enc->q_smooth, 5 << 16);
    EXPECT_EQ(enc->p_since_i, 0);
    EXPECT_EQ(enc->history[3].quant, 10);
    EXPECT_EQ(enc->history[3].bytes, 0);
    enc->gop_max = 1;
    enc->picture_bytes = 1000;
    enc->complexity_sum = 1024 << 8;
    asp_rc_model_update(enc.get());
    EXPECT_EQ(enc->q_smooth, (5 << 16) + (7 << 16) / 1024);
    EXPECT_EQ(enc->history[0].bytes, 1000);
}

TEST(PictureEnd, AdaptsTheVectorRangeAndTheBRun) {
    struct picture {
        int32_t vop_type = ASP_VOP_P;
        uint32_t enc_flags = ASP_ENC_P_VOP | ASP_ENC_B_VOP;
        int32_t mv_hits = 0;
        uint32_t mv_range = 32;
        int32_t b_run = 1, b_run_fixed = 0, mb_intra = 0, others = 100;
        uint32_t range_after;
        int32_t b_run_after;
    };
    // clang-format off
    const picture kPictures[] = {
        // 396 / 16 = 24 vectors at the edge double the range; none halve it.
        {.mv_hits = 25, .range_after = 64, .b_run_after = 1},
        {.mv_hits = 24, .range_after = 32, .b_run_after = 1},
        {.mv_hits = 0, .range_after = 16, .b_run_after = 1},
        {.mv_hits = 0, .mv_range = 16, .range_after = 16, .b_run_after = 1},
        {.mv_hits = 25, .mv_range = 64, .range_after = 64, .b_run_after = 1},  // at mv_range_max
        {.vop_type = ASP_VOP_I, .mv_hits = 25, .range_after = 32, .b_run_after = 1},
        {.enc_flags = ASP_ENC_P_VOP | ASP_ENC_B_VOP | ASP_ENC_REDUCED_TOOLS, .mv_hits = 25, .range_after = 32,
         .b_run_after = 1},
        // More than a quarter intra drops the B-VOP; fewer than a sixth brings it back.
        {.mv_hits = 1, .mb_intra = 26, .range_after = 32, .b_run_after = 0},
        {.mv_hits = 1, .mb_intra = 25, .range_after = 32, .b_run_after = 1},
        {.mv_hits = 1, .b_run = 0, .mb_intra = 16, .range_after = 32, .b_run_after = 1},
        {.mv_hits = 1, .b_run = 0, .mb_intra = 17, .range_after = 32, .b_run_after = 0},
        {.mv_hits = 1, .b_run_fixed = 1, .mb_intra = 100, .range_after = 32, .b_run_after = 1},
        {.vop_type = ASP_VOP_I, .mv_hits = 1, .mb_intra = 100, .range_after = 32, .b_run_after = 1},
        {.vop_type = ASP_VOP_S, .mv_hits = 1, .mb_intra = 100, .range_after = 32, .b_run_after = 0},
    };
    // clang-format on
    for (const picture& p : kPictures) {
        auto enc = rc_encoder(ASP_RC_ABR, 800000, p.enc_flags);
        enc->mv_range_max = 64;
        enc->frame_number = 20;
        enc->vop_type = p.vop_type;
        enc->mv_hits = p.mv_hits;
        enc->mv_range = p.mv_range;
        enc->b_run = p.b_run;
        enc->b_run_fixed = p.b_run_fixed;
        enc->mb_intra = p.mb_intra;
        enc->mb_class2 = p.others - p.mb_intra;
        enc->gop_state = ASP_GOP_NEXT_B;
        enc->is_reference = 1;
        enc->picture_bytes = 1000;
        asp_rc_picture_end(enc.get());
        EXPECT_EQ(enc->mv_range, p.range_after) << p.vop_type << " " << p.mv_hits << " " << p.mv_range;
        EXPECT_EQ(enc->b_run, p.b_run_after) << p.vop_type << " " << p.mb_intra;
        EXPECT_EQ(enc->gop_state, p.b_run > p.b_run_after ? ASP_GOP_NEXT_P : ASP_GOP_NEXT_B);
    }
}

TEST(PictureEnd, BooksTheBytesAndRemembersTheReferences) {
    auto enc = rc_encoder(ASP_RC_ABR, 800000, ASP_ENC_P_VOP | ASP_ENC_B_VOP);
    enc->frame_number = 20;
    enc->q_ref_last = 6;
    enc->is_reference = 1;
    enc->vbv_fullness = 1000;
    enc->extra_bytes = 100;
    enc->vop_type = ASP_VOP_P;
    enc->quant = 7;
    enc->picture_bytes = 1900;
    asp_rc_picture_end(enc.get());
    // 2000 bytes against 4000: the buffer cannot go below empty.
    EXPECT_EQ(enc->bit_balance, -2000);
    EXPECT_EQ(enc->vbv_fullness, 0);
    EXPECT_EQ(enc->q_ref_prev, 6);
    EXPECT_EQ(enc->q_ref_last, 7);
    EXPECT_EQ(enc->last_ref_bytes, 1900);
    EXPECT_EQ(enc->last_bytes[ASP_SLOT_P], 1900);
    EXPECT_EQ(enc->last_q[ASP_SLOT_P], 7);

    // A B-VOP moves neither reference quantiser but is the last picture referred to; an unreferenced picture stops
    // after the books.
    enc->vop_type = ASP_VOP_B;
    enc->quant = 12;
    enc->picture_bytes = 5000;
    enc->extra_bytes = 0;
    asp_rc_picture_end(enc.get());
    EXPECT_EQ(enc->bit_balance, -1000);
    EXPECT_EQ(enc->vbv_fullness, 1000);
    EXPECT_EQ(enc->q_ref_last, 7);
    EXPECT_EQ(enc->last_ref_bytes, 5000);
    EXPECT_EQ(enc->last_bytes[ASP_SLOT_B], 5000);
    enc->vop_type = ASP_VOP_P_UNREFERENCED;
    enc->is_reference = 0;
    enc->quant = 9;
    enc->picture_bytes = 3000;
    asp_rc_picture_end(enc.get());
    EXPECT_EQ(enc->q_ref_last, 9);
    EXPECT_EQ(enc->last_ref_bytes, 5000);
    EXPECT_EQ(enc->last_bytes[ASP_SLOT_P], 1900);

    // Intra pictures of a sequence without P-VOP GOPs stand for P-VOPs as well; quantiser 1 counts towards a
    // shorter GOP, an I-VOP restarts the count.
    enc->is_reference = 1;
    enc->gop_max = 1;
    enc->vop_type = ASP_VOP_I;
    enc->quant = 3;
    enc->p_q1_count = 4;
    enc->picture_bytes = 8000;
    asp_rc_picture_end(enc.get());
    EXPECT_EQ(enc->last_bytes[ASP_SLOT_I], 8000);
    EXPECT_EQ(enc->last_bytes[ASP_SLOT_P], 8000);
    EXPECT_EQ(enc->p_q1_count, 0u);
    enc->vop_type = ASP_VOP_P;
    enc->quant = 1;
    asp_rc_picture_end(enc.get());
    EXPECT_EQ(enc->p_q1_count, 1u);
}

// The quantisers are worked out by hand from the choosers, the B-VOP mean, the peak limit and the model fitted after
// each reference picture.
TEST(ScriptedSequences, TheFirstPicturesOfEachModeTakeTheirWorkedOutQuantisers) {
    struct scenario {
        int32_t mode;
        uint32_t enc_flags;
        int32_t bit_rate, peak_rate, total_frames;
        const char* quantisers;
    };
    constexpr uint32_t P = ASP_ENC_P_VOP, B = ASP_ENC_B_VOP;
    // clang-format off
    const scenario kScenarios[] = {
        {.mode = ASP_RC_VBR, .enc_flags = P | B, .bit_rate = 800000, .peak_rate = -1, .total_frames = 0,
         .quantisers = "I5 B10 P5 B10 P5 B10"},
        {.mode = ASP_RC_CBR, .enc_flags = P, .bit_rate = 800000, .peak_rate = -1, .total_frames = 0,
         .quantisers = "I5 P5 P6 P6 P6 P6 P6 P6"},
        {.mode = ASP_RC_CBR, .enc_flags = P | B, .bit_rate = 800000, .peak_rate = -1, .total_frames = 0,
         .quantisers = "I5 B10 P5 B10 P6 B11 P6 B12 P6 B12"},
        {.mode = ASP_RC_CBR, .enc_flags = P, .bit_rate = 300000, .peak_rate = -1, .total_frames = 0,
         .quantisers = "I5 P5 P6 P6 P6 P6 P7 P7 P7 P7 P7 P7"},
        {.mode = ASP_RC_ABR, .enc_flags = P, .bit_rate = 800000, .peak_rate = -1, .total_frames = 0,
         .quantisers = "I5 P5 P7 P7 P7 P7"},
        {.mode = ASP_RC_ABR, .enc_flags = P | B, .bit_rate = 800000, .peak_rate = -1, .total_frames = 0,
         .quantisers = "I5 B10 P5 B10 P7 B12 P7 B14 P7 B14"},
        {.mode = ASP_RC_ABR, .enc_flags = P, .bit_rate = 200000, .peak_rate = -1, .total_frames = 0,
         .quantisers = "I5 P5 P7 P7 P7 P8 P8 P8 P8 P9 P9 P9"},
        {.mode = ASP_RC_ABR, .enc_flags = P, .bit_rate = 800000, .peak_rate = 1000000, .total_frames = 0,
         .quantisers = "I5 P9 P8 P8 P10 P13 P15 P18 P28 P20 P20 P19"},
    };
    // clang-format on
    for (const scenario& s : kScenarios) {
        auto enc = rc_encoder(s.mode, s.bit_rate, s.enc_flags);
        enc->peak_rate = s.peak_rate;
        enc->total_frames = s.total_frames;
        asp_rc_reset(enc.get(), true);
        std::string quantisers;
        const std::string expected = s.quantisers;
        const int count = 1 + static_cast<int>(std::count(expected.begin(), expected.end(), ' '));
        rc_run(enc.get(), count, scripted_size, [&](const picture_outcome& p) {
            if (!quantisers.empty()) quantisers += ' ';
            quantisers += "IPBSP"[p.vop_type] + std::to_string(p.quant);
        });
        EXPECT_EQ(quantisers, expected) << "mode " << s.mode << " at " << s.bit_rate;
    }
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
