// Every rate mode against the decoder, from a trickle to the largest bit rate, on flat and on noisy pictures: the
// stream must decode without a complaint into exactly the pictures that the encoder reconstructed, including those
// that rate control had coded twice.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/h264/core/ratecontrol/caller_statistics.h"
#include "tests/support/decoder_bridge.h"

namespace {

using orbu::testing::caller_statistics;
using orbu::testing::clip_params;

struct rate_case {
    int rate_mode;
    int32_t bit_rate;
    scene_kind scene;
    int slice_mbs = 0;
};

constexpr int kPictures = 6;

orbu_params params_for(const rate_case& c, caller_statistics& file) {
    orbu_params p = clip_params(64, 48, c.rate_mode, c.bit_rate);
    p.nMaxGopSize = 4;
    p.nMaxNumMacroblocksPerSlice = c.slice_mbs;
    if (c.rate_mode == ORBU_RATE_SAMPLED_FIRST_PASS) p.nTotalFrames = kPictures;
    if (c.rate_mode == ORBU_RATE_FIRST_PASS || c.rate_mode == ORBU_RATE_SAMPLED_FIRST_PASS) file.attach_writer(p);
    if (c.rate_mode == ORBU_RATE_SECOND_PASS) file.attach_reader(p);
    return p;
}

std::string name_of(const rate_case& c) {
    return "mode " + std::to_string(c.rate_mode) + " at " + std::to_string(c.bit_rate) + " bit/s on " +
           (c.scene == scene_kind::noise ? "noise" : "a flat picture");
}

void expect_decodes_exactly(const rate_case& c, caller_statistics& file) {
    bridge_options options;
    options.scene = c.scene;
    options.pictures = kPictures;
    const bridge_result r = encode_and_decode(params_for(c, file), options);
    EXPECT_TRUE(r.decoded_equal) << name_of(c) << ": " << r.failure;
    EXPECT_EQ(int(r.reconstructed.size()), kPictures) << name_of(c);
    EXPECT_EQ(r.statistics.stream.pictures, kPictures) << name_of(c);
}

TEST(RateOracle, DecodesEveryModeAtEveryRate) {
    for (const scene_kind scene : {scene_kind::flat, scene_kind::noise}) {
        for (const int32_t bit_rate : {1'000, 100'000, 2'000'000, 100'000'000}) {
            for (const int mode : {1, 2, 3, 7}) {
                caller_statistics unused;
                expect_decodes_exactly({mode, bit_rate, scene}, unused);
            }
            // A first pass, then a second pass from its statistics.
            for (const int first : {ORBU_RATE_FIRST_PASS, ORBU_RATE_SAMPLED_FIRST_PASS}) {
                caller_statistics file;
                expect_decodes_exactly({first, bit_rate, scene}, file);
                EXPECT_EQ(file.bytes.size(), 65'564u);
                expect_decodes_exactly({ORBU_RATE_SECOND_PASS, bit_rate, scene}, file);
            }
        }
    }
}

// Pictures far over their size limit are coded again when they are one slice; of several slices, the earlier ones
// are out and filtered already, so such a picture is kept as it came out.
TEST(RateOracle, RecodesOnlyPicturesOfOneSlice) {
    for (const int slice_mbs : {0, 4, 5}) {
        for (const int mode : {ORBU_RATE_CONSTANT_BIT_RATE, ORBU_RATE_AVERAGE_BIT_RATE}) {
            caller_statistics unused;
            expect_decodes_exactly({mode, 1'000, scene_kind::noise, slice_mbs}, unused);
        }
    }
}

// A fade found by rate control gives the P pictures explicit weights, which the decoder must apply alike.
TEST(RateOracle, DecodesWeightedFadesInEveryPass) {
    for (const int mode : {ORBU_RATE_CONSTANT_QP, ORBU_RATE_AVERAGE_BIT_RATE, ORBU_RATE_TWO_PASS}) {
        caller_statistics unused;
        orbu_params p = params_for({mode, 200'000, scene_kind::textured_fade}, unused);
        p.Feature |= FEATURE_WEIGHTED_PREDICTION | FEATURE_P_PICTURES;
        bridge_options options;
        options.scene = scene_kind::textured_fade;
        options.pictures = 10;
        const bridge_result r = encode_and_decode(p, options);
        EXPECT_TRUE(r.decoded_equal) << mode << ": " << r.failure;
        EXPECT_EQ(int(r.reconstructed.size()), options.pictures) << mode;
    }
}

// A long first pass of known length codes only runs of pictures and drops the rest; what it codes still decodes.
TEST(RateOracle, DecodesTheSampledRunsOfALongFirstPass) {
    constexpr int kLength = 10'000;
    caller_statistics file;
    orbu_params p = clip_params(16, 16, ORBU_RATE_SAMPLED_FIRST_PASS, 20'000);
    p.nTotalFrames = kLength;
    file.attach_writer(p);
    bridge_options options;
    options.scene = scene_kind::moving_shapes;
    options.pictures = kLength;
    const bridge_result r = encode_and_decode(p, options);
    EXPECT_TRUE(r.decoded_equal) << r.failure;
    // Pictures 256 to 1,535 are dropped.
    EXPECT_EQ(int(r.reconstructed.size()), kLength - 1280);
    EXPECT_EQ(r.statistics.stream.pictures, kLength - 1280);
}

// The rate settings of the H.264 profile templates, which are all second passes, each at its own size class.
struct template_case {
    const char* name;
    int32_t frame_rate;
    uint32_t features;
    int32_t bit_rate;
    int32_t peak_bit_rate;
    int32_t max_gop;
    int32_t references;
    int32_t b_run;
    int32_t motion_range;
};

constexpr uint32_t kMain = FEATURE_INTRA_PREDICTION | FEATURE_P_PICTURES | FEATURE_B_PICTURES | FEATURE_CABAC |
                           FEATURE_DEBLOCKING | FEATURE_HALF_SAMPLE | FEATURE_QUARTER_SAMPLE |
                           FEATURE_MULTIPLE_REFERENCES | FEATURE_PARTITIONS | FEATURE_WEIGHTED_PREDICTION;
constexpr uint32_t kBaseline = FEATURE_INTRA_PREDICTION | FEATURE_P_PICTURES | FEATURE_DEBLOCKING |
                               FEATURE_HALF_SAMPLE | FEATURE_QUARTER_SAMPLE | FEATURE_PARTITIONS;

constexpr template_case kTemplates[] = {
    {"Maximum", 30, kMain, 1'200'000, 0, 300, 3, 3, 256},
    {"Mobile", 15, kBaseline, 56'000, 256'000, 150, 1, 0, 32},
    {"Portable", 30, kBaseline, 320'000, 1'500'000, 300, 1, 0, 64},
    {"Standard", 30, kMain, 780'000, 6'000'000, 300, 1, 3, 128},
    {"Cinema", 30, kMain, 2'000'000, 24'000'000, 300, 2, 3, 256},
    {"HighDefinition", 30, kMain, 4'000'000, 36'000'000, 300, 2, 3, 256},
    {"Ipod", 30, kBaseline, 320'000, 768'000, 300, 1, 0, 64},
};

orbu_params template_params(const template_case& t) {
    orbu_params p = clip_params(96, 80, ORBU_RATE_SECOND_PASS, t.bit_rate);
    p.nFrameRateNum = t.frame_rate;
    p.isCartoon = 1;
    p.Feature = t.features;
    p.Quality = 6;
    p.nQuantizer = 26;
    p.nMaxQuantizer = 51;
    p.nMaxBitRate = t.peak_bit_rate;
    p.nMaxBitRatePictures = 0;
    p.nMaxGopSize = t.max_gop;
    p.nDeblockingStrength = -2;
    p.isAdaptiveDeblocking = 1;
    p.psychovisualLevel = 2;
    p.nMaxReferenceFrames = t.references;
    p.nMaxConsecutiveBFrames = t.b_run;
    p.nMaxMotionRange = t.motion_range;
    return p;
}

TEST(RateOracle, CodesEachProfileTemplateInTwoPasses) {
    for (const template_case& t : kTemplates) {
        bridge_options options;
        options.scene = scene_kind::moving_shapes;
        options.pictures = 12;
        caller_statistics file;

        orbu_params first = template_params(t);
        first.RateMode = ORBU_RATE_FIRST_PASS;
        file.attach_writer(first);
        file.attach_reader(first);
        const bridge_result pass1 = encode_and_decode(first, options);
        EXPECT_TRUE(pass1.decoded_equal) << t.name << ", first pass: " << pass1.failure;
        ASSERT_EQ(file.bytes.size(), 65'564u) << t.name;

        orbu_params second = first;
        second.RateMode = ORBU_RATE_SECOND_PASS;
        const bridge_result pass2 = encode_and_decode(second, options);
        EXPECT_TRUE(pass2.decoded_equal) << t.name << ", second pass: " << pass2.failure;
        EXPECT_EQ(int(pass2.reconstructed.size()), options.pictures) << t.name;
    }
}

}  // namespace
