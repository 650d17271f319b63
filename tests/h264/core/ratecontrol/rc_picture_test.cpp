/*
 * Drives a rate controller through the cycle of one picture, which is analyse, start, QP choice
 * and end, and checks the decisions it leaves in rc_frame_info and rc_context. Tests that need
 * only a coded sequence let the synthetic coder run the cycle, while the others make the calls by
 * hand so that they can read or alter the picture between two steps. The context carries its
 * history from picture to picture, so the pictures coded first decide what a later one may become.
 * Each case therefore gets a controller of its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "h264/core/ratecontrol/rate_controller.h"
#include "h264/core/ratecontrol/rc_context.h"
#include "tests/h264/core/ratecontrol/synthetic_coder.h"

namespace orbu {
namespace {

using testing::coded_picture;
using testing::scene;
using testing::synthetic_coder;

// Owns the context for the length of a test. It must not be copied, because both copies would
// destroy the same rc; helpers take it by reference.
struct controller {
    explicit controller(rc_params params)
        : coder(params.width_mbs > 0 ? params.width_mbs : 22, params.height_mbs > 0 ? params.height_mbs : 18) {
        result = rc_create(&params, &rc);
    }
    ~controller() {
        // After a refused creation rc is still null and there is nothing to destroy.
        if (rc != nullptr) rc_destroy(rc);
    }
    rc_context* rc = nullptr;
    rc_result result;
    synthetic_coder coder;
};

// Codes pictures 0 to count - 1 and returns one letter for each that the coder reports as coded.
// Numbering restarts at 0 on every call, so a test that goes on by hand continues with picture
// number count.
std::string types_of(controller& c, int count, const scene& content = {}) {
    std::string types;
    for (int f = 0; f < count; ++f) {
        coded_picture picture;
        if (c.coder.code(c.rc, f, content, &picture)) types += "IPB"[picture.type];
    }
    return types;
}

TEST(RcPicture, RefusesBadRecordsAndChangesNothing) {
    rc_params params = testing::cif_params(RC_MODE_ABR);
    rc_context* rc = nullptr;
    EXPECT_EQ(rc_create(&params, nullptr), RC_ERR_ARGUMENT);
    EXPECT_EQ(rc_create(nullptr, &rc), RC_ERR_ARGUMENT);
    // This record is refused for its content, not for a null pointer, and rc must still come back
    // untouched.
    params.mode = RC_MODE_SECOND_PASS;  // no reader
    EXPECT_EQ(rc_create(&params, &rc), RC_ERR_ARGUMENT);
    EXPECT_EQ(rc, nullptr);

    controller c(testing::cif_params(RC_MODE_ABR));
    ASSERT_EQ(c.result, RC_OK);
    rc_frame_info& info = c.coder.fresh_picture(0, {});
    info.duration = 0;
    EXPECT_EQ(rc_picture_analyse(c.rc, &info), RC_ERR_ARGUMENT);
    // A refused call must leave the picture undecided, so that the caller can correct it and try
    // again.
    EXPECT_EQ(info.state, RC_STATE_UNDECIDED);
    info.duration = 1;
    info.frame_number = -1;
    EXPECT_EQ(rc_picture_start(c.rc, &info, nullptr), RC_ERR_ARGUMENT);
    // Duration and number are valid again, so the next refusal can come only from the state.
    info.frame_number = 0;
    const rc_picture_result result = synthetic_coder::result_of(1000, 0, RC_TYPE_I);
    EXPECT_EQ(rc_picture_end(c.rc, &info, &result), RC_ERR_ARGUMENT);  // never analysed: state -1
    info.state = RC_STATE_CODE;
    // The picture types run from 0 to 2, so 3 is the first value outside them. The state is set
    // first to get past the check above.
    info.type = static_cast<rc_picture_type>(3);
    EXPECT_EQ(rc_picture_end(c.rc, &info, &result), RC_ERR_ARGUMENT);
    EXPECT_EQ(rc_get_control(c.rc, nullptr), RC_ERR_DATA);
}

TEST(RcPicture, RecodesAnOversizedPictureOnceAndNeverAtALowerQp) {
    for (const int qp : {30, 51}) {
        rc_params params = testing::cif_params(RC_MODE_ABR);
        // Equal limits pin the QP, so any change seen below comes from the recoding alone. 51 is
        // the highest QP and cannot be raised further.
        params.min_qp = params.max_qp = params.qp = qp;
        controller c(params);
        ASSERT_EQ(c.result, RC_OK);
        rc_frame_info& info = c.coder.fresh_picture(0, {});
        ASSERT_EQ(rc_picture_analyse(c.rc, &info), RC_OK);
        ASSERT_EQ(rc_picture_start(c.rc, &info, nullptr), RC_OK);
        ASSERT_EQ(rc_picture_qp(c.rc, &info), RC_OK);
        ASSERT_EQ(info.qp, qp);
        ASSERT_GT(info.size_limit, 0);
        // Kept apart from info, so that both codings are measured against the limit that applied
        // to the first.
        const int32_t limit = info.size_limit;

        // Just over the limit: the table asks for the same QP, which is raised by one all the same.
        rc_picture_result result = synthetic_coder::result_of(limit + 8, 0, RC_TYPE_I);
        EXPECT_EQ(rc_picture_end(c.rc, &info, &result), RC_REENCODE) << qp;
        // From 30 the QP goes to 31, although max_qp is 30. From 51 it stays at 51, and the
        // picture is still coded again.
        EXPECT_EQ(info.qp, std::min(qp + 1, 51));
        EXPECT_EQ(info.reencoded, 1);
        // The second coding is accounted however large it is, above max_qp too.
        ASSERT_EQ(rc_picture_qp(c.rc, &info), RC_OK);
        EXPECT_EQ(info.qp, std::min(qp + 1, 51));
        result = synthetic_coder::result_of(100 * limit, 0, RC_TYPE_I);
        // The picture is 100 times over the limit, yet it is accepted because reencoded is already
        // 1. Without that stop an encoder could loop for ever on a picture that never fits.
        EXPECT_EQ(rc_picture_end(c.rc, &info, &result), RC_OK);
        rc_statistics stats = {};
        stats.size = sizeof stats;
        ASSERT_EQ(rc_get_statistics(c.rc, &stats), RC_OK);
        // The rejected first coding must not enter the statistics, so one picture counts once and
        // its size is that of the second coding.
        EXPECT_EQ(stats.types[RC_TYPE_I].count, 1);
        EXPECT_EQ(stats.last_bits, 100 * limit);
    }
}

TEST(RcPicture, RecodesAtAQpThatTheTableExpectsToFit) {
    controller c(testing::cif_params(RC_MODE_ABR));
    rc_frame_info& info = c.coder.fresh_picture(0, {});
    rc_picture_analyse(c.rc, &info);
    rc_picture_start(c.rc, &info, nullptr);
    rc_picture_qp(c.rc, &info);
    // Four times too large: the intra table falls to a quarter of its value at QP 26 between QP 38 and 39.
    const rc_picture_result result = synthetic_coder::result_of(4 * info.size_limit, 0, RC_TYPE_I);
    EXPECT_EQ(rc_picture_end(c.rc, &info, &result), RC_REENCODE);
    // At QP 38 the expected size is still over the limit, so the choice has to round up to the
    // next whole QP.
    EXPECT_EQ(info.qp, 39);
}

TEST(RcPicture, KeepsBPicturesWithinThreeQpOfTheirReferences) {
    rc_params params = testing::cif_params(RC_MODE_CONSTANT_QP);
    params.qp = 10;
    params.min_qp = 1;
    controller c(params);
    for (const auto& [frame, type, qp] : {std::tuple{0, RC_TYPE_I, 20}, std::tuple{1, RC_TYPE_P, 30}}) {
        rc_frame_info& info = c.coder.fresh_picture(frame, {}, type);
        rc_picture_analyse(c.rc, &info);
        rc_picture_start(c.rc, &info, nullptr);
        // Type and QP are overwritten after rc_picture_start, so that the references end at
        // exactly 20 and 30 whatever the controller had decided. The small result of 1000 bits
        // keeps the pictures clear of a recoding.
        info.type = type;
        info.qp = qp;
        const rc_picture_result result = synthetic_coder::result_of(1000, 0, type);
        ASSERT_EQ(rc_picture_end(c.rc, &info, &result), RC_OK);
    }
    rc_frame_info& b = c.coder.fresh_picture(2, {}, RC_TYPE_B);
    rc_picture_analyse(c.rc, &b);
    b.type = RC_TYPE_B;
    // This picture skips rc_picture_start, so the type and state it would have decided are set by
    // hand.
    b.state = RC_STATE_CODE;
    b.qp = 10;
    ASSERT_EQ(rc_picture_qp(c.rc, &b), RC_OK);
    // The requested 10 is allowed by min_qp but lies far below both references. It is lifted to
    // 23, three above the lower of them.
    EXPECT_EQ(b.qp, 23);
}

TEST(RcPicture, BuildsTheGopFromWhatThePreviousPictureExplains) {
    rc_params params = testing::cif_params(RC_MODE_CONSTANT_QP);
    params.max_b_run = 3;
    params.max_gop = 12;
    // With a range of 0 no scene cut can add an intra picture, so max_gop alone places them.
    params.gop_range = 0;
    {
        controller c(params);
        // Each picture repeats the last: its macroblock means fit perfectly.
        EXPECT_EQ(types_of(c, 14), "IBBBPBBBPBBBIB");
    }
    params.b_pictures = 0;
    {
        controller c(params);
        EXPECT_EQ(types_of(c, 6), "IPPPPP");
    }
    // b_pictures is still 0 from the case before, so with P pictures gone too only intra pictures
    // remain.
    params.p_pictures = 0;
    {
        controller c(params);
        EXPECT_EQ(types_of(c, 4), "IIII");
    }
}

TEST(RcPicture, CutsToAnIntraPictureOnlyAfterTheShortestGop) {
    rc_params params = testing::cif_params(RC_MODE_CONSTANT_QP);
    params.b_pictures = 0;
    params.min_gop = 5;
    params.max_gop = 300;
    // 295 is the distance from min_gop to max_gop; 0 leaves no room for a cut.
    for (const int32_t range : {295, 0}) {
        params.gop_range = range;
        controller c(params);
        std::string types;
        for (int f = 0; f < 10; ++f) {
            scene content;
            content.mean_luma = f % 2 == 0 ? 20 : 200;  // a new scene at every picture
            coded_picture picture;
            c.coder.code(c.rc, f, content, &picture);
            types += "IPB"[picture.type];
        }
        EXPECT_EQ(types, range > 0 ? "IPPPPPIPPP" : "IPPPPPPPPP") << range;
    }
}

TEST(RcPicture, PromotesAHeldBPictureWithoutCountingItAgain) {
    rc_params params = testing::cif_params(RC_MODE_ABR);
    params.max_b_run = 3;
    controller c(params);
    types_of(c, 2);  // I, then a B picture that the encoder will promote
    rc_frame_info& b = c.coder.fresh_picture(2, {});
    rc_picture_analyse(c.rc, &b);
    rc_picture_start(c.rc, &b, nullptr);
    ASSERT_EQ(b.type, RC_TYPE_B);
    // The copy is taken after rc_picture_start, which has already counted the picture as a B
    // picture. Promotion may change the type but not move these counters on, or the following
    // pictures would be planned from a wrong position.
    const rc_gop_state before = c.rc->gop;
    ASSERT_EQ(rc_picture_promote(c.rc, &b), RC_OK);
    EXPECT_EQ(b.type, RC_TYPE_P);
    EXPECT_EQ(c.rc->gop.b_run, before.b_run);
    EXPECT_EQ(c.rc->gop.since_intra, before.since_intra);
    EXPECT_EQ(c.rc->gop.next_type, before.next_type);
}

TEST(RcPicture, KeepsTheSizesItWasCreatedWith) {
    rc_params params = testing::cif_params(RC_MODE_ABR);
    params.peak_bit_rate = 2'000'000;
    params.peak_window = 4;
    controller c(params);
    rc_params larger = params;
    larger.width_mbs = 120;
    larger.height_mbs = 68;
    larger.peak_window = 1000;
    // The call succeeds and leaves out the fields that determine buffer sizes. Accepting them
    // would let later pictures write past memory allocated for 22 by 18 macroblocks and a window
    // of 4.
    ASSERT_EQ(rc_set_params(c.rc, &larger), RC_OK);
    EXPECT_EQ(c.rc->params.width_mbs, 22);
    EXPECT_EQ(c.rc->params.height_mbs, 18);
    EXPECT_EQ(c.rc->params.peak_window, 4);
    // Twenty pictures are well over the window of 4, so its entries have to be reused.
    EXPECT_EQ(types_of(c, 20).size(), 20u);  // the memory checker watches the buffers
}

TEST(RcPicture, HasNoPeakRingWithoutAPeakRate) {
    rc_params params = testing::cif_params(RC_MODE_ABR);
    params.peak_window = 0;  // as every built-in template has it
    controller c(params);
    ASSERT_EQ(c.result, RC_OK);
    EXPECT_EQ(c.rc->peak.entries, nullptr);
    // Coding must also work while the ring is null, so each use of it has to depend on there being
    // a peak rate.
    EXPECT_EQ(types_of(c, 10).size(), 10u);
}

TEST(RcPicture, HoldsAConstantQpUnderThePeakRate) {
    rc_params params = testing::cif_params(RC_MODE_CONSTANT_QP);
    params.qp = 20;
    params.peak_bit_rate = 600'000;
    params.peak_window = 25;
    params.b_pictures = 0;
    controller c(params);
    scene content;
    content.bits_at_26 = 200'000;  // 80 kbit per P picture at QP 20: 2 Mbit/s
    int64_t bits = 0;
    int last_qp = 0;
    for (int f = 0; f < 200; ++f) {
        coded_picture picture;
        c.coder.code(c.rc, f, content, &picture);
        // The first 100 pictures give the QP time to settle and are left out of the measurement.
        if (f >= 100) bits += picture.bits;
        last_qp = picture.qp;
    }
    EXPECT_GT(last_qp, 20);
    // The sum over 100 pictures, divided by 100 and multiplied by 25 pictures per second, gives
    // bits per second. The average may exceed the peak by a tenth, up to 660,000. At 600,000 a
    // picture has 24,000 bits on average, so 80,000 at QP 20 cannot be kept up.
    EXPECT_LT(bits * 25 / 100, 600'000 * 11 / 10);
}

// Every macroblock brightens by the same factor from one picture to the next.
void brighten(rc_frame_info& info, int count, int frame, double gain) {
    for (int i = 0; i < count; ++i) {
        rc_mb_entry& entry = info.mb_entries[i];
        // Spreads the base luma over all values from 40 to 100, since a gain can be told from a
        // plain offset only if the macroblocks differ. At a gain of 1.15 picture 3 reaches about
        // 152, which still fits in eight bits.
        const double base = 40 + (i * 37) % 61;
        const double before = base * std::pow(gain, frame - 1);
        entry.ref_mean_luma = static_cast<uint8_t>(std::lround(before));
        entry.mean_luma = static_cast<uint8_t>(std::lround(before * gain));
        entry.ref_mean_cb = entry.mean_cb = entry.ref_mean_cr = entry.mean_cr = static_cast<uint8_t>(100 + i % 50);
    }
}

TEST(RcPicture, FindsABrighteningFadeAndTheWeightsThatFollowIt) {
    for (const int32_t weighted : {1, 0}) {
        rc_params params = testing::cif_params(RC_MODE_CONSTANT_QP);
        params.weighted_prediction = weighted;
        controller c(params);
        for (int f = 0; f < 4; ++f) {
            rc_frame_info& info = c.coder.fresh_picture(f, {});
            brighten(info, c.coder.mb_count(), f, 1.15);
            ASSERT_EQ(rc_picture_analyse(c.rc, &info), RC_OK);
            for (int i = 0; i < c.coder.mb_count(); ++i) info.mb_entries[i].inter_cost = 1000;
            ASSERT_EQ(rc_picture_start(c.rc, &info, nullptr), RC_OK);
            if (f == 0) continue;  // the first picture meets the flat start
            // The setting governs only whether the fade is reported. The fit and the weight below
            // are measured in both cases.
            EXPECT_EQ(info.fade, weighted) << f;
            EXPECT_NEAR(info.luma_fit, 1024, 10) << f;
            // Weights are scaled so that 1024 means no change: 1.15 * 1024 is about 1178. The
            // tolerance absorbs the rounding of the means to whole numbers.
            EXPECT_NEAR(info.luma_weight, 1178, 20) << f;
            // A fade to be weighted ends a B run before it starts.
            if (f == 1) {
                EXPECT_EQ(info.type, weighted ? RC_TYPE_P : RC_TYPE_B);
            }
            EXPECT_EQ(info.cb_weight, 0) << f;  // chroma stays: no fade of its own, so no weights stored
        }
    }
}

TEST(RcPicture, MeasuresNothingWithoutMacroblocks) {
    controller c(testing::cif_params(RC_MODE_ABR));
    // One coded picture comes first, so the values below are missing for want of macroblocks and
    // not for want of a predecessor.
    types_of(c, 1);
    rc_frame_info& info = c.coder.fresh_picture(1, {});
    info.mb_entries = nullptr;
    ASSERT_EQ(rc_picture_analyse(c.rc, &info), RC_OK);
    ASSERT_EQ(rc_picture_start(c.rc, &info, nullptr), RC_OK);
    // RC_UNKNOWN keeps a measure that was not taken apart from a real 0. The intra share and the
    // fade flag have no such value and fall back to 0.
    EXPECT_EQ(info.act4_sum, RC_UNKNOWN);
    EXPECT_EQ(info.inter_complexity, RC_UNKNOWN);
    EXPECT_EQ(info.intra_share, 0);
    EXPECT_EQ(info.fade, 0);
    EXPECT_EQ(info.luma_fit, RC_UNKNOWN);
}

TEST(RcPicture, CodesSmoothAreasFinerAtTheHighestPsychovisualLevel) {
    rc_params params = testing::cif_params(RC_MODE_CONSTANT_QP);
    params.psy_level = 2;
    // Without B pictures, picture 1 is certain to be a P picture, and the expected offset is read
    // from the P table.
    params.b_pictures = 0;
    controller c(params);
    types_of(c, 1);
    scene flat;
    flat.act4 = 0;
    flat.act16 = 0;
    rc_frame_info& info = c.coder.fresh_picture(1, flat);
    rc_picture_analyse(c.rc, &info);
    rc_picture_start(c.rc, &info, nullptr);
    ASSERT_EQ(info.type, RC_TYPE_P);
    // At QP 26 the P table reaches 1.3 times its value two QP lower.
    for (int i = 0; i < c.coder.mb_count(); ++i) ASSERT_EQ(info.mb_entries[i].qp_offset, -2) << i;
}

TEST(RcPicture, ReportsWhatItAccounted) {
    controller c(testing::cif_params(RC_MODE_ABR));
    types_of(c, 25);
    rc_statistics stats = {};
    stats.size = sizeof stats;
    ASSERT_EQ(rc_get_statistics(c.rc, &stats), RC_OK);
    EXPECT_EQ(stats.last_frame_number, 24);
    // The three counts must add up to the pictures coded, so none is lost and none that was coded
    // twice is counted twice.
    EXPECT_EQ(stats.types[RC_TYPE_I].count + stats.types[RC_TYPE_P].count + stats.types[RC_TYPE_B].count, 25);
    EXPECT_EQ(stats.picture_rate_x100, 2500);
    // The 25 pictures last exactly one second, so the rate must equal the bits of the whole
    // stream. The tolerance allows one byte for each picture.
    EXPECT_NEAR(stats.bit_rate, c.coder.stream_bits(), 8 * 25);  // one second of pictures, in whole bytes
    EXPECT_LE(stats.types[RC_TYPE_P].lowest_qp, stats.types[RC_TYPE_P].highest_qp);
    // The caller has to set the size before every call; a record with size 0 is refused even
    // though it was filled a moment ago.
    stats.size = 0;
    EXPECT_EQ(rc_get_statistics(c.rc, &stats), RC_ERR_ARGUMENT);
}

}  // namespace
}  // namespace orbu
