// All-intra streams against the decoder: every case is one row, and holds when FFmpeg decodes the stream without a
// complaint into exactly the pictures that the encoder reconstructed.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/decoder_bridge.h"
#include "tests/support/preset_params.h"

namespace {

// Encodes pictures as intra and expects the decoder to return the encoder's reconstruction. Two
// functions build the rows, one varying size, coder, quality and slices, the other the way the
// stream is pulled from the encoder; a second suite walks through the QPs. All of them end in
// expect_decodes_to_the_reconstruction, which joins params_for with the scene options of the row.
// The last test works on the bytes themselves and compares two packagings of the same pictures.
constexpr uint32_t kCavlc = FEATURE_INTRA_PREDICTION | FEATURE_DEBLOCKING;
constexpr uint32_t kCabac = kCavlc | FEATURE_CABAC;
// Leaves out intra prediction, so that the macroblocks are coded as PCM samples. The coder's bit
// is added where the row is built.
constexpr uint32_t kPcmOnly = FEATURE_PCM | FEATURE_DEBLOCKING;

// Rows are also built by position, in the order name, width, height, features. A field inserted
// among these four would shift the values behind it.
struct intra_case {
    std::string name;
    int width = 64;
    int height = 48;
    uint32_t features = kCabac;
    int quality = 5;
    int qp = 26;
    int slice_mbs = 0;
    int slice_bytes = 0;
    bridge_options options;
};

orbu_params params_for(const intra_case& c) {
    orbu_params p = preset_at(c.width, c.height);
    p.nMaxGopSize = 1;  // every picture intra
    p.Feature = c.features;
    p.Quality = c.quality;
    p.RateMode = ORBU_RATE_CONSTANT_QP;
    p.nQuantizer = c.qp;
    p.nMinQuantizer = c.qp;  // 0 would mean 6
    p.nMaxNumMacroblocksPerSlice = c.slice_mbs;
    p.nMaxNumBytesPerSlice = c.slice_bytes;
    return p;
}

// Shared by both parameterised suites, so that a QP case is held to the same conditions as a shape
// case, including the number of pictures and the size limit where one is set.
void expect_decodes_to_the_reconstruction(const intra_case& c) {
    const bridge_result r = encode_and_decode(params_for(c), c.options);
    EXPECT_TRUE(r.decoded_equal) << r.failure;
    EXPECT_EQ(int(r.reconstructed.size()), c.options.pictures);
    if (c.slice_bytes) {
        EXPECT_LE(r.largest_nal, c.slice_bytes);
    }
}

bridge_options scene(scene_kind kind, int pictures = 2) {
    bridge_options o;
    o.scene = kind;
    o.pictures = pictures;
    return o;
}

// The defaults describe a plain pull with start codes and a buffer of 1 MiB. For RTP fragments the
// caller passes the packet size as the buffer size.
bridge_options pulled(packaging pull, int au_mode = ORBU_AU_START_CODES, int buffer_size = 1 << 20) {
    bridge_options o = scene(scene_kind::moving_shapes);
    o.pull = pull;
    o.au_mode = au_mode;
    o.buffer_size = buffer_size;
    return o;
}

std::vector<intra_case> shape_and_coder_cases() {
    std::vector<intra_case> cases;
    for (const auto& [coder, features] : {std::pair{"Cavlc", kCavlc}, std::pair{"Cabac", kCabac}}) {
        const std::string c = coder;
        for (int quality : {-1, 1, 2, 3, 4, 5, 6, 7}) {
            // Quality -1 stands for random decisions and gets a word in its name, because a minus
            // sign is not allowed in a test name.
            intra_case row{c + "Quality" + (quality < 0 ? "Random" : std::to_string(quality))};
            row.features = features;
            row.quality = quality;
            row.options = scene(scene_kind::moving_shapes, 3);
            cases.push_back(row);
        }
        // Three of the sizes are not multiples of 16: 18x14 is coded as two macroblocks by one and
        // cropped back. 176x144 fills its macroblocks exactly.
        for (auto [w, h] : {std::pair{2, 2}, {18, 14}, {50, 34}, {176, 144}}) {
            intra_case row{c + "Size" + std::to_string(w) + "x" + std::to_string(h), w, h, features};
            row.options = scene(scene_kind::gradient);
            cases.push_back(row);
        }
        // Masking the features keeps the coder's bit alone, so PCM macroblocks are tried in CAVLC
        // and in CABAC streams without bringing intra prediction back.
        intra_case pcm{c + "PcmOnly", 48, 32, kPcmOnly | (features & FEATURE_CABAC)};
        pcm.options = scene(scene_kind::black_and_white);
        cases.push_back(pcm);

        intra_case padded{c + "PaddedUnalignedStride", 50, 34, features};
        padded.options = scene(scene_kind::moving_shapes);
        // Padding makes the stride differ from the width, so code that takes one for the other
        // reads the wrong lines.
        padded.options.stride_padding = 14;
        padded.options.misalign = 3;
        cases.push_back(padded);

        intra_case mid_row{c + "SlicesStartingInMidRow", 176, 144, features};
        // A row has 176 / 16 = 11 macroblocks, so slices of 7 start at macroblocks 0, 7, 14 and so
        // on: the second begins in column 7 of row 0 and the third in column 3 of row 1.
        mid_row.slice_mbs = 7;
        mid_row.options = scene(scene_kind::moving_shapes);
        cases.push_back(mid_row);

        // Noise at a fine QP makes macroblocks as large as they get; black and white blocks overflow the DC levels.
        for (scene_kind kind : {scene_kind::noise, scene_kind::black_and_white}) {
            intra_case small{c + (kind == scene_kind::noise ? "NoiseInto" : "TilesInto") + "1024ByteSlices", 96, 64,
                             features};
            small.qp = 6;
            small.slice_bytes = 1024;
            small.options = scene(kind);
            // The buffer is as large as the slice limit, so a unit that went over the limit would
            // not fit into it either.
            small.options.buffer_size = 1024;
            cases.push_back(small);
        }
        intra_case low{c + "BlackAndWhiteTilesAtQp1", 64, 48, features};
        // At such a low QP the lower bound set in params_for matters: with the default bound the
        // encoder would not go down to 1.
        low.qp = 1;
        low.options = scene(scene_kind::black_and_white);
        cases.push_back(low);

        intra_case fade{c + "Fade", 64, 48, features};
        fade.options = scene(scene_kind::fade, 4);
        cases.push_back(fade);
    }
    return cases;
}

std::vector<intra_case> packaging_cases() {
    std::vector<intra_case> cases;
    const std::pair<const char*, int> modes[] = {{"StartCodes", ORBU_AU_START_CODES},
                                                 {"Length4", ORBU_AU_LENGTH_4},
                                                 {"Length3", ORBU_AU_LENGTH_3},
                                                 {"Length2", ORBU_AU_LENGTH_2}};
    for (auto [name, mode] : modes) {
        intra_case row{std::string("AccessUnits") + name};
        row.options = pulled(packaging::access_units, mode);
        cases.push_back(row);
    }
    // The small packet splits units into many fragments, the large one into few or none. The
    // pictures have to come out the same.
    for (int packet : {100, 1400}) {
        intra_case row{"RtpFragmentsOf" + std::to_string(packet)};
        row.width = 176;
        row.height = 144;
        row.options = pulled(packaging::rtp_fragments, ORBU_AU_START_CODES, packet);
        cases.push_back(row);
    }
    return cases;
}

class IntraOracle : public testing::TestWithParam<intra_case> {};

TEST_P(IntraOracle, DecodesToTheReconstruction) { expect_decodes_to_the_reconstruction(GetParam()); }

std::string name_of(const testing::TestParamInfo<intra_case>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Shapes, IntraOracle, testing::ValuesIn(shape_and_coder_cases()), name_of);
INSTANTIATE_TEST_SUITE_P(Packagings, IntraOracle, testing::ValuesIn(packaging_cases()), name_of);

class IntraOracleQp : public testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(IntraOracleQp, DecodesToTheReconstruction) {
    const auto [qp, cabac] = GetParam();
    intra_case c{"qp", 48, 32, cabac ? kCabac : kCavlc};
    c.qp = qp;
    // Odd QPs code noise and even ones moving shapes. As the coder varies independently, both
    // scenes meet both coders.
    c.options = scene(qp % 2 ? scene_kind::noise : scene_kind::moving_shapes);
    expect_decodes_to_the_reconstruction(c);
}

std::string qp_name(const testing::TestParamInfo<std::tuple<int, bool>>& row) {
    // QP 26 with CABAC becomes Cabac26; the coder in front keeps the two cases of one QP apart.
    return (std::get<1>(row.param) ? "Cabac" : "Cavlc") + std::to_string(std::get<0>(row.param));
}

// Range leaves out its end, so the QPs run from 1 to 51, the highest in H.264 for 8-bit video.
// With two coders that makes 102 cases.
INSTANTIATE_TEST_SUITE_P(EveryQp, IntraOracleQp, testing::Combine(testing::Range(1, 52), testing::Bool()), qp_name);

// Without prefixes the access units are the NAL units end to end: the same bytes as the start-code stream without
// its start codes.
TEST(IntraOracleAccessUnits, WithoutPrefixesCarryTheBareUnits) {
    intra_case with_codes{"codes"};
    with_codes.options = pulled(packaging::nal_units);
    intra_case bare{"bare"};
    bare.options = pulled(packaging::access_units, ORBU_AU_NO_PREFIX);
    // Both runs use the same scene and the same parameters and differ in packaging alone, so the
    // coded units have to agree byte for byte.
    const bridge_result a = encode_and_decode(params_for(with_codes), with_codes.options);
    const bridge_result b = encode_and_decode(params_for(bare), bare.options);
    ASSERT_TRUE(a.decoded_equal) << a.failure;
    ASSERT_TRUE(b.decoded_equal) << b.failure;
    std::vector<uint8_t> stripped;
    // Emulation prevention keeps 0, 0, 1 out of the inside of a NAL unit, so a match is a real
    // start code. The length test comes first so that the last bytes are not read past the end.
    for (size_t i = 0; i < a.stream.size(); ++i) {
        if (i + 4 <= a.stream.size() && a.stream[i] == 0 && a.stream[i + 1] == 0 && a.stream[i + 2] == 0 &&
            a.stream[i + 3] == 1) {
            // Three here and one from the loop skip the four bytes of the start code. A start code
            // of three bytes would not match, would stay in the result and would make the
            // comparison fail.
            i += 3;
            continue;
        }
        stripped.push_back(a.stream[i]);
    }
    EXPECT_EQ(stripped, b.stream);
}

}  // namespace
