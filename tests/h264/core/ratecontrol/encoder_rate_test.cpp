// How the encoder runs its rate controllers: one for each pass, from the parameter block and the statistics.
#include <gtest/gtest.h>

#include <vector>

#include "h264/core/ratecontrol/rc_context.h"
#include "h264/core/records/enc_context.h"
#include "h264/orbu.h"
#include "tests/h264/core/ratecontrol/caller_statistics.h"

namespace orbu {
namespace {

using testing::caller_statistics;

orbu_params small_params(int rate_mode) {
    orbu_params p = testing::clip_params(64, 48, rate_mode, 500'000);
    p.Quality = 6;
    return p;
}

struct encoder {
    explicit encoder(const orbu_params& params) { opened = orbu_open(&params, &handle); }
    ~encoder() { orbu_close(&handle); }
    enc_context& context() const { return *context_of(handle); }
    const rc_params& controller() const { return context().rate.controller->params; }

    orbu_handle handle = nullptr;
    int opened;
};

TEST(EncoderRate, KeepsTheCallersBufferOccupancyForLaterPasses) {
    orbu_params p = small_params(ORBU_RATE_CONSTANT_BIT_RATE);
    p.nVbvBufferSize = 524'288;
    p.nVbvBufferOccupancy = 262'144;
    encoder e(p);
    ASSERT_EQ(e.opened, ORBU_OK);
    orbu_params out = {};
    out.nSize = sizeof out;
    ASSERT_EQ(orbu_get_params(e.handle, &out), ORBU_OK);
    EXPECT_EQ(out.nVbvBufferOccupancy, 50);  // reported as the target fullness
    EXPECT_EQ(e.controller().vbv_occupancy, 262'144);

    ASSERT_EQ(orbu_reset(e.handle), ORBU_OK);
    EXPECT_EQ(e.controller().vbv_occupancy, 262'144);
    EXPECT_EQ(e.controller().vbv_occupancy_percent, 50);
}

TEST(EncoderRate, ReportsTheControllersCorrections) {
    orbu_params p = small_params(ORBU_RATE_AVERAGE_BIT_RATE);
    p.nMinQuantizer = 0;
    p.nMaxBitRate = 100'000;  // below three quarters of the bit rate
    p.nMinGopSize = 2;
    encoder e(p);
    ASSERT_EQ(e.opened, ORBU_OK);
    orbu_params out = {};
    out.nSize = sizeof out;
    ASSERT_EQ(orbu_get_params(e.handle, &out), ORBU_OK);
    EXPECT_EQ(out.nMinQuantizer, 6);
    EXPECT_EQ(out.nVbvBufferOccupancy, 25);
    EXPECT_EQ(out.nMaxBitRate, 666'666);
    EXPECT_EQ(out.nMaxBitRatePictures, 8);
    EXPECT_EQ(out.nMinGopSize, 5);
}

// The controller's record follows the parameter block: the picture in macroblocks, the features as switches, the
// GOP's range, the buffer's occupancy as a share of its size, and a length of 2^31 - 1 as unknown (0).
TEST(EncoderRate, BuildsTheControllersRecordFromTheParameterBlock) {
    struct row {
        const char* name;
        void (*set)(orbu_params&);
        int32_t rc_params::*word;
        int32_t expected;
    };
    const row rows[] = {
        {"width", [](orbu_params&) {}, &rc_params::width_mbs, 4},
        {"height", [](orbu_params&) {}, &rc_params::height_mbs, 3},
        {"time scale", [](orbu_params& p) { p.nFrameRateNum = 30; }, &rc_params::time_scale, 30},
        {"P pictures", [](orbu_params& p) { p.Feature |= FEATURE_P_PICTURES; }, &rc_params::p_pictures,
         FEATURE_P_PICTURES},
        {"no B pictures", [](orbu_params& p) { p.Feature = FEATURE_INTRA_PREDICTION | FEATURE_P_PICTURES; },
         &rc_params::b_pictures, 0},
        {"B pictures", [](orbu_params& p) { p.Feature |= FEATURE_B_PICTURES | FEATURE_P_PICTURES; },
         &rc_params::b_pictures, FEATURE_B_PICTURES},
        {"weighted prediction", [](orbu_params& p) { p.Feature |= FEATURE_WEIGHTED_PREDICTION | FEATURE_P_PICTURES; },
         &rc_params::weighted_prediction, FEATURE_WEIGHTED_PREDICTION},
        {"GOP range",
         [](orbu_params& p) {
             p.nMinGopSize = 10;
             p.nMaxGopSize = 100;
         },
         &rc_params::gop_range, 90},
        {"occupancy share",
         [](orbu_params& p) {
             p.nVbvBufferSize = 524'288;
             p.nVbvBufferOccupancy = 131'072;
         },
         &rc_params::vbv_occupancy_percent, 25},
        {"no buffer", [](orbu_params& p) { p.nVbvBufferSize = 0; }, &rc_params::vbv_occupancy_percent, 25},
        {"peak rate", [](orbu_params& p) { p.nMaxBitRate = 2'000'000; }, &rc_params::peak_bit_rate, 2'000'000},
        {"peak window",
         [](orbu_params& p) {
             p.nMaxBitRate = 2'000'000;
             p.nMaxBitRatePictures = 50;
         },
         &rc_params::peak_window, 50},
        {"length", [](orbu_params& p) { p.nTotalFrames = 500; }, &rc_params::total_frames, 500},
        {"length 2^31 - 1", [](orbu_params& p) { p.nTotalFrames = INT32_MAX; }, &rc_params::total_frames, 0},
        {"unknown length", [](orbu_params& p) { p.nTotalFrames = 0; }, &rc_params::total_frames, ORBU_UNKNOWN_LENGTH},
    };
    for (const row& r : rows) {
        orbu_params p = small_params(ORBU_RATE_CONSTANT_BIT_RATE);
        r.set(p);
        encoder e(p);
        ASSERT_EQ(e.opened, ORBU_OK) << r.name;
        EXPECT_EQ(e.controller().*r.word, r.expected) << r.name;
    }
}

// An intra picture has no inter costs, which the controller reads as the largest; a picture after a gap in the
// numbers lasts its share of the gap.
TEST(EncoderRate, HandsTheControllerEachPicturesDurationAndCosts) {
    orbu_params p = small_params(ORBU_RATE_CONSTANT_QP);
    encoder e(p);
    ASSERT_EQ(e.opened, ORBU_OK);
    std::vector<uint8_t> y(64 * 48, 100), chroma(32 * 24, 128);
    const auto code = [&](int32_t number) {
        orbu_picture_in picture = {sizeof picture, y.data(), chroma.data(), chroma.data()};
        picture.picture_number = number;
        picture.flags = number == 0 ? 0u : uint32_t{ORBU_PICTURE_INTRA};
        ASSERT_EQ(orbu_encode_picture(e.handle, &picture), ORBU_OK);
        orbu_nal_desc unit = {sizeof unit};
        while (orbu_output_pending(e.handle)) ASSERT_EQ(orbu_get_nal(e.handle, nullptr, 0, 0, &unit), ORBU_OK);
    };
    const rc_context& rc = *e.context().rate.controller;
    code(0);
    EXPECT_EQ(rc.previous.inter_cost_sum, 12 * 65535);  // 4 x 3 macroblocks
    EXPECT_EQ(rc.counters.total_duration, 1);
    code(3);  // three ticks since picture 0, over three pictures
    EXPECT_EQ(rc.counters.total_duration, 2);
}

TEST(EncoderRate, CountsTheRateControllerInTheEncodersMemoryWhileItHoldsIt) {
    struct row {
        int rate_mode;
        int32_t peak;
    };
    for (const row r : {row{ORBU_RATE_AVERAGE_BIT_RATE, 1'000'000}, row{ORBU_RATE_TWO_PASS, 0}}) {
        orbu_params p = small_params(r.rate_mode);
        p.nMaxBitRate = r.peak;  // a peak window is one more block
        p.nTotalFrames = 10;
        encoder e(p);
        ASSERT_EQ(e.opened, ORBU_OK) << r.rate_mode;
        const uint32_t held = e.context().memory.allocated;
        const rc_params& rc = e.controller();
        const uint32_t mbs = uint32_t(rc.width_mbs * rc.height_mbs);
        const uint32_t least = sizeof(rc_context) + 4 * mbs + (r.peak > 0 ? rc.peak_window * 8u : 0u);

        // Another pass, or the same one again, holds as much as the first.
        if (r.rate_mode == ORBU_RATE_TWO_PASS) {
            ASSERT_EQ(orbu_next_pass(e.handle), ORBU_OK);
            EXPECT_EQ(e.context().memory.allocated, held);
        }
        ASSERT_EQ(orbu_reset(e.handle), ORBU_OK);
        EXPECT_EQ(e.context().memory.allocated, held) << r.rate_mode;

        rate_state& rate = e.context().rate;
        rc_destroy(rate.controller);
        rate.controller = nullptr;
        EXPECT_GE(held - e.context().memory.allocated, least) << r.rate_mode;
    }
}

TEST(EncoderRate, RunsEachModeForItsPasses) {
    struct row {
        int rate_mode;
        int32_t total_frames;
        std::vector<int> modes;  // of the controller in each pass that starts
    };
    const row rows[] = {
        {ORBU_RATE_CONSTANT_QP, 0, {RC_MODE_CONSTANT_QP}},
        {ORBU_RATE_AVERAGE_BIT_RATE, 0, {RC_MODE_ABR}},
        {ORBU_RATE_TWO_PASS, 100, {RC_MODE_SAMPLED_FIRST_PASS, RC_MODE_SECOND_PASS}},
        // Over an unknown length the first pass takes growing bins rather than a plan for 2^31 pictures.
        {ORBU_RATE_TWO_PASS, 0, {RC_MODE_FIRST_PASS, RC_MODE_SECOND_PASS}},
        {ORBU_RATE_FIRST_PASS, 0, {RC_MODE_FIRST_PASS, RC_MODE_SECOND_PASS, RC_MODE_SECOND_PASS}},
        {ORBU_RATE_SAMPLED_FIRST_PASS, 100, {RC_MODE_SAMPLED_FIRST_PASS, RC_MODE_SECOND_PASS, RC_MODE_SECOND_PASS}},
    };
    for (const row& r : rows) {
        caller_statistics store;
        orbu_params p = small_params(r.rate_mode);
        p.nTotalFrames = r.total_frames;
        store.attach_writer(p);
        encoder e(p);
        ASSERT_EQ(e.opened, ORBU_OK) << r.rate_mode;
        for (size_t pass = 0; pass < r.modes.size(); ++pass) {
            if (pass > 0) {
                ASSERT_EQ(orbu_next_pass(e.handle), ORBU_OK) << r.rate_mode << " pass " << pass;
            }
            EXPECT_EQ(e.controller().mode, r.modes[pass]) << r.rate_mode << " pass " << pass;
            const bool fast_first = r.rate_mode == ORBU_RATE_TWO_PASS && pass == 0;
            EXPECT_EQ(e.context().params.Quality, fast_first ? 4 : 6) << r.rate_mode << " pass " << pass;
        }
        // The first-pass modes read their statistics again as often as asked; the others stop.
        const bool more = r.modes.size() > 2;
        EXPECT_EQ(orbu_next_pass(e.handle), more ? ORBU_OK : ORBU_ERR_STREAM_ENDED) << r.rate_mode;
        if (!more) {
            EXPECT_NE(e.context().rate.controller, nullptr) << "a refused pass keeps the one that runs";
        }
    }
}

TEST(EncoderRate, KeepsTheCallbacksThatTheCallerGives) {
    // A first pass with only its writer: the caller gets the statistics, and the next pass reads them here.
    caller_statistics written;
    orbu_params p = small_params(ORBU_RATE_FIRST_PASS);
    written.attach_writer(p);
    {
        encoder e(p);
        ASSERT_EQ(e.opened, ORBU_OK);
        EXPECT_EQ(orbu_next_pass(e.handle), ORBU_OK);
        EXPECT_EQ(written.writes, 1);
        EXPECT_EQ(written.bytes.size(), 65'564u);
        EXPECT_EQ(e.controller().mode, RC_MODE_SECOND_PASS);
    }

    // A second pass with only its reader.
    caller_statistics read = written;
    p = small_params(ORBU_RATE_SECOND_PASS);
    read.attach_reader(p);
    {
        encoder e(p);
        ASSERT_EQ(e.opened, ORBU_OK);
        EXPECT_EQ(read.reads, 1);
    }

    // Damaged statistics refuse the open.
    read.bytes[100] ^= 1;
    encoder damaged(p);
    EXPECT_EQ(damaged.opened, ORBU_ERR_BAD_PARAMETER);

    // A block read back holds the caller's callbacks, so that it opens another encoder after this one is gone.
    p = small_params(ORBU_RATE_FIRST_PASS);
    written.attach_writer(p);
    orbu_params read_back = {};
    read_back.nSize = sizeof read_back;
    {
        encoder e(p);
        ASSERT_EQ(orbu_get_params(e.handle, &read_back), ORBU_OK);
    }
    EXPECT_EQ(read_back.pStatsWriteCallback, &caller_statistics::write);
    EXPECT_EQ(read_back.pStatsReadCallback, nullptr);
    written.writes = 0;
    {
        encoder again(read_back);
        ASSERT_EQ(again.opened, ORBU_OK);
    }
    EXPECT_EQ(written.writes, 1);

    // The built-in two passes keep their statistics to themselves.
    caller_statistics ignored;
    p = small_params(ORBU_RATE_TWO_PASS);
    ignored.attach_writer(p);
    {
        encoder e(p);
        ASSERT_EQ(e.opened, ORBU_OK);
        EXPECT_EQ(orbu_next_pass(e.handle), ORBU_OK);
    }
    EXPECT_EQ(ignored.writes, 0);
}

// Timestamps in the caller's own units can make the first pass's duration huge: the budget saturates instead of
// overflowing when the pass ends.
TEST(EncoderRate, EndsAFirstPassWithAHugeCallerDuration) {
    orbu_params p = testing::clip_params(56, 32, ORBU_RATE_TWO_PASS, 2'000'000);
    p.nFrameRateNum = 1;
    p.nFrameRateDen = 0;
    p.nTotalFrames = 16;
    orbu_handle handle = nullptr;
    ASSERT_EQ(orbu_open(&p, &handle), ORBU_OK);
    std::vector<uint8_t> y(56 * 32, 100), chroma(28 * 16, 128);
    orbu_picture_in picture = {sizeof picture, y.data(), chroma.data(), chroma.data()};
    picture.timestamp = (int64_t{1} << 60) - 1;
    ASSERT_EQ(orbu_encode_picture(handle, &picture), ORBU_OK);
    orbu_nal_desc unit = {sizeof unit};
    while (orbu_output_pending(handle)) ASSERT_EQ(orbu_get_nal(handle, nullptr, 0, 0, &unit), ORBU_OK);
    EXPECT_EQ(orbu_close(&handle), ORBU_OK);
}

}  // namespace
}  // namespace orbu
