// P and B streams against the decoder: every row holds when FFmpeg decodes the stream without a complaint into exactly
// the pictures that the encoder reconstructed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/decoder_bridge.h"

namespace {

constexpr uint32_t kInter = FEATURE_INTRA_PREDICTION | FEATURE_DEBLOCKING | FEATURE_P_PICTURES | FEATURE_HALF_SAMPLE |
                            FEATURE_QUARTER_SAMPLE | FEATURE_PARTITIONS | FEATURE_SUB_PARTITIONS;
constexpr uint32_t kB = kInter | FEATURE_B_PICTURES;

struct inter_case {
    std::string name;
    uint32_t features = kInter;
    int quality = 4;
    int width = 64;
    int height = 48;
    int qp = 26;
    int b_frames = 0;
    int references = 1;
    bool spatial = true;
    bool cabac = false;
    bool constrained_intra = false;
    int psychovisual = 0;
    int slice_mbs = 0;
    int slice_bytes = 0;
    unsigned rand_seed = 1;
    bool constant_qp = true;
    bridge_options options;
};

orbu_params params_for(const inter_case& c) {
    orbu_params p;
    orbu_get_default_params(ORBU_PRESET_DEFAULT, &p);
    p.nWidth = c.width;
    p.nHeight = c.height;
    p.Feature = c.features | (c.cabac ? FEATURE_CABAC : 0) | (c.references > 1 ? FEATURE_MULTIPLE_REFERENCES : 0);
    p.Quality = c.quality;
    if (c.constant_qp) {
        p.RateMode = ORBU_RATE_CONSTANT_QP;
        p.nQuantizer = c.qp;
        p.nMinQuantizer = c.qp;
    }
    p.nMaxConsecutiveBFrames = c.b_frames;
    p.nMinConsecutiveBFrames = c.b_frames;
    p.nMaxReferenceFrames = c.references;
    p.nMaxBReferenceFrames = c.references;
    p.isSpatialPredictionMode = c.spatial;
    p.isConstrainedIntraPrediction = c.constrained_intra;
    p.psychovisualLevel = c.psychovisual;
    p.nMaxNumMacroblocksPerSlice = c.slice_mbs;
    p.nMaxNumBytesPerSlice = c.slice_bytes;
    return p;
}

bridge_options scene(scene_kind kind, int pictures) {
    bridge_options o;
    o.scene = kind;
    o.pictures = pictures;
    return o;
}

std::vector<inter_case> cases() {
    std::vector<inter_case> rows;
    for (bool cabac : {false, true}) {
        const std::string coder = cabac ? "Cabac" : "Cavlc";
        for (unsigned seed : {1u, 2u, 3u, 4u}) {
            for (bool b : {false, true}) {
                inter_case row{coder + "Random" + (b ? "B" : "P") + "Seed" + std::to_string(seed)};
                row.features = b ? kB : kInter;
                row.quality = ORBU_QUALITY_RANDOM;
                row.cabac = cabac;
                row.rand_seed = seed;
                row.b_frames = b ? 2 : 0;
                row.references = 2;
                row.spatial = seed % 2;
                row.options = scene(scene_kind::moving_shapes, 6);
                rows.push_back(row);
            }
        }
        for (int quality = 1; quality <= 7; ++quality) {
            for (bool b : {false, true}) {
                inter_case row{coder + "Quality" + std::to_string(quality) + (b ? "B" : "P")};
                row.features = b ? kB : kInter;
                row.quality = quality;
                row.cabac = cabac;
                row.b_frames = b ? 3 : 0;
                row.options = scene(scene_kind::moving_shapes, 7);
                rows.push_back(row);
            }
        }
        for (bool spatial : {false, true}) {
            inter_case row{coder + (spatial ? "Spatial" : "Temporal") + "DirectWithTwoReferences"};
            row.features = kB;
            row.quality = 7;
            row.cabac = cabac;
            row.b_frames = 2;
            row.references = 2;
            row.spatial = spatial;
            row.options = scene(scene_kind::moving_shapes, 8);
            rows.push_back(row);
        }
        inter_case refs{coder + "ThreeReferences"};
        refs.quality = 5;
        refs.cabac = cabac;
        refs.references = 3;
        refs.options = scene(scene_kind::gradient, 6);
        rows.push_back(refs);

        inter_case fade{coder + "WeightedFade"};
        fade.features = kInter | FEATURE_WEIGHTED_PREDICTION;
        fade.cabac = cabac;
        fade.constant_qp = false;
        fade.options = scene(scene_kind::textured_fade, 10);
        rows.push_back(fade);

        inter_case constrained{coder + "ConstrainedIntra"};
        constrained.features = kB;
        constrained.b_frames = 1;
        constrained.cabac = cabac;
        constrained.constrained_intra = true;
        constrained.options = scene(scene_kind::moving_shapes, 5);
        rows.push_back(constrained);

        inter_case psy{coder + "MacroblockQps"};
        psy.cabac = cabac;
        psy.constant_qp = false;
        psy.psychovisual = 2;
        psy.options = scene(scene_kind::moving_shapes, 5);
        rows.push_back(psy);

        inter_case mid_row{coder + "SlicesStartingInMidRow"};
        mid_row.features = kB;
        mid_row.b_frames = 2;
        mid_row.cabac = cabac;
        mid_row.width = 176;
        mid_row.height = 144;
        mid_row.slice_mbs = 7;
        mid_row.options = scene(scene_kind::moving_shapes, 4);
        rows.push_back(mid_row);

        // Noise at a fine QP makes inter macroblocks as large as they get.
        inter_case noise{coder + "NoiseInto1024ByteSlices"};
        noise.features = kB;
        noise.quality = 1;
        noise.b_frames = 1;
        noise.cabac = cabac;
        noise.qp = 10;
        noise.width = 96;
        noise.slice_bytes = 1024;
        noise.options = scene(scene_kind::noise, 4);
        noise.options.buffer_size = 1024;
        rows.push_back(noise);

        for (int quality : {1, 7}) {
            inter_case pan{coder + "FastPanOutOfThePictureAtQuality" + std::to_string(quality)};
            pan.features = kB;
            pan.quality = quality;
            pan.b_frames = 2;
            pan.cabac = cabac;
            pan.options = scene(scene_kind::fast_pan, 8);
            rows.push_back(pan);
        }
    }
    return rows;
}

class InterOracle : public testing::TestWithParam<inter_case> {};

TEST_P(InterOracle, DecodesToTheReconstruction) {
    const inter_case& c = GetParam();
    std::srand(c.rand_seed);
    const bridge_result r = encode_and_decode(params_for(c), c.options);
    EXPECT_TRUE(r.decoded_equal) << r.failure;
    EXPECT_EQ(int(r.reconstructed.size()), c.options.pictures);
    if (c.slice_bytes) {
        EXPECT_LE(r.largest_nal, c.slice_bytes);
    }
    EXPECT_GT(r.statistics.p_pictures.pictures, 0);
    if (c.b_frames > 0) {
        EXPECT_GT(r.statistics.b_pictures.pictures, 0);
    }
    // Only chance reaches the shapes below 8x8.
    const int sub_partitioned =
        r.statistics.p_pictures.mb_types[ORBU_MB_8X8_SUB] + r.statistics.b_pictures.mb_types[ORBU_MB_8X8_SUB];
    if (c.quality == ORBU_QUALITY_RANDOM) {
        EXPECT_GT(sub_partitioned, 0);
    } else {
        EXPECT_EQ(sub_partitioned, 0);
    }
}

std::string name_of(const testing::TestParamInfo<inter_case>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Streams, InterOracle, testing::ValuesIn(cases()), name_of);

}  // namespace
