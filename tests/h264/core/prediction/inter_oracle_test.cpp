// P and B streams against the decoder: every row holds when FFmpeg decodes the stream without a complaint into exactly
// the pictures that the encoder reconstructed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/decoder_bridge.h"
#include "tests/support/preset_params.h"

namespace {

// Encodes drawn scenes with P and B pictures and compares the decoder's output with the encoder's
// reconstruction. Generated rows and the hand-written table are joined in cases(), which repeats
// them for both entropy coders. For each row the test seeds rand, turns the row into encoder
// parameters with params_for and hands these to encode_and_decode together with the scene options.
// It then looks at the picture statistics too, since a stream without inter pictures could match
// just as well and prove nothing about them.
constexpr uint32_t kInter = FEATURE_INTRA_PREDICTION | FEATURE_DEBLOCKING | FEATURE_P_PICTURES | FEATURE_HALF_SAMPLE |
                            FEATURE_QUARTER_SAMPLE | FEATURE_PARTITIONS | FEATURE_SUB_PARTITIONS;
constexpr uint32_t kB = kInter | FEATURE_B_PICTURES;

// A row states just what differs from these defaults. The table uses designated initialisers,
// which have to follow the order of declaration, so moving a field breaks rows that name it.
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
    orbu_params p = preset_at(c.width, c.height);
    // The coder and the number of references bring their own feature bits, so a row with two
    // references cannot forget FEATURE_MULTIPLE_REFERENCES.
    p.Feature = c.features | (c.cabac ? FEATURE_CABAC : 0) | (c.references > 1 ? FEATURE_MULTIPLE_REFERENCES : 0);
    p.Quality = c.quality;
    if (c.constant_qp) {
        p.RateMode = ORBU_RATE_CONSTANT_QP;
        p.nQuantizer = c.qp;
        // The lower bound follows the QP, so that a row with a fine QP is not held to a coarser
        // minimum.
        p.nMinQuantizer = c.qp;
    }
    p.nMaxConsecutiveBFrames = c.b_frames;
    // With equal bounds the number of consecutive B pictures is fixed, not left to the encoder's
    // choice within a range.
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

bridge_options scene(scene_kind kind, int pictures, int buffer_size = bridge_options{}.buffer_size) {
    bridge_options o;
    o.scene = kind;
    o.pictures = pictures;
    o.buffer_size = buffer_size;
    return o;
}

// The rows that each entropy coder runs, named without the coder.
const inter_case kRows[] = {
    {.name = "TemporalDirectWithTwoReferences",
     .features = kB,
     .quality = 7,
     .b_frames = 2,
     .references = 2,
     .spatial = false,
     .options = scene(scene_kind::moving_shapes, 8)},
    {.name = "SpatialDirectWithTwoReferences",
     .features = kB,
     .quality = 7,
     .b_frames = 2,
     .references = 2,
     .spatial = true,
     .options = scene(scene_kind::moving_shapes, 8)},
    {.name = "ThreeReferences", .quality = 5, .references = 3, .options = scene(scene_kind::gradient, 6)},
    {.name = "WeightedFade",
     .features = kInter | FEATURE_WEIGHTED_PREDICTION,
     .constant_qp = false,
     .options = scene(scene_kind::textured_fade, 10)},
    {.name = "ConstrainedIntra",
     .features = kB,
     .b_frames = 1,
     .constrained_intra = true,
     .options = scene(scene_kind::moving_shapes, 5)},
    {.name = "MacroblockQps", .psychovisual = 2, .constant_qp = false, .options = scene(scene_kind::moving_shapes, 5)},
    {.name = "SlicesStartingInMidRow",
     .features = kB,
     .width = 176,
     .height = 144,
     .b_frames = 2,
     .slice_mbs = 7,
     .options = scene(scene_kind::moving_shapes, 4)},
    // Noise at a fine QP makes inter macroblocks as large as they get.
    {.name = "NoiseInto1024ByteSlices",
     .features = kB,
     .quality = 1,
     .width = 96,
     .qp = 10,
     .b_frames = 1,
     .slice_bytes = 1024,
     .options = scene(scene_kind::noise, 4, 1024)},
    {.name = "FastPanOutOfThePictureAtQuality1",
     .features = kB,
     .quality = 1,
     .b_frames = 2,
     .options = scene(scene_kind::fast_pan, 8)},
    {.name = "FastPanOutOfThePictureAtQuality7",
     .features = kB,
     .quality = 7,
     .b_frames = 2,
     .options = scene(scene_kind::fast_pan, 8)},
};

/// Random decisions from four seeds, and every speed level, each in P and in B streams.
std::vector<inter_case> drawn_rows() {
    std::vector<inter_case> rows;
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        for (bool b : {false, true}) {
            inter_case row{"Random" + std::string(b ? "B" : "P") + "Seed" + std::to_string(seed)};
            row.features = b ? kB : kInter;
            row.quality = ORBU_QUALITY_RANDOM;
            row.rand_seed = seed;
            row.b_frames = b ? 2 : 0;
            row.references = 2;
            // Odd seeds take spatial direct and even seeds temporal direct, so both modes meet
            // random decisions twice in the B rows.
            row.spatial = seed % 2;
            row.options = scene(scene_kind::moving_shapes, 6);
            rows.push_back(row);
        }
    }
    // Neither loop sets a coder: the 8 random rows and these 14 are doubled later in cases().
    for (int quality = 1; quality <= 7; ++quality) {
        for (bool b : {false, true}) {
            inter_case row{"Quality" + std::to_string(quality) + (b ? "B" : "P")};
            row.features = b ? kB : kInter;
            row.quality = quality;
            row.b_frames = b ? 3 : 0;
            row.options = scene(scene_kind::moving_shapes, 7);
            rows.push_back(row);
        }
    }
    return rows;
}

std::vector<inter_case> cases() {
    std::vector<inter_case> rows = drawn_rows();
    rows.insert(rows.end(), std::begin(kRows), std::end(kRows));
    std::vector<inter_case> both;
    both.reserve(2 * rows.size());
    // The 22 drawn rows and the 10 of the table become 64 cases.
    for (bool cabac : {false, true}) {
        // Each row is taken by value because it is changed. Through a reference the second pass
        // would prefix names that already begin with Cavlc.
        for (inter_case row : rows) {
            row.name = (cabac ? "Cabac" : "Cavlc") + row.name;
            row.cabac = cabac;
            both.push_back(row);
        }
    }
    return both;
}

class InterOracle : public testing::TestWithParam<inter_case> {};

TEST_P(InterOracle, DecodesToTheReconstruction) {
    const inter_case& c = GetParam();
    // Seeding directly before the encoder runs gives a case the same start whether it runs alone
    // or after others.
    std::srand(c.rand_seed);
    const bridge_result r = encode_and_decode(params_for(c), c.options);
    EXPECT_TRUE(r.decoded_equal) << r.failure;
    // Comparing pictures does not show that the expected number was coded, so the count is checked
    // on its own.
    EXPECT_EQ(int(r.reconstructed.size()), c.options.pictures);
    if (c.slice_bytes) {
        // The limit holds for the largest NAL unit of the stream. A row with slice_bytes = 0 sets
        // no limit and skips the check.
        EXPECT_LE(r.largest_nal, c.slice_bytes);
    }
    // Makes sure that P pictures occurred at all; the next check does the same for rows that ask
    // for B pictures.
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
        // The feature bit for sub-partitions is set in all rows, yet at the fixed qualities these
        // shapes must not turn up.
        EXPECT_EQ(sub_partitioned, 0);
    }
}

// GoogleTest accepts letters, digits and underscores in these names and wants them unique, so a
// new row needs a name of that kind.
std::string name_of(const testing::TestParamInfo<inter_case>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Streams, InterOracle, testing::ValuesIn(cases()), name_of);

}  // namespace
