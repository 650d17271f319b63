#include <gtest/gtest.h>

#include "h264/core/ratecontrol/rate_controller.h"
#include "tests/h264/core/ratecontrol/synthetic_coder.h"

namespace orbu {
namespace {

using testing::scene;
using testing::synthetic_coder;

// The rate of a minute at 25 pictures per second whose content changes every 300 pictures, within about four QP of
// what meets the bit rate at the first QP. Average bit rate lets its QP trackers follow slowly, so it needs the
// minute where constant bit rate needs seconds.
double coded_rate(rc_params params, int* recoded = nullptr) {
    constexpr int kPictures = 1500;
    rc_context* rc = nullptr;
    EXPECT_EQ(rc_create(&params, &rc), RC_OK);
    synthetic_coder coder(params.width_mbs, params.height_mbs);
    int recodes = 0;
    for (int f = 0; f < kPictures; ++f) {
        scene content;
        static constexpr double kHardness[] = {1.0, 0.6, 1.6};
        content.bits_at_26 = 4.0 * params.bit_rate / params.time_scale * kHardness[(f / 300) % 3];
        content.mean_luma = static_cast<uint8_t>(60 + 40 * ((f / 100) % 3));
        testing::coded_picture picture = {};
        EXPECT_TRUE(coder.code(rc, f, content, &picture));
        recodes += picture.recoded;
    }
    rc_destroy(rc);
    if (recoded != nullptr) *recoded = recodes;
    return static_cast<double>(coder.stream_bits()) * params.time_scale / kPictures;
}

TEST(RcLoop, LandsNearTheTargetInOnePass) {
    for (const rc_mode mode : {RC_MODE_CBR, RC_MODE_ABR}) {
        for (const int32_t bit_rate : {300'000, 1'000'000, 4'000'000}) {
            const double rate = coded_rate(testing::cif_params(mode, bit_rate));
            EXPECT_NEAR(rate / bit_rate, 1.0, 0.10) << mode << " at " << bit_rate << ": " << rate;
        }
    }
}

TEST(RcLoop, StaysWithinThePeakRate) {
    rc_params params = testing::cif_params(RC_MODE_ABR, 1'000'000);
    params.peak_bit_rate = 1'500'000;
    params.peak_window = 25;
    const double rate = coded_rate(params);
    EXPECT_NEAR(rate / 1'000'000, 1.0, 0.10) << rate;
}

}  // namespace
}  // namespace orbu
