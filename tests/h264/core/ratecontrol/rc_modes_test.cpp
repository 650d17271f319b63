// The QP choice of the bit-rate modes on scripted pictures, without an encoder, so that no filler makes up for a
// wrong QP. Every expected value is worked out from the rules by hand; the comment of a row shows the arithmetic.
//
// Most tables use one model of P pictures whose sizes are easy to invert: a ratio of 1024 x 1024 over a complexity
// of 100 makes a picture take 100 x T_P[QP] + 1,000 bits, 1,000 being its header. Some values of the P table:
// T_P[6] 820, [10] 641, [12] 537, [14] 440, [21] 180, [22] 152, [23] 132, [24] 114, [25] 101, [26] 86, [27] 74,
// [28] 64, [29] 56, [30] 48, [33] 32, [34] 27, [35] 24, [40] 12, [44..46] 8.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "h264/core/ratecontrol/rate_controller.h"
#include "h264/core/ratecontrol/rc_context.h"
#include "h264/core/ratecontrol/rc_model.h"
#include "h264/core/ratecontrol/rc_modes.h"
#include "h264/core/ratecontrol/rc_twopass.h"
#include "h264/core/ratecontrol/twopass_io.h"
#include "tests/h264/core/ratecontrol/synthetic_coder.h"

namespace orbu {
namespace {

constexpr int kMbs = 16;                    // four by four macroblocks
constexpr int32_t kComplexity = 100 * 256;  // act16_sum or inter_complexity: 100 once divided by 256
constexpr int32_t kUnitRatio = 1024 * 1024;
constexpr int32_t kAverage = 40'000;  // 1,000,000 bit/s at 25 pictures per second

int32_t keep_statistics(void*, int32_t length, int32_t, void*) { return length; }

// H.264, 4 x 4 macroblocks, 25 pictures per second at 1 Mbit/s, QP 26 first, P pictures and no B pictures, no scene
// cuts.
rc_params small_params(rc_mode mode) {
    rc_params params = {};
    params.size = sizeof(rc_params);
    params.codec_id = RC_CODEC_H264;
    params.time_scale = 25;
    params.width_mbs = params.height_mbs = 4;
    params.mode = mode;
    params.qp = 26;
    params.bit_rate = 1'000'000;
    params.min_gop = 5;
    params.max_gop = 250;
    params.p_pictures = 1;
    params.vbv_occupancy_percent = 25;
    params.write_callback = keep_statistics;
    return params;
}

struct controller {
    explicit controller(rc_params params) { EXPECT_EQ(rc_create(&params, &rc), RC_OK); }
    ~controller() { rc_destroy(rc); }
    controller(const controller&) = delete;
    controller& operator=(const controller&) = delete;

    // The type's model has learnt only its newest entry.
    void set_model(rc_picture_type type, int newest_qp, int32_t ratio = 0, int32_t header_bits = 0) const {
        rc_model& model = rc->models[type];
        model.count = 1;
        model.entries[0] = {};
        model.entries[0].qp = newest_qp;
        model.entries[0].header_bits = header_bits;
        model.ratio = ratio;
    }

    rc_context* rc = nullptr;
};

// A picture as rc_picture_start hands it to the QP choice.
rc_frame_info picture_of(rc_picture_type type, int32_t frame_number = 1) {
    rc_frame_info picture = {};
    picture.size = sizeof(rc_frame_info);
    picture.frame_number = frame_number;
    picture.duration = 1;
    picture.type = type;
    picture.state = RC_STATE_CODE;
    picture.act16_sum = picture.inter_complexity = kComplexity;
    picture.average_bits = picture.target_bits = picture.size_limit = picture.predicted_bits = RC_UNKNOWN;
    return picture;
}

// What coding a picture came to: `header_bits` is a third of what lies outside the residual.
rc_picture_result result_of(rc_picture_type type, int32_t bits, int32_t header_bits = 0) {
    rc_picture_result result = {};
    result.size = sizeof(rc_picture_result);
    result.bits = result.stream_bits = bits;
    result.classes[type].total_bits = bits;
    result.classes[type].non_residual_bits = 3 * header_bits;
    return result;
}

// Whole sequences through the controller's entry points: the first picture takes the first QP, and each type's
// first picture the QP it inherits, because its model has learnt nothing.
TEST(RcModes, GivesTheFirstPicturesOfEachModeTheirQps) {
    struct scripted {
        rc_picture_type type;
        int32_t bits;
        int32_t header_bits;
    };
    // Picture 5 of the first is an intra picture that the caller asks for.
    const std::vector<scripted> one_pass = {
        {RC_TYPE_I, 160'000, 10'000}, {RC_TYPE_P, 50'000, 5'000}, {RC_TYPE_P, 20'000, 5'000},
        {RC_TYPE_P, 60'000, 5'000},   {RC_TYPE_P, 30'000, 2'000}, {RC_TYPE_I, 150'000, 10'000},
        {RC_TYPE_P, 40'000, 4'000},
    };
    const std::vector<scripted> second_pass = {
        {RC_TYPE_I, 64'000, 4'000}, {RC_TYPE_P, 16'000, 1'000}, {RC_TYPE_P, 12'000, 1'000}, {RC_TYPE_P, 20'000, 1'000},
        {RC_TYPE_P, 16'000, 1'000}, {RC_TYPE_P, 14'000, 1'000}, {RC_TYPE_P, 16'000, 1'000},
    };
    struct mode_case {
        rc_mode mode;
        const std::vector<scripted>& script;
        std::vector<int32_t> qps;
        std::vector<int32_t> targets;  // of pictures 1 on
    };
    const mode_case cases[] = {
        // Picture 1: the P model knows nothing, so the P tracker's 26 stays, and the first P picture after an intra
        // picture that was no scene cut takes one more than the P model's newest QP (26). Picture 2: the fit of
        // picture 1 (45,000 texture bits at QP 27) predicts 57,297 bits at the tracker's 26; a third of the way to
        // the target of 39,899 is 51,498, which the model gives QP 27. The target: 40,000 less half of
        // (130,000 / 512) x 256 / 320 for the balance.
        {.mode = RC_MODE_ABR,
         .script = one_pass,
         .qps = {26, 27, 27, 25, 27, 26, 28},
         .targets = {39'907, 39'899, 39'915, 39'899, 159'907, 39'821}},
        // Picture 1: a P picture's share is 40,000 - (1,024 x 40,000 / 50) / 256 = 36,800, scaled by the buffer:
        // fullness 8 x 51,200 - 40,000 + 160,000 = 529,600 bits gives f11 = 258, k = 2,
        // N = (75 x 258 / 25 + 542 x 2) / ((1,548 - 258 + 800) / 256) = 1,858 / 8 = 232 and 232 x 36,800 / 256.
        {.mode = RC_MODE_CBR,
         .script = one_pass,
         .qps = {26, 27, 27, 25, 27, 26, 28},
         .targets = {33'350, 33'350, 33'206, 33'350, 145'000, 30'475}},
        // Picture 0: 26 x 716 / 1,024 = 18. Picture 1: the average is 20,000 x 64 / 40 = 32,000; 1,000 units spent
        // against bin 0's 2,000 and a quarter of bin 1's 2,000 are (1,000 - 2,000 - 500) x 8 / 39 = -307 bits a
        // picture, x 8: the target is the share of 32,000 + 2,456. Its QP, 26.5 dithered up to 27, is the first P
        // picture's. Picture 4 follows the end of bin 0, where the plan moved the QP to 26.49.
        {.mode = RC_MODE_SECOND_PASS,
         .script = second_pass,
         .qps = {18, 27, 24, 23, 22, 22, 23},
         .targets = {34'456, 34'944, 35'568, 36'000, 36'568, 37'232}},
    };
    for (const mode_case& c : cases) {
        rc_params params = small_params(c.mode);
        params.vbv_size = 204'800;
        params.vbv_occupancy = 51'200;
        rc_stats_block plan;
        testing::even_plan(plan, 10, 2650, 2000);  // 4 pictures per bin, QP 26.5
        twopass_buffer store = {reinterpret_cast<uint8_t*>(&plan), sizeof plan, nullptr, nullptr};
        params.read_callback = twopass_memory_read;
        params.read_context = &store;
        controller ctl(params);
        std::vector<uint8_t> buffer(rc_frame_info_bytes(kMbs));
        std::vector<int32_t> qps;
        std::vector<int32_t> targets;
        for (int f = 0; f < static_cast<int>(c.script.size()); ++f) {
            const scripted& s = c.script[f];
            auto& info = *reinterpret_cast<rc_frame_info*>(buffer.data());
            info = picture_of(f > 0 && s.type == RC_TYPE_I ? RC_TYPE_I : RC_TYPE_UNDECIDED, f);
            info.state = RC_STATE_UNDECIDED;
            info.qp = info.act4_sum = info.act16_sum = info.inter_cost_sum = info.inter_complexity = RC_UNKNOWN;
            info.mean_luma = info.activity = info.intra_share = info.luma_fit = RC_UNKNOWN;
            info.mb_entries = reinterpret_cast<rc_mb_entry*>(buffer.data() + sizeof(rc_frame_info));
            // act16 1,600 and an inter cost of 1,600 below act4 + 250: a complexity of 100 for either type.
            for (int i = 0; i < kMbs; ++i) info.mb_entries[i] = {.mean_luma = 128, .act4 = 2000, .act16 = 1600};
            ASSERT_EQ(rc_picture_analyse(ctl.rc, &info), RC_OK);
            for (int i = 0; i < kMbs; ++i)
                info.mb_entries[i].inter_cost = info.type == RC_TYPE_I ? RC_NO_INTER_COST : uint16_t{1600};
            ASSERT_EQ(rc_picture_start(ctl.rc, &info, nullptr), RC_OK);
            ASSERT_EQ(rc_picture_qp(ctl.rc, &info), RC_OK);
            ASSERT_EQ(info.type, s.type) << c.mode << " picture " << f;
            qps.push_back(info.qp);
            if (f > 0) targets.push_back(info.target_bits);
            const rc_picture_result result = result_of(s.type, s.bits, s.header_bits);
            ASSERT_EQ(rc_picture_end(ctl.rc, &info, &result), RC_OK) << c.mode << " picture " << f;
        }
        EXPECT_EQ(qps, c.qps) << c.mode;
        EXPECT_EQ(targets, c.targets) << c.mode;
    }
}

// After each picture the tracker of its type covers a share of the way to the picture's QP: the farther the
// tracker's table value lies above the picture's, the larger the share in average bit rate and the smaller in
// constant bit rate. Intra trackers move sixteen times as fast. A P picture far over its target pushes the P
// tracker up on top, in constant bit rate the harder the fuller the buffer is.
TEST(RcModes, MovesEachTrackerByTheRuleOfItsMode) {
    struct tracker_case {
        rc_mode mode = RC_MODE_ABR;
        rc_picture_type type = RC_TYPE_P;
        int tracker;  // QP before
        int qp;
        int32_t bits = 0;
        int32_t target_bits = RC_UNKNOWN;
        int64_t fullness = 0;
        int32_t expected;  // x 65,536
    };
    constexpr int32_t k = 65536;
    const tracker_case cases[] = {
        // b = T_P[20] = 198 above 4 a = 4 x T_P[32] = 168: average rate covers 1/16, constant rate 1/128.
        {.tracker = 20, .qp = 32, .expected = 20 * k + 12 * k / 16},
        {.mode = RC_MODE_CBR, .tracker = 20, .qp = 32, .expected = 20 * k + 12 * k / 128},
        // 198 above 2 x 64: 1/32 and 1/64.
        {.tracker = 20, .qp = 28, .expected = 20 * k + 8 * k / 32},
        {.mode = RC_MODE_CBR, .tracker = 20, .qp = 28, .expected = 20 * k + 8 * k / 64},
        // 198 above 152, not above 2 x 152: 1/64 and 1/32.
        {.tracker = 20, .qp = 22, .expected = 20 * k + 2 * k / 64},
        {.mode = RC_MODE_CBR, .tracker = 20, .qp = 22, .expected = 20 * k + 2 * k / 32},
        // 48 not above 114: 1/128 and 1/64.
        {.tracker = 30, .qp = 24, .expected = 30 * k - 6 * k / 128},
        {.mode = RC_MODE_CBR, .tracker = 30, .qp = 24, .expected = 30 * k - 6 * k / 64},
        // The ties: T_P[28] = 64 is 2 x T_P[33], T_P[30] = 48 is 4 x T_P[40], T_P[44] = T_P[46].
        {.tracker = 28, .qp = 33, .expected = 28 * k + 5 * k / 64},
        {.mode = RC_MODE_CBR, .tracker = 28, .qp = 33, .expected = 28 * k + 5 * k / 32},
        {.tracker = 30, .qp = 40, .expected = 30 * k + 10 * k / 32},
        {.mode = RC_MODE_CBR, .tracker = 30, .qp = 40, .expected = 30 * k + 10 * k / 64},
        {.tracker = 44, .qp = 46, .expected = 44 * k + 2 * k / 128},
        {.mode = RC_MODE_CBR, .tracker = 44, .qp = 46, .expected = 44 * k + 2 * k / 64},
        // Intra: T_I[20] = 295 above 2 x T_I[32] = 184: (128 / 4) / 16 = 2, and in constant rate (128 / 2) / 16.
        {.type = RC_TYPE_I, .tracker = 20, .qp = 32, .expected = 20 * k + 12 * k / 2},
        {.mode = RC_MODE_CBR, .type = RC_TYPE_I, .tracker = 20, .qp = 32, .expected = 20 * k + 12 * k / 4},
        // T_I[10] = 601 above 4 x T_I[30] = 456: (128 / 8) / 16 = 1, the whole way; (128 / 1) / 16 = 8.
        {.type = RC_TYPE_I, .tracker = 10, .qp = 30, .expected = 30 * k},
        {.mode = RC_MODE_CBR, .type = RC_TYPE_I, .tracker = 10, .qp = 30, .expected = 10 * k + 20 * k / 8},
        // B pictures read their own table: T_B[20] = 188 above 2 x T_B[24] = 180 (the P table would say 1/64).
        {.type = RC_TYPE_B, .tracker = 20, .qp = 24, .expected = 20 * k + 4 * k / 32},
        {.mode = RC_MODE_CBR, .type = RC_TYPE_B, .tracker = 20, .qp = 24, .expected = 20 * k + 4 * k / 64},
        // Average rate, a P picture against a target of 1,000, the tracker already at its QP: more than 16, 8, 4
        // and 2 times the target add 2, 1, 1/2 and 1/4 QP.
        {.tracker = 30, .qp = 30, .bits = 16'001, .target_bits = 1000, .expected = 32 * k},
        {.tracker = 30, .qp = 30, .bits = 16'000, .target_bits = 1000, .expected = 31 * k},
        {.tracker = 30, .qp = 30, .bits = 8'000, .target_bits = 1000, .expected = 30 * k + k / 2},
        {.tracker = 30, .qp = 30, .bits = 4'000, .target_bits = 1000, .expected = 30 * k + k / 4},
        {.tracker = 30, .qp = 30, .bits = 2'000, .target_bits = 1000, .expected = 30 * k},
        // Constant rate: more than 8 and 4 times add 2 and 1 QP with the buffer at most 2/3 full (136,533 of
        // 204,800 bytes), twice that above 2/3, four times above 3/4 (153,600 bytes).
        {.mode = RC_MODE_CBR, .tracker = 30, .qp = 30, .bits = 8'001, .target_bits = 1000, .expected = 32 * k},
        {.mode = RC_MODE_CBR, .tracker = 30, .qp = 30, .bits = 8'000, .target_bits = 1000, .expected = 31 * k},
        {.mode = RC_MODE_CBR,
         .tracker = 30,
         .qp = 30,
         .bits = 8'001,
         .target_bits = 1000,
         .fullness = 8 * 136'533,
         .expected = 32 * k},
        {.mode = RC_MODE_CBR,
         .tracker = 30,
         .qp = 30,
         .bits = 8'001,
         .target_bits = 1000,
         .fullness = 8 * 136'534,
         .expected = 34 * k},
        {.mode = RC_MODE_CBR,
         .tracker = 30,
         .qp = 30,
         .bits = 8'001,
         .target_bits = 1000,
         .fullness = 8 * 153'601,
         .expected = 38 * k},
        // More than 1.5 times adds 1/4 QP only while the tracker is below the QP less one: 28 + 2/32 is; 30 is not.
        {.mode = RC_MODE_CBR, .tracker = 30, .qp = 30, .bits = 4'000, .target_bits = 1000, .expected = 30 * k},
        {.mode = RC_MODE_CBR,
         .tracker = 28,
         .qp = 30,
         .bits = 1'501,
         .target_bits = 1000,
         .expected = 28 * k + 2 * k / 32 + k / 4},
        {.mode = RC_MODE_CBR,
         .tracker = 28,
         .qp = 30,
         .bits = 1'500,
         .target_bits = 1000,
         .expected = 28 * k + 2 * k / 32},
    };
    for (const tracker_case& c : cases) {
        rc_params params = small_params(c.mode);
        params.p_pictures = 0;  // so that no tracker is ordered against another
        params.vbv_size = 204'800;
        controller ctl(params);
        rc_trackers& trackers = c.mode == RC_MODE_CBR ? ctl.rc->cbr.trackers : ctl.rc->abr.trackers;
        trackers.qp_x65536[c.type] = c.tracker * k;
        ctl.rc->cbr.fullness = c.fullness;
        rc_frame_info picture = picture_of(c.type);
        picture.qp = c.qp;
        picture.average_bits = kAverage;
        picture.target_bits = c.target_bits;
        rc_picture_result result = result_of(c.type, c.bits);
        result.stream_bits = kAverage;  // leaves the buffer as it was
        if (c.mode == RC_MODE_CBR)
            rc_cbr_update(*ctl.rc, picture, result);
        else
            rc_abr_update(*ctl.rc, picture, result);
        EXPECT_EQ(trackers.qp_x65536[c.type], c.expected)
            << c.mode << " type " << c.type << " from " << c.tracker << " to " << c.qp << " at " << c.bits;
    }
}

TEST(RcModes, KeepsTheAverageRateTrackerWithinTheQpRangeOnlyInOnePass) {
    for (const rc_mode mode : {RC_MODE_ABR, RC_MODE_FIRST_PASS}) {
        rc_params params = small_params(mode);
        params.p_pictures = 0;
        params.max_qp = 35;
        controller ctl(params);
        ctl.rc->abr.trackers.qp_x65536[RC_TYPE_I] = 10 * 65536;
        rc_frame_info picture = picture_of(RC_TYPE_I);
        picture.qp = 40;  // T_I[10] = 601 above 4 x T_I[40]: the tracker goes the whole way
        picture.average_bits = kAverage;
        rc_abr_update(*ctl.rc, picture, result_of(RC_TYPE_I, kAverage));
        EXPECT_EQ(ctl.rc->abr.trackers.qp(RC_TYPE_I), mode == RC_MODE_ABR ? 35 : 40) << mode;
    }
}

// The QP for a target: the model's prediction at the previous QP (9,600 bits at 26) moves a third of the way toward
// a smaller target and two fifths toward a larger one, within the bounds; average rate then keeps the QP within 4
// below and 5 above the previous one, constant rate at least at half of it.
TEST(RcModes, DampsTheMoveTowardATarget) {
    struct target_case {
        rc_mode mode = RC_MODE_ABR;
        int q0 = 26;
        int64_t target;
        int64_t lower = 0;
        int64_t upper = 0;
        bool learnt = true;
        int32_t header_bits = 1000;
        int expected;
    };
    const target_case cases[] = {
        {.target = 3'600, .expected = 28},   // 9,600 - 6,000 / 3 = 7,600: 6,600 texture bits, 66 between T[27], T[28]
        {.target = 19'600, .expected = 23},  // 9,600 + 2 x 10,000 / 5 = 13,600: 126 between T[23] and T[24]
        {.target = 19'600, .upper = 11'600, .expected = 25},  // 106 between T[24] and T[25]
        {.target = 3'600, .lower = 8'600, .expected = 27},    // 76 between T[26] and T[27]
        {.target = 100'000, .expected = 22},                  // 45,760 gives 14, but average rate goes at most 4 down
        {.mode = RC_MODE_CBR, .target = 100'000, .expected = 14},
        {.mode = RC_MODE_CBR, .target = 200'000, .expected = 13},  // 85,760 gives 5; not below 26 / 2
        // Without an upper bound, 4 x the target is one: 6,900 is held at 6,000, 50 between T[29] and T[30].
        {.target = 1'500, .expected = 30},
        {.target = 100, .upper = 1'100, .expected = 31},  // 100 texture bits give 51; at most 5 up
        {.mode = RC_MODE_CBR, .target = 100, .upper = 1'100, .expected = 51},
        // At QP 45 the model predicts 1,800 bits, which it reads as QP 44 (T[44] = T[45] = 8): a target of just
        // that keeps the previous QP, unless both bounds are pinned to it.
        {.q0 = 45, .target = 1'800, .expected = 45},
        {.q0 = 45, .target = 1'800, .lower = 1'800, .upper = 1'800, .expected = 44},
        {.target = 0, .expected = 26},
        // A model that has learnt nothing predicts its newest size, 0: the previous QP stays.
        {.target = 3'600, .learnt = false, .header_bits = 0, .expected = 26},
        // A negative prediction gives the lowest QP, held by the mode's limits.
        {.target = 3'600, .learnt = false, .header_bits = -500, .expected = 22},
        {.mode = RC_MODE_CBR, .target = 3'600, .learnt = false, .header_bits = -500, .expected = 13},
    };
    for (const target_case& c : cases) {
        rc_params params = small_params(c.mode);
        params.vbv_size = 204'800;
        controller ctl(params);
        ctl.set_model(RC_TYPE_P, 26, c.learnt ? kUnitRatio : 0, c.header_bits);
        rc_frame_info picture = picture_of(RC_TYPE_P);
        EXPECT_EQ(rc_qp_for_target(*ctl.rc, c.q0, c.target, picture, false, c.lower, c.upper), c.expected)
            << c.mode << " from " << c.q0 << " for " << c.target << " in " << c.lower << ".." << c.upper;
    }
}

// Constant bit rate scales a picture's share by how far the buffer is from its target fullness (25 %) and bounds it
// between keeping 10 % and reaching 85 % of the buffer; the QP is the tracker's, as the models have learnt nothing,
// held at most D below the newest QP of the type. The buffer sizes are multiples of 2,048 bytes.
TEST(RcModes, BoundsAConstantRateTargetByTheBuffer) {
    struct buffer_case {
        rc_picture_type type;
        int32_t vbv_size;  // bytes
        int64_t fullness;  // bits
        int32_t carried = 0;
        int tracker = 26;
        int p_tracker = 26;
        int newest = 26;
        int32_t target_bits;
        int32_t size_limit;
        int32_t filler_bytes = 0;
        int qp = 26;
    };
    const buffer_case cases[] = {
        // Share 36,800 (P). Fullness 409,600 = 25 %: f11 200, k 2, N = (75 x 200 / 25 + 600 x 2) / 7 = 257, scaled
        // 257 x 36,800 / 256 = 36,943; bounds 10,000 (a quarter of the average) .. min(1,023,040, 2 x 36,943).
        {.type = RC_TYPE_P, .vbv_size = 204'800, .fullness = 409'600, .target_bits = 36'943, .size_limit = 240'000},
        // 160,000 bytes, above 3/4: k 4, f11 625, N = (1,875 + 700) / 29 = 88, 88 x 36,800 / 256 = 12,650. The QP
        // is held at the newest 30 less 2.
        {.type = RC_TYPE_P,
         .vbv_size = 204'800,
         .fullness = 1'280'000,
         .tracker = 20,
         .newest = 30,
         .target_bits = 12'650,
         .size_limit = 240'000,
         .qp = 28},
        // Share 160,000 (I). 200,000 bytes: k 4, f11 781, N = (2,343 + 76) / 36 = 67, 41,875; the upper bound
        // 1,392,640 - 1,600,000 + 40,000 is negative, so half of 41,875. An intra picture is held at the P
        // tracker less 5.
        {.type = RC_TYPE_I,
         .vbv_size = 204'800,
         .fullness = 1'600'000,
         .tracker = 20,
         .p_tracker = 30,
         .target_bits = 20'937,
         .size_limit = 240'000,
         .qp = 25},
        // 176,000 bytes: N = (2,061 + 452) / 32 = 78, 48,750; the buffer allows 1,432,640 - 1,408,000 - 1,000.
        {.type = RC_TYPE_I,
         .vbv_size = 204'800,
         .fullness = 1'408'000,
         .carried = 1000,
         .target_bits = 23'640,
         .size_limit = 240'000},
        // 20,480 bytes, empty: M = 800 / 256 = 0 leaves N = 160: 100,000; the upper bound is the intra limit of
        // 4 x 40,000, which the size limit (8 x 3,072 from the buffer) is raised to. Filler (40,000 + 2,048) / 8.
        {.type = RC_TYPE_I,
         .vbv_size = 20'480,
         .fullness = 0,
         .target_bits = 100'000,
         .size_limit = 160'000,
         .filler_bytes = 5'256},
        // 40,960 bytes, 2,048 in it: N = 24 + 152 x 2 = 328, 47,150, below the lower bound 32,768 - 16,384 + 40,000;
        // the upper one is the P limit of 2 x 40,000. Filler (40,000 - 16,384 + 2,048) / 8.
        {.type = RC_TYPE_P,
         .vbv_size = 40'960,
         .fullness = 16'384,
         .target_bits = 56'384,
         .size_limit = 80'000,
         .filler_bytes = 3'208},
    };
    for (const buffer_case& c : cases) {
        rc_params params = small_params(RC_MODE_CBR);
        params.vbv_size = c.vbv_size;
        controller ctl(params);
        ASSERT_EQ(ctl.rc->params.vbv_size, c.vbv_size);
        ctl.rc->cbr.fullness = c.fullness;
        ctl.rc->cbr.trackers.qp_x65536[c.type] = c.tracker * 65536;
        ctl.rc->cbr.trackers.qp_x65536[RC_TYPE_P] = (c.type == RC_TYPE_P ? c.tracker : c.p_tracker) * 65536;
        ctl.rc->gop.p_since_intra = 5;  // D = 2
        ctl.set_model(c.type, c.newest);
        rc_frame_info picture = picture_of(c.type);
        picture.carried_count = c.carried;
        rc_cbr_picture_qp(*ctl.rc, picture);
        EXPECT_EQ(picture.target_bits, c.target_bits) << c.vbv_size << " holding " << c.fullness;
        EXPECT_EQ(picture.size_limit, c.size_limit) << c.vbv_size << " holding " << c.fullness;
        EXPECT_EQ(picture.filler_bytes, c.filler_bytes) << c.vbv_size << " holding " << c.fullness;
        EXPECT_EQ(picture.qp, c.qp) << c.vbv_size << " holding " << c.fullness;
    }
}

// Average bit rate: a target from the type's share and the balance, the QP of the tracker (the models have learnt
// nothing), intra pictures near the P tracker, and a step of at most D from the newest QP of the type.
TEST(RcModes, ChoosesAnAverageRateQpFromTheBalance) {
    struct balance_case {
        rc_picture_type type = RC_TYPE_P;
        int64_t balance = 0;
        int tracker = 26;
        int p_tracker = 26;
        int newest = 26;
        int p_since_intra = 5;
        int32_t first_p = 0;
        int32_t target_bits = 40'000;
        int qp = 26;
        int32_t qp_high = 34;
        int32_t qp_low = 24;
    };
    const balance_case cases[] = {
        {.balance = 1'000'000, .target_bits = 39'219},     // r = (1,953 x 256 / 320) / 2 = 781
        {.balance = -1'000'000, .target_bits = 41'562},    // not halved when under
        {.balance = 100'000'000, .target_bits = 20'000},   // at most half the share
        {.balance = -100'000'000, .target_bits = 80'000},  // at least minus the share
        // Intra: within the P tracker's 30 - 5 .. 30 + 3, then within 3 of the newest intra QP.
        {.type = RC_TYPE_I,
         .tracker = 20,
         .p_tracker = 30,
         .p_since_intra = 0,
         .target_bits = 160'000,
         .qp = 25,
         .qp_low = 23},
        {.type = RC_TYPE_I,
         .tracker = 40,
         .p_tracker = 30,
         .newest = 32,
         .p_since_intra = 0,
         .target_bits = 160'000,
         .qp = 33,
         .qp_high = 40,
         .qp_low = 29},
        // The first P picture steps from its own QP; later ones by 3 from the newest until three P pictures
        // followed the intra picture, then by 2; the highest QP allowed is the newest + 8, at most 51.
        {.tracker = 20, .newest = 30, .p_since_intra = 1, .first_p = 1, .qp = 20, .qp_high = 28, .qp_low = 17},
        {.tracker = 20, .newest = 30, .p_since_intra = 2, .qp = 27, .qp_high = 38, .qp_low = 27},
        {.tracker = 20, .newest = 30, .p_since_intra = 3, .qp = 28, .qp_high = 38, .qp_low = 28},
        {.tracker = 48, .newest = 48, .qp = 48, .qp_high = 51, .qp_low = 46},
    };
    for (const balance_case& c : cases) {
        controller ctl(small_params(RC_MODE_ABR));
        ctl.rc->abr.balance = c.balance;
        ctl.rc->abr.trackers.qp_x65536[c.type] = c.tracker * 65536;
        if (c.type != RC_TYPE_P) ctl.rc->abr.trackers.qp_x65536[RC_TYPE_P] = c.p_tracker * 65536;
        ctl.rc->gop.p_since_intra = c.p_since_intra;
        ctl.set_model(c.type, c.newest);
        rc_frame_info picture = picture_of(c.type);
        picture.first_p = c.first_p;
        rc_abr_picture_qp(*ctl.rc, picture);
        const std::string row = "type " + std::to_string(c.type) + " balance " + std::to_string(c.balance) +
                                " tracker " + std::to_string(c.tracker);
        EXPECT_EQ(picture.target_bits, c.target_bits) << row;
        EXPECT_EQ(picture.qp, c.qp) << row;
        EXPECT_EQ(picture.qp_high, c.qp_high) << row;
        EXPECT_EQ(picture.qp_low, c.qp_low) << row;
    }
}

// Near the end of a sequence of known length (10,000 pictures) the balance is paid back through the QP: e = |balance|
// / 8 against u = 128 K, K = 40,000 x 256 / 32,000 = 320. The P tracker is at 26, the newest P QP at 29 (23 when
// under), so that the step of 3 keeps the correction in sight. The target takes the balance too.
TEST(RcModes, PaysTheBalanceBackNearTheEnd) {
    constexpr int64_t u = 40'960;
    struct end_game_case {
        int32_t frame_number;
        int64_t balance;
        int32_t target_bits;
        int qp;
        int32_t total_frames = 10'000;
    };
    const end_game_case cases[] = {
        {.frame_number = 9'800, .balance = 8 * u + 8, .target_bits = 39'744, .qp = 28},  // e / u + 1
        {.frame_number = 9'800, .balance = 8 * u, .target_bits = 39'744, .qp = 26},      // e = u: none
        {.frame_number = 9'800, .balance = 8 * 6 * u, .target_bits = 38'464, .qp = 31},  // 7, at most 5
        {.frame_number = 9'745, .balance = 8 * 2 * u, .target_bits = 39'488, .qp = 29},  // the last 255: 3
        {.frame_number = 9'744, .balance = 8 * 2 * u, .target_bits = 39'488, .qp = 28},  // the last 1,023: e / 2u + 1
        {.frame_number = 9'000, .balance = 8 * 6 * u, .target_bits = 38'464, .qp = 29},  // 4, at most 3
        {.frame_number = 8'500, .balance = 8 * 4 * u, .target_bits = 38'976, .qp = 28},  // the last 2,047: e / 4u + 1
        {.frame_number = 8'500, .balance = 8 * 2 * u, .target_bits = 39'488, .qp = 26},  // e = 2u: none
        {.frame_number = 7'600, .balance = 8 * 4 * u + 8, .target_bits = 38'976, .qp = 27},  // the last 2,499: 1
        {.frame_number = 7'500, .balance = 8 * 6 * u, .target_bits = 38'464, .qp = 26},      // earlier: none
        {.frame_number = 9'800, .balance = -8 * 6 * u, .target_bits = 43'072, .qp = 21},     // under: 5 down
        {.frame_number = 9'800, .balance = 8 * 6 * u, .target_bits = 38'464, .qp = 26, .total_frames = 0},
    };
    for (const end_game_case& c : cases) {
        rc_params params = small_params(RC_MODE_ABR);
        params.total_frames = c.total_frames;
        controller ctl(params);
        ctl.rc->abr.balance = c.balance;
        ctl.set_model(RC_TYPE_P, c.balance > 0 ? 29 : 23);
        rc_frame_info picture = picture_of(RC_TYPE_P, c.frame_number);
        rc_abr_picture_qp(*ctl.rc, picture);
        EXPECT_EQ(picture.target_bits, c.target_bits) << c.frame_number << " with " << c.balance;
        EXPECT_EQ(picture.qp, c.qp) << c.frame_number << " with " << c.balance;
    }
}

// The peak limit over a window of 8 pictures at 1,000,000 bit/s: with the coming picture in place of the oldest, the
// window may hold W = 8 x 40,000 = 320,000 bits, and the budget is W less the seven pictures that stay.
TEST(RcModes, RaisesTheQpOnlyWhereThePeakRateWouldBreak) {
    struct peak_case {
        rc_mode mode = RC_MODE_ABR;
        std::vector<int32_t> window;  // bits of the pictures pushed, oldest first
        int qp;
        int newest = 26;
        bool learnt = true;
        int last_qp = 26;
        int expected;
        int32_t size_limit;
        int32_t predicted_bits;
        int32_t qp_high = 99;  // 99: left as it was
        int32_t qp_low = 99;
        int32_t average_bits = RC_UNKNOWN;
    };
    const std::vector<int32_t> eight_of_20k(8, 20'000);
    const std::vector<int32_t> eight_of_40k(8, 40'000);
    const std::vector<int32_t> eight_of_1(8, 1);
    const peak_case cases[] = {
        // Budget 180,000: 65,100 bits at QP 10 are below half of it and below twice the average.
        {.window = eight_of_20k, .qp = 10, .expected = 10, .size_limit = 180'000, .predicted_bits = 65'100},
        // Budget 40,000: the picture is to take 3/4 of it, 30,000, which the model gives QP 17, and one more.
        {.window = eight_of_40k,
         .qp = 10,
         .expected = 18,
         .size_limit = 30'000,
         .predicted_bits = 30'000,
         .qp_high = 32,
         .qp_low = 20},
        {.window = eight_of_40k,
         .qp = 10,
         .newest = 10,
         .expected = 16,
         .size_limit = 30'000,
         .predicted_bits = 30'000,
         .qp_high = 16,
         .qp_low = 4},
        // Budget 5,000 is below a quarter of the average, which stands in: 3/4 of 10,000 gives QP 28, and one more.
        {.window = std::vector<int32_t>(8, 45'000),
         .qp = 26,
         .expected = 29,
         .size_limit = 7'500,
         .predicted_bits = 7'500,
         .qp_high = 32,
         .qp_low = 20},
        // Budget 319,993: 83,000 bits at QP 6 are below half of it but not below twice the average, 80,000; the
        // model gives QP 6 for them, and one more. 74,000 at QP 8 fit.
        {.window = eight_of_1,
         .qp = 6,
         .expected = 7,
         .size_limit = 239'994,
         .predicted_bits = 83'000,
         .qp_high = 32,
         .qp_low = 20},
        {.window = eight_of_1, .qp = 8, .expected = 8, .size_limit = 319'993, .predicted_bits = 74'000},
        // The entry that the coming picture replaces is the oldest: 320,000 - (160,000 - 90,000).
        {.window = {90'000, 10'000, 10'000, 10'000, 10'000, 10'000, 10'000, 10'000},
         .qp = 10,
         .expected = 10,
         .size_limit = 250'000,
         .predicted_bits = 65'100},
        // Nothing pushed yet: no limit.
        {.window = {}, .qp = 26, .expected = 26, .size_limit = INT32_MAX, .predicted_bits = 9'600},
        // A model that predicts nothing keeps the QP under the tighter limit.
        {.window = eight_of_20k, .qp = 26, .learnt = false, .expected = 26, .size_limit = 135'000, .predicted_bits = 0},
        // Constant QP: the average over the four entries counted so far is stored, and the QP range is the newest
        // less 6 when that is above the QP.
        {.mode = RC_MODE_CONSTANT_QP,
         .window = {20'000, 20'000, 20'000},
         .qp = 26,
         .newest = 34,
         .expected = 26,
         .size_limit = 100'000,
         .predicted_bits = 9'600,
         .qp_high = 28,
         .qp_low = 28,
         .average_bits = 40'000},
        // Over the limit, constant QP's highest QP is the last QP + 6.
        {.mode = RC_MODE_CONSTANT_QP,
         .window = eight_of_40k,
         .qp = 10,
         .last_qp = 10,
         .expected = 16,
         .size_limit = 30'000,
         .predicted_bits = 30'000,
         .qp_high = 16,
         .qp_low = 20,
         .average_bits = 40'000},
    };
    for (const peak_case& c : cases) {
        rc_params params = small_params(c.mode);
        params.bit_rate = 500'000;
        params.peak_bit_rate = 1'000'000;
        params.peak_window = 8;
        controller ctl(params);
        ASSERT_EQ(ctl.rc->params.peak_bit_rate, 1'000'000);
        for (const int32_t bits : c.window) rc_peak_window_push(ctl.rc->peak, bits, 1);
        ctl.set_model(RC_TYPE_P, c.newest, c.learnt ? kUnitRatio : 0, c.learnt ? 1000 : 0);
        ctl.rc->last_qp = c.last_qp;
        rc_frame_info picture = picture_of(RC_TYPE_P);
        picture.qp_high = picture.qp_low = 99;
        EXPECT_EQ(rc_peak_limit(*ctl.rc, picture, c.qp), c.expected) << c.mode << " at " << c.qp;
        EXPECT_EQ(picture.size_limit, c.size_limit) << c.mode << " at " << c.qp;
        EXPECT_EQ(picture.predicted_bits, c.predicted_bits) << c.mode << " at " << c.qp;
        EXPECT_EQ(picture.qp_high, c.qp_high) << c.mode << " at " << c.qp;
        EXPECT_EQ(picture.qp_low, c.qp_low) << c.mode << " at " << c.qp;
        EXPECT_EQ(picture.average_bits, c.average_bits) << c.mode << " at " << c.qp;
    }
}

// A model fits its table to the entries of a window, leaving out those far from the fit; three such entries in the
// window mean the scene changed, and everything older goes too. Every picture here is a P picture at QP 26
// (T_P[26] = 86) without header bits, so that its bits x 1024 / complexity is what it brings to the fit.
TEST(RcModes, FitsItsModelWithoutTheOutliers) {
    struct fit_case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> pictures;  // (inter_complexity, bits), oldest first
        int32_t ratio;
        std::vector<int32_t> outliers;  // newest first
    };
    const fit_case cases[] = {
        // Four of 88,064 and one of 264,192 per unit: the first fit of 1,468,006 puts the odd one above 4/3 of its
        // expectation; without it, 88,064 x 1,024 / 86.
        {"one picture thrice as large",
         {{kComplexity, 8'600},
          {kComplexity, 8'600},
          {kComplexity, 25'800},
          {kComplexity, 8'600},
          {kComplexity, 8'600}},
         1'048'576,
         {0, 0, 1, 0, 0}},
        // 102,400 newest, three of 53,248 and two of 100,352: the fit of 918,520 expects 77,141, and 53,938 ..
        // 102,829 around it leave the three small ones out, and with them both older ones. The newest alone remains.
        {"three small ones end the window",
         {{kComplexity, 9'800},
          {kComplexity, 9'800},
          {kComplexity, 5'200},
          {kComplexity, 5'200},
          {kComplexity, 5'200},
          {kComplexity, 10'000}},
         1'219'274,
         {0, 1, 1, 1, 1, 1}},
        // The complexity triples: the window of 5 shrinks to (100 x 5 + 150) / 300 = 2, the newest and the one
        // before: 1,024 x (102,400 + 88,064) / 172.
        // Right after the first picture a tripled complexity would leave a window of (100 x 2 + 150) / 300 = 1;
        // it keeps 2.
        {"a jump at the second picture", {{kComplexity, 8'600}, {3 * kComplexity, 30'000}}, 1'133'925, {0, 0}},
        {"a jump in complexity",
         {{kComplexity, 8'600},
          {kComplexity, 8'600},
          {kComplexity, 8'600},
          {kComplexity, 8'600},
          {3 * kComplexity, 30'000}},
         1'133'925,
         {0, 0}},
    };
    for (const fit_case& c : cases) {
        rc_model models[RC_TYPE_COUNT];
        rc_models_init(models, rc_codec_range(RC_CODEC_H264), 26);
        rc_model& model = models[RC_TYPE_P];
        for (const auto& [complexity, bits] : c.pictures) {
            rc_frame_info picture = picture_of(RC_TYPE_P);
            picture.inter_complexity = complexity;
            picture.qp = 26;
            rc_model_update(model, rc_codec_range(RC_CODEC_H264), picture, result_of(RC_TYPE_P, bits));
        }
        EXPECT_EQ(model.ratio, c.ratio) << c.name;
        std::vector<int32_t> outliers(static_cast<size_t>(model.count));
        for (int i = 0; i < model.count; ++i) outliers[i] = model.entries[i].outlier;
        EXPECT_EQ(outliers, c.outliers) << c.name;
    }
}

}  // namespace
}  // namespace orbu
