// A P picture that the rate controller marks to be coded with every macroblock skipped. The controller's own
// decisions never ask for it, so the mark is set where the controller leaves it: in the picture's analysis record,
// after the picture is taken in and before its slices are coded. The decoder must then show the reference again.
#include <gtest/gtest.h>

#include <string>

#include "h264/core/records/enc_context.h"
#include "tests/support/decoder_bridge.h"
#include "tests/support/preset_params.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kPictures = 6;
constexpr int kFirstMarked = 2;  // the first P picture taken in from this index on is the one marked

struct skip_case {
    const char* name;
    int quality;
    bool cabac;
    int b_frames;
    int mbs_per_slice;  // 0: one slice a picture
    bool weighted;      // a fade with explicit weights: the skipped picture shows its reference weighted
};

orbu_params params_for(const skip_case& c) {
    orbu_params p = preset_at(kWidth, kHeight);
    p.Quality = c.quality;
    p.RateMode = ORBU_RATE_CONSTANT_QP;
    p.nQuantizer = 30;
    p.Feature = FEATURE_DEFAULT & ~uint32_t{FEATURE_CABAC | FEATURE_B_PICTURES};
    if (c.cabac) p.Feature |= FEATURE_CABAC;
    if (c.b_frames) p.Feature |= FEATURE_B_PICTURES;
    p.nMaxConsecutiveBFrames = c.b_frames;
    p.nMinConsecutiveBFrames = c.b_frames;
    p.nMaxNumMacroblocksPerSlice = c.mbs_per_slice;
    if (c.weighted) p.Feature |= FEATURE_WEIGHTED_PREDICTION;
    return p;
}

class SkippedPicture : public testing::TestWithParam<skip_case> {};

TEST_P(SkippedPicture, DecodesToItsReferenceAndIsCountedAsSkipped) {
    const skip_case& c = GetParam();
    int marked = -1;
    bridge_options o;
    o.scene = c.weighted ? scene_kind::textured_fade : scene_kind::moving_shapes;
    o.pictures = kPictures;
    o.after_picture = [&](orbu_handle handle, int index) {
        orbu::enc_context* enc = orbu::context_of(handle);
        ASSERT_NE(enc, nullptr);
        orbu::picture* pic = enc->cur_picture;
        if (index < kFirstMarked || marked >= 0 || pic == nullptr || pic->rc_info->type != orbu::RC_TYPE_P) return;
        pic->rc_info->state = orbu::RC_STATE_SKIP;
        marked = index;
    };
    const bridge_result r = encode_and_decode(params_for(c), o);
    ASSERT_TRUE(r.decoded_equal) << r.failure;
    ASSERT_GE(marked, kFirstMarked);
    ASSERT_EQ(r.reconstructed.size(), size_t{kPictures});

    const orbu_type_statistics& skipped = r.statistics.skipped_pictures;
    EXPECT_EQ(skipped.pictures, 1);
    EXPECT_EQ(skipped.mb_types[ORBU_MB_SKIP], (kWidth / 16) * (kHeight / 16));
    // Every macroblock skipped with a zero vector: the picture shows its reference, the P or I picture before the B
    // run, unchanged (or only weighted), although the scene has moved on.
    const int reference = marked - 1 - c.b_frames;
    if (c.weighted) {
        EXPECT_NE(r.reconstructed[size_t(marked)], r.reconstructed[size_t(reference)]);
    } else {
        EXPECT_EQ(r.reconstructed[size_t(marked)], r.reconstructed[size_t(reference)]);
    }
    EXPECT_NE(r.reconstructed[size_t(marked)], r.reconstructed[size_t(marked + 1)]);
}

const skip_case kCases[] = {
    {"Cavlc", 3, false, 0, 0, false},         {"Cabac", 5, true, 0, 0, false},
    {"CavlcSlices", 1, false, 0, 5, false},   {"CabacSlices", 7, true, 0, 5, false},
    {"CabacAfterBRun", 4, true, 2, 0, false}, {"TestMode", ORBU_QUALITY_RANDOM, true, 2, 0, false},
    {"WeightedFade", 4, false, 0, 0, true},
};

INSTANTIATE_TEST_SUITE_P(Coders, SkippedPicture, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<skip_case>& row) { return std::string(row.param.name); });

}  // namespace
