// What an encoder holds: bounded for the largest common picture, and the same after a long stream as after a short one.
#include <gtest/gtest.h>

#include <vector>

#include "h264/orbu.h"
#include "tests/support/scenes.h"

namespace {

constexpr int kMegabyte = 1 << 20;

// Owns the encoder that a test opens into `handle` and closes it on scope exit, also when a failed
// ASSERT leaves the test early. A copy would close the same handle a second time.
struct encoder_run {
    orbu_handle handle = nullptr;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(4 << 20);
    int pictures = 0;

    ~encoder_run() { orbu_close(&handle); }

    // `pictures` runs on across calls, so the scene continues instead of restarting: encode(30)
    // draws 0 to 29, a following encode(120) draws 30 to 149. A failed ASSERT returns from this
    // method only; the calling test goes on.
    void encode(int count, int width, int height) {
        for (int end = pictures + count; pictures < end; ++pictures) {
            const scene_picture source = draw_scene(scene_kind::smooth_pan, width, height, pictures, 7);
            orbu_picture_in in{};
            in.size = sizeof in;
            in.y = source.y;
            in.u = source.u;
            in.v = source.v;
            ASSERT_EQ(orbu_encode_picture(handle, &in), ORBU_OK);
            // Drained before `source` goes out of scope, because the encoder may read the caller's
            // planes while output is pending.
            while (orbu_output_pending(handle)) {
                orbu_nal_desc desc{};
                ASSERT_EQ(orbu_get_nal(handle, buffer.data(), int32_t(buffer.size()), 0, &desc), ORBU_OK);
            }
        }
    }

    // EXPECT, since ASSERT needs a function that returns void.
    int allocated() {
        orbu_statistics stats{};
        stats.size = sizeof stats;
        EXPECT_EQ(orbu_get_statistics(handle, &stats), ORBU_OK);
        return stats.allocated_bytes;
    }
};

TEST(EncoderMemory, A1080pEncoderWithTheDefaultBlockHoldsAtMost64Megabytes) {
    orbu_params params;
    orbu_get_default_params(ORBU_PRESET_DEFAULT, &params);
    params.nWidth = 1920;
    params.nHeight = 1080;
    encoder_run run;
    ASSERT_EQ(orbu_open(&params, &run.handle), ORBU_OK);
    // Checked before and after coding, so that memory taken only once pictures arrive counts too.
    EXPECT_LE(run.allocated(), 64 * kMegabyte);
    run.encode(3, params.nWidth, params.nHeight);
    EXPECT_LE(run.allocated(), 64 * kMegabyte);
}

TEST(EncoderMemory, DoesNotGrowWithTheStreamsLength) {
    orbu_params params;
    orbu_get_default_params(ORBU_PRESET_DEFAULT, &params);
    params.nWidth = 176;
    params.nHeight = 144;
    params.Feature |= FEATURE_MULTIPLE_REFERENCES;
    params.nMaxConsecutiveBFrames = 2;
    params.nMaxGopSize = 25;  // several intra pictures, so that every kind of picture recurs
    encoder_run run;
    ASSERT_EQ(orbu_open(&params, &run.handle), ORBU_OK);
    run.encode(30, params.nWidth, params.nHeight);
    // Taken after 30 pictures, more than one group of at most 25, so the second group's start is
    // already included.
    const int settled = run.allocated();
    run.encode(120, params.nWidth, params.nHeight);
    // Exact equality: a single byte kept over the 120 further pictures fails the test.
    EXPECT_EQ(run.allocated(), settled);
}

}  // namespace
