// Two passes over a clip that turns from smooth ramps to noise halfway: the second pass spends what the bit rate
// allows. The smooth half takes next to nothing at any QP that its plan allows, so at high rates a little of its share
// is left unspent.
#include <gtest/gtest.h>

#include <vector>

#include "h264/orbu.h"
#include "tests/h264/core/ratecontrol/caller_statistics.h"
#include "tests/support/scenes.h"

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 80;
constexpr int kPictures = 240;
constexpr int kFrameRate = 25;  // as clip_params has it

// Bytes of the slices and everything else of the last pass.
int64_t encode_all_passes(orbu_params params, int passes) {
    orbu_handle handle = nullptr;
    EXPECT_EQ(orbu_open(&params, &handle), ORBU_OK);
    std::vector<uint8_t> buffer(1 << 20);
    int64_t bytes = 0;
    for (int pass = 0; pass < passes; ++pass) {
        if (pass > 0) {
            EXPECT_EQ(orbu_next_pass(handle), ORBU_OK);
        }
        bytes = 0;
        for (int i = 0; i < kPictures; ++i) {
            const scene_picture source =
                draw_scene(i < kPictures / 2 ? scene_kind::gradient : scene_kind::noise, kWidth, kHeight, i, 7);
            orbu_picture_in in{};
            in.size = sizeof in;
            in.y = source.y;
            in.u = source.u;
            in.v = source.v;
            in.flags = i + 1 == kPictures ? ORBU_PICTURE_END_OF_STREAM : 0;
            EXPECT_EQ(orbu_encode_picture(handle, &in), ORBU_OK);
            orbu_nal_desc nal{};
            nal.size = sizeof nal;
            while (orbu_output_pending(handle) &&
                   orbu_get_nal(handle, buffer.data(), int32_t(buffer.size()), 0, &nal) == ORBU_OK)
                bytes += nal.length;
        }
    }
    orbu_close(&handle);
    return bytes;
}

TEST(TwoPassBudget, LandsOnTheBitRateWithKnownAndUnknownLength) {
    for (const int32_t total : {kPictures, 0}) {
        for (const int32_t bit_rate : {300'000, 1'000'000}) {
            orbu_params p = orbu::testing::clip_params(kWidth, kHeight, ORBU_RATE_TWO_PASS, bit_rate);
            p.nTotalFrames = total;
            const double rate = double(encode_all_passes(p, 2)) * 8 * kFrameRate / kPictures;
            EXPECT_NEAR(rate / bit_rate, 1.0, 0.10) << "length " << total << " at " << bit_rate << ": " << rate;
        }
    }
}

}  // namespace
