// What the P and B decisions choose, seen from outside: the macroblock types that each speed level reaches, the motion
// they find, the colour they follow and the weights they use. Every stream is also held against the decoder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "tests/support/decoder_bridge.h"
#include "tests/support/lesser_processor.h"
#include "tests/support/preset_params.h"

namespace {

// Both sides are multiples of 16, which gives 11 x 9 = 99 macroblocks a picture with none cut at
// the edges.
constexpr int kWidth = 176;
constexpr int kHeight = 144;

// The tests fill this with brace lists by position, {quality, b_frames, features, qp, cartoon}, so
// the order of the fields must stay as it is.
struct run_settings {
    int quality = 4;
    int b_frames = 0;
    uint32_t features = FEATURE_DEFAULT;
    int qp = 26;
    bool cartoon = false;
};

orbu_params params_for(const run_settings& s) {
    orbu_params p = preset_at(kWidth, kHeight);
    // With no B frames the mask is FEATURE_B_PICTURES and the bit is cleared; otherwise the mask
    // is 0 and the features pass unchanged.
    p.Feature = s.features & ~(s.b_frames ? 0u : uint32_t{FEATURE_B_PICTURES});
    p.Quality = s.quality;
    p.RateMode = ORBU_RATE_CONSTANT_QP;
    p.nQuantizer = s.qp;
    // The lower bound equals the quantizer, and the two B run lengths below are equal as well, so
    // that runs with the same settings can be compared by size and by type counts.
    p.nMinQuantizer = s.qp;
    p.nMaxConsecutiveBFrames = s.b_frames;
    p.nMinConsecutiveBFrames = s.b_frames;
    p.isCartoon = s.cartoon;
    return p;
}

// A mismatch with the decoder is recorded as a failure of the calling test, but the result is
// still returned and the caller's own checks go on.
bridge_result run(const run_settings& s, scene_kind kind, int pictures) {
    bridge_options o;
    o.scene = kind;
    o.pictures = pictures;
    bridge_result r = encode_and_decode(params_for(s), o);
    EXPECT_TRUE(r.decoded_equal) << r.failure;
    return r;
}

int count(const orbu_type_statistics& t, int counter) { return t.mb_types[counter]; }

// Leaves out ORBU_MB_8X8_SUB, which the speed level test counts separately.
int partitioned(const orbu_type_statistics& t) {
    return count(t, ORBU_MB_16X8) + count(t, ORBU_MB_8X16) + count(t, ORBU_MB_8X8);
}

TEST(InterDecision, EachSpeedLevelReachesItsOwnTypes) {
    std::set<std::vector<uint8_t>> streams;
    for (int quality = 1; quality <= 7; ++quality) {
        const bridge_result r = run({quality, 3}, scene_kind::moving_shapes, 8);
        const orbu_type_statistics& p = r.statistics.p_pictures;
        const orbu_type_statistics& b = r.statistics.b_pictures;
        // Stops here without B pictures, since the checks below that expect a count of zero would
        // then pass without having tested anything.
        ASSERT_GT(b.pictures, 0);
        // Intra 4x4 is tried from level 2, B partitions only at level 7, sub-partitions only by chance.
        if (quality == 1) {
            EXPECT_EQ(count(p, ORBU_MB_I4X4) + count(b, ORBU_MB_I4X4), 0);
        }
        if (quality == 2) {
            EXPECT_GT(count(p, ORBU_MB_I4X4) + count(b, ORBU_MB_I4X4), 0);
        }
        if (quality < 7) {
            EXPECT_EQ(partitioned(b), 0) << quality;
        }
        if (quality == 7) {
            EXPECT_GT(partitioned(b), 0);
        }
        EXPECT_GT(partitioned(p), 0) << quality;
        EXPECT_GT(count(p, ORBU_MB_16X16) + count(p, ORBU_MB_SKIP), 0) << quality;
        EXPECT_GT(count(b, ORBU_MB_SKIP) + count(b, ORBU_MB_DIRECT), 0) << quality;
        EXPECT_EQ(count(p, ORBU_MB_8X8_SUB) + count(b, ORBU_MB_8X8_SUB), 0) << quality;
        streams.insert(r.stream);
    }
    // Equal streams collapse into one entry of the set, so seven entries mean that no two levels
    // coded the same bytes.
    EXPECT_EQ(streams.size(), 7u);
}

TEST(InterDecision, WithoutPartitionsPPicturesAreSkipOr16x16) {
    for (int quality : {1, 4, 7}) {
        const bridge_result r =
            run({quality, 0, FEATURE_DEFAULT & ~uint32_t{FEATURE_PARTITIONS}}, scene_kind::moving_shapes, 5);
        EXPECT_EQ(partitioned(r.statistics.p_pictures), 0) << quality;
        EXPECT_GT(count(r.statistics.p_pictures, ORBU_MB_16X16), 0) << quality;
    }
}

// Whole bytes, rounded down; 0 stands for no pictures of this type and avoids dividing by zero.
int average_bytes(const orbu_type_statistics& t) { return t.pictures ? t.slice_bytes / t.pictures : 0; }

int intra_mbs(const orbu_type_statistics& t) {
    return count(t, ORBU_MB_I16X16) + count(t, ORBU_MB_I4X4) + count(t, ORBU_MB_PCM);
}

TEST(InterDecision, FindsAPanOfWholeSamples) {
    for (int quality : {1, 3, 5, 7}) {
        const bridge_result r = run({quality}, scene_kind::smooth_pan, 5);
        EXPECT_LT(5 * average_bytes(r.statistics.p_pictures), average_bytes(r.statistics.i_pictures)) << quality;
        // A pan is predicted, not coded again: at most one macroblock in twenty goes intra.
        const int mbs = r.statistics.p_pictures.pictures * (kWidth / 16) * (kHeight / 16);
        // The comparison is strict, so a run without P pictures fails as 0 < 0. With four P
        // pictures there are 396 macroblocks, of which at most 19 may be intra: 20 * 19 = 380.
        EXPECT_LT(20 * intra_mbs(r.statistics.p_pictures), mbs) << quality;
    }
}

// Luma PSNR of the reconstruction against the scene, in hundredths of a dB.
int luma_psnr(const bridge_result& r, scene_kind kind) {
    // The squared error is summed over all pictures before the logarithm, so this is the PSNR of
    // the mean error and not the mean of the pictures' PSNRs. The scene is drawn again here, so
    // entry i of the reconstruction must be picture i of the input.
    double squared = 0;
    for (size_t i = 0; i < r.reconstructed.size(); ++i) {
        const std::vector<uint8_t> source = packed_planes(draw_scene(kind, kWidth, kHeight, int(i), 1));
        for (size_t j = 0; j < size_t(kWidth) * kHeight; ++j) {
            const int d = int(source[j]) - r.reconstructed[i][j];
            squared += d * d;
        }
    }
    const double mse = squared / (double(kWidth) * kHeight * double(r.reconstructed.size()));
    // The floor keeps an exact reconstruction finite, at 13813. A mean squared error of 1 gives 10
    // * log10(65025) = 48.13 dB, returned as 4813.
    return int(100 * 10 * std::log10(255.0 * 255.0 / std::max(mse, 1e-9)));
}

TEST(InterDecision, PartitionsKeepTheQualityOfTheReconstruction) {
    for (int quality : {1, 4, 5, 7}) {
        const uint32_t without = FEATURE_DEFAULT & ~uint32_t{FEATURE_PARTITIONS | FEATURE_SUB_PARTITIONS};
        const int plain =
            luma_psnr(run({quality, 0, without, 20}, scene_kind::moving_shapes, 6), scene_kind::moving_shapes);
        const int partitioned =
            luma_psnr(run({quality, 0, FEATURE_DEFAULT, 20}, scene_kind::moving_shapes, 6), scene_kind::moving_shapes);
        // The unit is a hundredth of a dB: if the plain run reaches 4000, the partitioned one must
        // reach at least 3971.
        EXPECT_GT(partitioned, plain - 30) << quality;  // within 0.3 dB
    }
}

TEST(InterDecision, FractionsOfASampleShrinkAFractionalPan) {
    // Both bits are cleared here and the half-sample one is put back for the second run; the third
    // uses the default features. The quantizer is the same in all three, so fewer bytes come from
    // better prediction and not from coarser coding.
    const uint32_t full_only = FEATURE_DEFAULT & ~uint32_t{FEATURE_HALF_SAMPLE | FEATURE_QUARTER_SAMPLE};
    for (int quality : {3, 5}) {
        const int full =
            average_bytes(run({quality, 0, full_only}, scene_kind::fractional_pan, 5).statistics.p_pictures);
        const int half = average_bytes(
            run({quality, 0, full_only | FEATURE_HALF_SAMPLE}, scene_kind::fractional_pan, 5).statistics.p_pictures);
        const int quarter = average_bytes(run({quality}, scene_kind::fractional_pan, 5).statistics.p_pictures);
        EXPECT_LT(half, full) << quality;
        EXPECT_LT(quarter, half) << quality;
    }
}

// The largest difference between the chroma of the last reconstructed picture and its source.
int chroma_error_of_last(const bridge_result& r, int pictures) {
    const scene_picture source = draw_scene(scene_kind::colour_change, kWidth, kHeight, pictures - 1, 1);
    const std::vector<uint8_t> expected = packed_planes(source);
    const std::vector<uint8_t>& got = r.reconstructed.back();
    int worst = 0;
    // The packed picture holds the luma first, so starting at kWidth * kHeight leaves exactly the
    // two chroma planes to compare.
    for (size_t i = size_t(kWidth) * kHeight; i < expected.size(); ++i)
        worst = std::max(worst, std::abs(got[i] - expected[i]));
    return worst;
}

TEST(InterDecision, FollowsAChangeOfColourOverStillLuma) {
    constexpr int kPictures = 5;
    for (int quality : {1, 4, 7}) {
        for (bool cartoon : {false, true}) {
            for (int b_frames : {0, 2}) {
                const bridge_result r =
                    run({quality, b_frames, FEATURE_DEFAULT, 26, cartoon}, scene_kind::colour_change, kPictures);
                // Has to stop the test on a wrong count: chroma_error_of_last takes the last
                // entry, which does not exist in an empty vector, and compares it with scene
                // picture kPictures - 1.
                ASSERT_EQ(int(r.reconstructed.size()), kPictures);
                EXPECT_LE(chroma_error_of_last(r, kPictures), 8)
                    << quality << " cartoon " << cartoon << " B " << b_frames;
            }
        }
    }
}

TEST(InterDecision, ExplicitWeightsMakeAFadeSmaller) {
    orbu_params p = params_for({4});
    p.RateMode = ORBU_RATE_CONSTANT_QP;
    bridge_options o;
    o.scene = scene_kind::textured_fade;
    o.pictures = 12;
    p.Feature = FEATURE_DEFAULT & ~uint32_t{FEATURE_B_PICTURES};
    const bridge_result plain = encode_and_decode(p, o);
    // Added to the same parameter block, so the two runs differ in this feature alone. The size
    // check is strict, so weights that change nothing fail it.
    p.Feature |= FEATURE_WEIGHTED_PREDICTION;
    const bridge_result weighted = encode_and_decode(p, o);
    ASSERT_TRUE(plain.decoded_equal) << plain.failure;
    ASSERT_TRUE(weighted.decoded_equal) << weighted.failure;
    EXPECT_LT(weighted.stream.size(), plain.stream.size());
}

TEST(InterDecision, PlainKernelsCodeTheSameStream) {
    for (int quality : {-1, 1, 4, 7}) {
        // The generator is set to the same state before both runs, so that choices drawn from
        // std::rand, as at a random level, cannot make the streams differ.
        std::srand(7);
        const bridge_result best = run({quality, 2}, scene_kind::moving_shapes, 6);
        std::vector<uint8_t> plain_stream;
        {
            // Lives only to the end of this block, so the next level's first run begins after it
            // has been destroyed.
            LesserProcessor plain(LesserProcessor::kPlainOnly);
            std::srand(7);
            plain_stream = run({quality, 2}, scene_kind::moving_shapes, 6).stream;
        }
        EXPECT_EQ(plain_stream, best.stream) << quality;
    }
}

// The stream of six pictures with B pictures between, with or without a reconstruction callback.
std::vector<uint8_t> stream_with_callback(int quality, bool callback) {
    orbu_params p = params_for({quality, 2});
    int calls = 0;
    if (callback) {
        // A lambda without captures converts to the plain function pointer needed here, so the
        // counter has to travel through the context pointer. The counter outlives the encoder,
        // which is closed before this function returns.
        p.pReconCallback = [](const uint8_t* const*, int, int, int, int, int64_t, const uint8_t* const*, int,
                              void* context) { ++*static_cast<int*>(context); };
        p.pReconContext = &calls;
    }
    orbu_handle handle = nullptr;
    EXPECT_EQ(orbu_open(&p, &handle), ORBU_OK);
    std::vector<uint8_t> stream;
    std::vector<uint8_t> buffer(1 << 20);
    std::vector<scene_picture> pictures;
    const auto drain = [&] {
        while (orbu_output_pending(handle) > 0) {
            orbu_nal_desc desc{};
            desc.size = sizeof desc;
            // A failed assertion returns from the lambda only, which also ends a loop that could
            // otherwise go on with output still pending.
            ASSERT_EQ(orbu_get_nal(handle, buffer.data(), int32_t(buffer.size()), 0, &desc), ORBU_OK);
            stream.insert(stream.end(), desc.data, desc.data + desc.length);
        }
    };
    for (int i = 0; i < 6; ++i) {
        pictures.push_back(draw_scene(scene_kind::moving_shapes, kWidth, kHeight, i, 1));
        orbu_picture_in in{};
        in.size = sizeof in;
        in.y = pictures.back().y;
        in.u = pictures.back().u;
        in.v = pictures.back().v;
        in.flags = i == 5 ? ORBU_PICTURE_END_OF_STREAM : 0;
        EXPECT_EQ(orbu_encode_picture(handle, &in), ORBU_OK);
        drain();
    }
    orbu_close(&handle);
    // Checked after the close, so every call has been counted: one for each of the six pictures, B
    // pictures included.
    EXPECT_EQ(calls, callback ? 6 : 0);
    return stream;
}

// The first and last ways are flags on the picture at the cut; the two flushes come after that
// picture has been passed in, with its output still waiting or already taken.
enum class run_cut { intra_request, flush_before_drain, flush_after_drain, end_of_stream };

// Seven pictures of a still scene in runs of five B pictures, with an unaligned stride, cut at picture `at`; the
// caller's planes are overwritten once each picture has been drained. Gives the number of pictures decoded.
int pictures_decoded_after_cut(run_cut cut, int at, int quality) {
    constexpr int kPictures = 7;
    constexpr int kStride = kWidth + 20;
    orbu_params p = params_for({quality, 5});
    p.nStride = kStride;
    orbu_handle handle = nullptr;
    EXPECT_EQ(orbu_open(&p, &handle), ORBU_OK);
    std::vector<uint8_t> stream;
    std::vector<uint8_t> buffer(1 << 20);
    const auto drain = [&] {
        while (orbu_output_pending(handle) > 0) {
            orbu_nal_desc desc{};
            desc.size = sizeof desc;
            if (orbu_get_nal(handle, buffer.data(), int32_t(buffer.size()), 0, &desc) != ORBU_OK) return;
            // Each unit gets a start code in front, because the decoder has to find the units in
            // one run of bytes.
            stream.insert(stream.end(), {0, 0, 0, 1});
            stream.insert(stream.end(), desc.data, desc.data + desc.length);
        }
    };
    // Nothing may follow the end of the stream, so a cut at picture 2 feeds only three pictures;
    // the other cuts feed all seven.
    const int given = cut == run_cut::end_of_stream ? at + 1 : kPictures;
    for (int i = 0; i < given; ++i) {
        scene_picture source = draw_scene(scene_kind::gradient, kWidth, kHeight, 0, 1, kStride, 3);
        orbu_picture_in in{};
        in.size = sizeof in;
        in.y = source.y;
        in.u = source.u;
        in.v = source.v;
        in.flags = (cut == run_cut::intra_request && i == at ? ORBU_PICTURE_INTRA : 0) |
                   (cut == run_cut::end_of_stream && i == at ? ORBU_PICTURE_END_OF_STREAM : 0);
        EXPECT_EQ(orbu_encode_picture(handle, &in), ORBU_OK);
        if (i == at && cut == run_cut::flush_before_drain) orbu_flush(handle);
        drain();
        if (i == at && cut == run_cut::flush_after_drain) {
            orbu_flush(handle);
            drain();
        }
        // Comes after the drains of this picture. A later read of these planes would find zeros,
        // and the storage itself goes away at the end of the iteration.
        std::fill(source.storage.begin(), source.storage.end(), uint8_t{0});
    }
    // Brings out pictures still held back for a B run; their output has to be drained before the
    // close gives up the handle.
    orbu_flush(handle);
    drain();
    orbu_close(&handle);
    std::vector<uint8_t> decoded;
    std::string complaint;
    EXPECT_TRUE(ffmpeg_decode(stream, decoded, complaint)) << complaint;
    // A 4:2:0 picture takes 176 * 144 * 3 / 2 = 38016 bytes, so seven decoded pictures are 266112
    // bytes. A partial picture is rounded away.
    return int(decoded.size() / (size_t(kWidth) * kHeight * 3 / 2));
}

TEST(InterDecision, NoPictureOfABRunIsLostWhereverTheRunIsCut) {
    for (int quality : {1, 7}) {
        for (run_cut cut : {run_cut::intra_request, run_cut::flush_before_drain, run_cut::flush_after_drain,
                            run_cut::end_of_stream}) {
            // Seven positions put the cut on each picture in turn, from the first to the last, and
            // so at every place within a run of five.
            for (int at = 0; at < 7; ++at) {
                const int expected = cut == run_cut::end_of_stream ? at + 1 : 7;
                EXPECT_EQ(pictures_decoded_after_cut(cut, at, quality), expected)
                    << "quality " << quality << ", cut " << int(cut) << " at " << at;
            }
        }
    }
}

TEST(InterDecision, TheReconstructionCallbackChangesNothingInTheStream) {
    for (int quality : {-1, 1, 4, 7}) {
        std::srand(3);
        const std::vector<uint8_t> with = stream_with_callback(quality, true);
        std::srand(3);
        const std::vector<uint8_t> without = stream_with_callback(quality, false);
        // Two empty streams would compare equal, so the comparison below proves something only if
        // this holds.
        EXPECT_FALSE(with.empty());
        EXPECT_EQ(with, without) << quality;
    }
}

}  // namespace
