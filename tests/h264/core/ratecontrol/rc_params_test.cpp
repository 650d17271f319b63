/*
 * Checks how rc_validate_params completes, corrects or refuses a parameter record. Each test
 * starts from blank, sets whichever fields it studies, runs the validation and reads the outcome
 * back from the same record, because the function writes its corrections in place. A record that
 * has been validated therefore no longer holds the caller's input, which is why the tests build a
 * new one for a new case. RC_PARAMS_REFUSED is the return value that marks a record as unusable.
 */
#include <gtest/gtest.h>

#include <climits>

#include "h264/core/ratecontrol/rc_params.h"

namespace orbu {
namespace {

// Zeroing the record makes every field count as not given. The size has to be filled in even so,
// because a record whose size is 0 is refused.
rc_params blank(rc_mode mode) {
    rc_params params = {};
    params.size = sizeof(rc_params);
    params.mode = mode;
    return params;
}

int32_t dummy_callback(void*, int32_t length, int32_t, void*) { return length; }

TEST(RcParams, CompletesAnEmptyRecord) {
    rc_params params = blank(RC_MODE_CONSTANT_QP);
    EXPECT_EQ(rc_validate_params(&params), 0xC1073);
    EXPECT_EQ(params.codec_id, RC_CODEC_H264);
    EXPECT_EQ(params.time_scale, 25);
    EXPECT_EQ(params.width_mbs, 22);
    EXPECT_EQ(params.height_mbs, 18);
    EXPECT_EQ(params.qp, 0);
    EXPECT_EQ(params.bit_rate, 600'000);
    EXPECT_EQ(params.min_gop, 0);
    EXPECT_EQ(params.max_gop, 300);
    EXPECT_EQ(params.min_b_run, 0);
    EXPECT_EQ(params.max_b_run, 1);
    EXPECT_EQ(params.min_qp, 6);
    EXPECT_EQ(params.max_qp, 51);
    EXPECT_EQ(params.scene_cut_threshold, 50);
    EXPECT_EQ(params.peak_bit_rate, RC_NO_PEAK_LIMIT);
    EXPECT_EQ(params.peak_window, 0);  // there is no peak to measure
    EXPECT_EQ(params.total_frames, 0);
    // The buffer fields follow the bit rate outside constant bit rate.
    EXPECT_EQ(params.vbv_size, 374'784);
    EXPECT_EQ(params.vbv_occupancy, 123'648);
    EXPECT_EQ(params.vbv_occupancy_percent, 25);
}

TEST(RcParams, SwapsCrossedLimits) {
    rc_params params = blank(RC_MODE_ABR);
    // Crossed QP and GOP limits are exchanged, so both given values survive. The B runs of 9 and 7
    // both lie above the longest run allowed, so both end at 5.
    params.min_qp = 40;
    params.max_qp = 30;
    params.min_gop = 200;
    params.max_gop = 50;
    params.max_b_run = 9;
    params.min_b_run = 7;
    rc_validate_params(&params);
    EXPECT_EQ(params.min_qp, 30);
    EXPECT_EQ(params.max_qp, 40);
    EXPECT_EQ(params.min_gop, 50);
    EXPECT_EQ(params.max_gop, 200);
    EXPECT_EQ(params.max_b_run, 5);
    EXPECT_EQ(params.min_b_run, 5);
}

TEST(RcParams, RaisesAPeakTooCloseToTheAverage) {
    struct row {
        rc_mode mode;
        int32_t peak;
        int32_t expected;
    };
    // With an average of 1,000,000, a peak of 500,000 is raised to four thirds of the average,
    // 1,333,333 after truncation, while a peak equal to the average stands. Constant QP has no
    // average to compare with and keeps its peak, 0 means no limit, and 2,000,000,000 is cut to
    // 100,000,000.
    for (const row& r : {row{RC_MODE_ABR, 500'000, 1'333'333}, row{RC_MODE_ABR, 1'000'000, 1'000'000},
                         row{RC_MODE_CONSTANT_QP, 500'000, 500'000}, row{RC_MODE_ABR, 0, RC_NO_PEAK_LIMIT},
                         row{RC_MODE_CBR, 2'000'000'000, 100'000'000}}) {
        rc_params params = blank(r.mode);
        params.bit_rate = 1'000'000;
        params.peak_bit_rate = r.peak;
        rc_validate_params(&params);
        EXPECT_EQ(params.peak_bit_rate, r.expected) << r.peak;
    }
}

TEST(RcParams, SizesThePeakWindowOnlyForAPeak) {
    rc_params params = blank(RC_MODE_ABR);
    params.peak_bit_rate = 2'000'000;
    rc_validate_params(&params);
    // A peak without a window gets 32. The next case shows the upper bound, where 5000 becomes
    // 1000.
    EXPECT_EQ(params.peak_window, 32);

    params = blank(RC_MODE_ABR);
    params.peak_bit_rate = 2'000'000;
    params.peak_window = 5000;
    rc_validate_params(&params);
    EXPECT_EQ(params.peak_window, 1000);

    params = blank(RC_MODE_ABR);
    params.peak_window = -7;  // no peak: the window stays as given and is never used
    rc_validate_params(&params);
    EXPECT_EQ(params.peak_window, -7);
}

TEST(RcParams, GivesConstantBitRateAPositiveBuffer) {
    struct row {
        int32_t size;
        int32_t expected;
    };
    // 2 Mbit/s suggests 1,251,024 bytes, 1,249,280 in whole 2,048-byte units. No negative size is used as it is.
    for (const row& r : {row{0, 1'249'280}, row{-1'000'000, 1'249'280}, row{-100, 100'352}, row{1, 2'048},
                         row{INT32_MAX, INT32_MAX / 2048 * 2048}, row{500'000, 499'712}}) {
        rc_params params = blank(RC_MODE_CBR);
        params.bit_rate = 2'000'000;
        params.vbv_size = r.size;
        EXPECT_NE(rc_validate_params(&params), RC_PARAMS_REFUSED);
        EXPECT_EQ(params.vbv_size, r.expected) << r.size;
        // Whatever size was asked for, the starting occupancy must be positive, a multiple of 8
        // and no larger than the corrected buffer.
        EXPECT_GT(params.vbv_occupancy, 0);
        EXPECT_EQ(params.vbv_occupancy % 8, 0);
        EXPECT_LE(params.vbv_occupancy, params.vbv_size);
    }
}

TEST(RcParams, RefusesTwoPassModesWithoutTheirCallbacks) {
    rc_params params = blank(RC_MODE_FIRST_PASS);
    EXPECT_EQ(rc_validate_params(&params), RC_PARAMS_REFUSED);
    params = blank(RC_MODE_SECOND_PASS);
    // A second pass needs to read, so a write callback alone does not satisfy it.
    params.write_callback = dummy_callback;
    EXPECT_EQ(rc_validate_params(&params), RC_PARAMS_REFUSED);
    params = blank(RC_MODE_SAMPLED_FIRST_PASS);
    params.write_callback = dummy_callback;
    EXPECT_EQ(rc_validate_params(&params), RC_PARAMS_REFUSED);  // of unknown length
    // Only the length was lacking: the same record passes once total_frames is set, although it
    // was refused just before.
    params.total_frames = 100;
    EXPECT_NE(rc_validate_params(&params), RC_PARAMS_REFUSED);
    // Clearing the size of a record that has just passed shows that the size alone is enough to
    // refuse it.
    params.size = 0;
    EXPECT_EQ(rc_validate_params(&params), RC_PARAMS_REFUSED);
    EXPECT_EQ(rc_validate_params(nullptr), RC_PARAMS_REFUSED);
}

}  // namespace
}  // namespace orbu
