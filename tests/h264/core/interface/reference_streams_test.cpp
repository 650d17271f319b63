// The encoder's whole output for a table of configurations on small drawn scenes, held byte for byte through a digest
// of each pass's stream (and of the statistics block that a first pass hands its caller). No decoder can tell a
// changed decision rule from the right one when both make valid streams; this table can. A change that is meant to
// alter streams brings the rows that scripts/reference-streams prints, and its commit says why each changed; every
// other change, an optimisation above all, leaves every row as it is.
//
// With QUOV_REFERENCE_ROWS naming a file, the program appends each row with the digests it found to that file instead
// of checking them.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "examples/params_text.h"
#include "h264/orbu.h"
#include "tests/h264/core/ratecontrol/caller_statistics.h"
#include "tests/support/scenes.h"
#include "tests/support/stream_digest.h"

namespace {

using orbu::testing::caller_statistics;
using orbu::testing::clip_params;

struct ReferenceStream {
    const char* name;
    scene_kind scene;
    int pictures;
    // FIELD=VALUE over the preset at 48x32, 25 pictures per second, constant QP 26, nBitRate 40000 (about what QP 26
    // spends on these scenes, so that rate control works inside its QP range) and nTotalFrames the number of pictures.
    const char* settings;
    const char* digest;                // of each pass's stream, in order, separated by blanks
    const char* statistics = nullptr;  // of the block that the first pass wrote, where the caller's callback took one
    // Where a Windows build makes another stream, its digest; the row's comment says why.
    const char* windows_digest = nullptr;
    int passes = 0;  // how many passes run; 0 = all that the rate mode has
};

// clang-format off
constexpr ReferenceStream kReferenceStreams[] = {
    // The speed levels on one scene, and the random decisions that exercise every macroblock writer. Those draw from the
    // C library's rand(), which is another generator in Microsoft's runtime: with its sequence the native build makes
    // the Windows streams byte for byte, so those rows hold a Windows digest.
    {.name = "speed level 1", .scene = scene_kind::moving_shapes, .pictures = 6, .settings = "Quality=1", .digest = "c4add1184f181ce0"},
    {.name = "speed level 2", .scene = scene_kind::moving_shapes, .pictures = 6, .settings = "Quality=2", .digest = "65c7219cc60501c1"},
    {.name = "speed level 3", .scene = scene_kind::moving_shapes, .pictures = 6, .settings = "Quality=3", .digest = "e9cdc7257d0f8c99"},
    {.name = "speed level 4", .scene = scene_kind::moving_shapes, .pictures = 6, .settings = "Quality=4", .digest = "157a9c6bc9ceade2"},
    {.name = "speed level 5", .scene = scene_kind::moving_shapes, .pictures = 6, .settings = "Quality=5", .digest = "3c477ccfa146241e"},
    {.name = "speed level 6", .scene = scene_kind::moving_shapes, .pictures = 6, .settings = "Quality=6", .digest = "ed8a132e8d1c4a45"},
    {.name = "speed level 7", .scene = scene_kind::moving_shapes, .pictures = 6, .settings = "Quality=7", .digest = "c36e5ad312181830"},
    {.name = "random decisions, CABAC", .scene = scene_kind::moving_shapes, .pictures = 6, .settings = "Quality=-1", .digest = "fdd1eb265bed2bb9", .windows_digest = "df7e085b81f9c174"},
    {.name = "random decisions, CAVLC", .scene = scene_kind::moving_shapes, .pictures = 6, .settings = "Quality=-1 Feature=0x632F", .digest = "ff80a15f61b5c7b3", .windows_digest = "cff9aafe2efcd978"},
    // Both entropy coders, at the two ends of the QP range too.
    {.name = "CAVLC, speed level 5", .scene = scene_kind::moving_shapes, .pictures = 6, .settings = "Feature=0x632F", .digest = "a4d4473dc7ab5234"},
    {.name = "CAVLC, speed level 7", .scene = scene_kind::moving_shapes, .pictures = 6, .settings = "Feature=0x632F Quality=7", .digest = "beb1d77060ae66c4"},
    {.name = "CAVLC, QP 4 on noise", .scene = scene_kind::noise, .pictures = 3, .settings = "Feature=0x632F nQuantizer=4 nMinQuantizer=4", .digest = "80a0b3a0dd65ccae"},
    {.name = "CABAC, QP 4 on noise", .scene = scene_kind::noise, .pictures = 3, .settings = "nQuantizer=4 nMinQuantizer=4", .digest = "33c9b5fc399d9f96"},
    {.name = "CABAC, QP 51", .scene = scene_kind::moving_shapes, .pictures = 4, .settings = "nQuantizer=51", .digest = "a178e122a80ff1b3"},
    // Picture types, B runs with both direct modes, several references and groups of pictures.
    {.name = "P pictures only", .scene = scene_kind::smooth_pan, .pictures = 6, .settings = "Feature=0x6337", .digest = "2ff2490288b4a1d7"},
    {.name = "every picture intra", .scene = scene_kind::moving_shapes, .pictures = 3, .settings = "Feature=0x33", .digest = "a8a33f1082ba69f6"},
    {.name = "three B pictures, spatial direct", .scene = scene_kind::smooth_pan, .pictures = 9, .settings = "nMinConsecutiveBFrames=3 nMaxConsecutiveBFrames=3 isSpatialPredictionMode=1", .digest = "102793cc2debda8a"},
    {.name = "three B pictures, temporal direct", .scene = scene_kind::smooth_pan, .pictures = 9, .settings = "nMinConsecutiveBFrames=3 nMaxConsecutiveBFrames=3 isSpatialPredictionMode=0", .digest = "a6c39e83886ca200"},
    {.name = "B pictures on a fractional pan, speed level 7", .scene = scene_kind::fractional_pan, .pictures = 7, .settings = "nMaxConsecutiveBFrames=2 Quality=7", .digest = "062582563564c94c"},
    {.name = "four references", .scene = scene_kind::fast_pan, .pictures = 8, .settings = "Feature=0x733F nMaxReferenceFrames=4", .digest = "05f07a2998cd6d6e"},
    {.name = "three references, two for B pictures", .scene = scene_kind::smooth_pan, .pictures = 8, .settings = "Feature=0x733F nMaxReferenceFrames=3 nMaxBReferenceFrames=2 nMinConsecutiveBFrames=2 nMaxConsecutiveBFrames=2", .digest = "203be4aec4957829"},
    {.name = "short groups of pictures", .scene = scene_kind::smooth_pan, .pictures = 8, .settings = "nMinGopSize=2 nMaxGopSize=3", .digest = "41f6445e4c349a10"},
    // Fades, with explicit weights and without.
    {.name = "weighted prediction in a fade", .scene = scene_kind::textured_fade, .pictures = 6, .settings = "Feature=0x10633F", .digest = "942f1186800f6942"},
    {.name = "weighted prediction, fade from black", .scene = scene_kind::fade, .pictures = 6, .settings = "Feature=0x10633F", .digest = "df6115e7667c5352"},
    {.name = "a fade without weighted prediction", .scene = scene_kind::textured_fade, .pictures = 6, .settings = "", .digest = "5d1c0108b17a7f63"},
    // Slices ended by their macroblock count and by their size.
    {.name = "slices of 4 macroblocks", .scene = scene_kind::moving_shapes, .pictures = 4, .settings = "nWidth=64 nHeight=48 nMaxNumMacroblocksPerSlice=4", .digest = "2968fc11aaee697b"},
    {.name = "slices of 4 macroblocks, CAVLC", .scene = scene_kind::moving_shapes, .pictures = 4, .settings = "nWidth=64 nHeight=48 nMaxNumMacroblocksPerSlice=4 Feature=0x632F", .digest = "f42e4925cf542326"},
    {.name = "slices of 1024 bytes", .scene = scene_kind::noise, .pictures = 3, .settings = "nWidth=64 nHeight=48 nQuantizer=12 nMaxNumBytesPerSlice=1024", .digest = "f66e8c47a9c65d5d"},
    {.name = "slices of 1024 bytes, CAVLC", .scene = scene_kind::noise, .pictures = 3, .settings = "nWidth=64 nHeight=48 nQuantizer=12 nMaxNumBytesPerSlice=1024 Feature=0x632F", .digest = "cd0f23cd98e22fba"},
    // Intra coding, the content hints and the tools that can be switched off.
    {.name = "constrained intra prediction", .scene = scene_kind::moving_shapes, .pictures = 6, .settings = "isConstrainedIntraPrediction=1", .digest = "4b9bc7e3639b3f52"},
    {.name = "constrained intra prediction, CAVLC", .scene = scene_kind::moving_shapes, .pictures = 6, .settings = "isConstrainedIntraPrediction=1 Feature=0x632F", .digest = "cb0396db9eeaffa1"},
    {.name = "I_PCM in place of intra prediction", .scene = scene_kind::moving_shapes, .pictures = 3, .settings = "Feature=0x633D", .digest = "5c4ee0cbb5a925f6"},
    {.name = "cartoon", .scene = scene_kind::fractional_pan, .pictures = 6, .settings = "isCartoon=1", .digest = "559258e515845867"},
    {.name = "cartoon, speed level 7", .scene = scene_kind::fractional_pan, .pictures = 6, .settings = "isCartoon=1 Quality=7", .digest = "d4ba070c1523c666"},
    {.name = "luminance only", .scene = scene_kind::moving_shapes, .pictures = 4, .settings = "isBlackAndWhite=1", .digest = "b0244397b9b63ee0"},
    {.name = "without partitions", .scene = scene_kind::moving_shapes, .pictures = 4, .settings = "Feature=0x033F", .digest = "590e75328cb0abc0"},
    {.name = "half samples only", .scene = scene_kind::fractional_pan, .pictures = 4, .settings = "Feature=0x613F", .digest = "ce9f8345725409bd"},
    {.name = "full samples only", .scene = scene_kind::fractional_pan, .pictures = 4, .settings = "Feature=0x603F", .digest = "5754f9a743dfe40f"},
    {.name = "motion range of 4 on a fast pan", .scene = scene_kind::fast_pan, .pictures = 5, .settings = "nMaxMotionRange=4", .digest = "24d610133431af8a"},
    {.name = "without deblocking", .scene = scene_kind::moving_shapes, .pictures = 4, .settings = "Feature=0x631F", .digest = "e80b6d2c764abc26"},
    {.name = "adaptive deblocking of strength 3", .scene = scene_kind::moving_shapes, .pictures = 4, .settings = "isAdaptiveDeblocking=1 nDeblockingStrength=3 nQuantizer=36", .digest = "600b2a9fb985a936"},
    {.name = "chroma QP offset -6", .scene = scene_kind::colour_change, .pictures = 4, .settings = "nChromaQuantizationDelta=-6", .digest = "27402070b7f5ff64"},
    {.name = "a size of 38x26", .scene = scene_kind::moving_shapes, .pictures = 4, .settings = "nWidth=38 nHeight=26", .digest = "993ae61449f8ab71"},
    // Rate control: the psychovisual levels and every mode (the second pass of each two-pass mode runs as the mode that
    // reads statistics); last, the first pass that codes only samples of a sequence of 9728 pictures (runs of 256 every
    // 1536 pictures), fed through its first gap of 1280 dropped pictures and four pictures beyond.
    {.name = "psychovisual level 2, constant QP", .scene = scene_kind::moving_shapes, .pictures = 6, .settings = "psychovisualLevel=2", .digest = "495e7b7b420e3551"},
    {.name = "psychovisual level 1, average bit rate", .scene = scene_kind::moving_shapes, .pictures = 8, .settings = "RateMode=3 psychovisualLevel=1", .digest = "9dabcfd147309d12"},
    {.name = "psychovisual level 2, average bit rate", .scene = scene_kind::moving_shapes, .pictures = 8, .settings = "RateMode=3 psychovisualLevel=2", .digest = "501c4c397f0dab28"},
    {.name = "constant bit rate", .scene = scene_kind::moving_shapes, .pictures = 8, .settings = "RateMode=2", .digest = "c90472553ea68952"},
    {.name = "constant bit rate with a small buffer", .scene = scene_kind::noise, .pictures = 6, .settings = "RateMode=2 nVbvBufferSize=4096", .digest = "815c3f1b1aac5182"},
    {.name = "average bit rate", .scene = scene_kind::moving_shapes, .pictures = 8, .settings = "RateMode=3", .digest = "f357f5f0ccc1d779"},
    {.name = "average bit rate with a peak", .scene = scene_kind::moving_shapes, .pictures = 8, .settings = "RateMode=3 nMaxBitRate=44000 nMaxBitRatePictures=4", .digest = "60e15548ff3cd17e"},
    {.name = "QP bounds", .scene = scene_kind::moving_shapes, .pictures = 8, .settings = "RateMode=3 nBitRate=20000 nQuantizer=30 nMinQuantizer=28 nMaxQuantizer=34", .digest = "ce284ba9f7097678"},
    {.name = "two passes, statistics in bins that double", .scene = scene_kind::moving_shapes, .pictures = 16, .settings = "RateMode=4", .digest = "c19ba3a4b7486c0d 0e8b4943580d3574", .statistics = "003ab2ffcc984a4d"},
    {.name = "two passes on a fast pan", .scene = scene_kind::fast_pan, .pictures = 24, .settings = "RateMode=4", .digest = "35481ac6ee88e4e3 2ddfd8ea451e8fb1", .statistics = "45679a23c6e97db4"},
    {.name = "two passes over a known length", .scene = scene_kind::smooth_pan, .pictures = 13, .settings = "RateMode=5", .digest = "a5dba801e3a4dd5c 76c1dfde7e8895ba", .statistics = "50ccc52fd6e7dbc8"},
    {.name = "two passes, statistics kept by the encoder", .scene = scene_kind::moving_shapes, .pictures = 16, .settings = "RateMode=7", .digest = "e1875b0fb8d83b54 156cae81dc8b9f44"},
    {.name = "two passes kept by the encoder, speed level 7", .scene = scene_kind::fast_pan, .pictures = 24, .settings = "RateMode=7 Quality=7", .digest = "fb44502f619d023e e91bab866656f19c"},
    {.name = "sampled first pass", .scene = scene_kind::moving_shapes, .pictures = 1540, .settings = "nWidth=32 RateMode=5 nTotalFrames=9728", .digest = "aac49fd0c767d2e4", .statistics = "17ad740e37f4dcd2", .passes = 1},
};
// clang-format on

constexpr const char* kSceneNames[] = {
    "gradient", "moving_shapes", "noise",      "fade",           "flat",          "black_and_white",
    "fast_pan", "colour_change", "smooth_pan", "fractional_pan", "textured_fade",
};

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// The digest that this build must give.
std::string expected_digest(const ReferenceStream& row) {
    return kWindows && row.windows_digest ? row.windows_digest : row.digest;
}

struct found_streams {
    std::string digest;      // each pass's, separated by blanks
    std::string statistics;  // empty without a block
    std::string failure;
};

int passes_of(const ReferenceStream& row, int rate_mode) {
    if (row.passes) return row.passes;
    return rate_mode == ORBU_RATE_FIRST_PASS || rate_mode == ORBU_RATE_SAMPLED_FIRST_PASS ||
                   rate_mode == ORBU_RATE_TWO_PASS
               ? 2
               : 1;
}

/// Pulls every pending access unit, with start codes, onto the end of `stream`.
std::string drain(orbu_handle encoder, std::vector<uint8_t>& buffer, std::vector<uint8_t>& stream) {
    while (orbu_output_pending(encoder)) {
        orbu_au_desc unit{};
        unit.size = sizeof unit;
        const int code =
            orbu_get_access_unit(encoder, buffer.data(), int32_t(buffer.size()), ORBU_AU_START_CODES, 0, &unit);
        if (code != ORBU_OK) return "orbu_get_access_unit returned " + std::to_string(code);
        stream.insert(stream.end(), unit.data, unit.data + unit.length);
    }
    return {};
}

/// Every pass of the row over its scene: each pass gives the same pictures again, the last one ending the stream.
std::string encode_passes(orbu_handle encoder, const ReferenceStream& row, int passes, found_streams& found) {
    std::vector<uint8_t> buffer(1 << 20);
    orbu_params live{};
    orbu_get_params(encoder, &live);
    for (int pass = 0; pass < passes; ++pass) {
        if (pass > 0) {
            const int code = orbu_next_pass(encoder);
            if (code != ORBU_OK) return "orbu_next_pass returned " + std::to_string(code);
        }
        std::vector<uint8_t> stream;
        for (int i = 0; i < row.pictures; ++i) {
            const scene_picture source = draw_scene(row.scene, live.nWidth, live.nHeight, i, 1);
            orbu_picture_in in{};
            in.size = sizeof in;
            in.y = source.y;
            in.u = source.u;
            in.v = source.v;
            in.flags = i + 1 == row.pictures ? ORBU_PICTURE_END_OF_STREAM : 0;
            const int code = orbu_encode_picture(encoder, &in);
            if (code != ORBU_OK)
                return "picture " + std::to_string(i) + ": orbu_encode_picture returned " + std::to_string(code);
            // The planes must live until the picture's slices are coded, which is now.
            if (std::string failure = drain(encoder, buffer, stream); !failure.empty()) return failure;
        }
        found.digest += (pass ? " " : "") + stream_digest(stream);
    }
    return {};
}

found_streams encode_row(const ReferenceStream& row) {
    found_streams found;
    orbu_params params = clip_params(48, 32, ORBU_RATE_CONSTANT_QP, 40000);
    params.nTotalFrames = row.pictures;
    if (!set_params(params, row.settings, found.failure)) return found;
    caller_statistics statistics;
    statistics.attach_writer(params);
    statistics.attach_reader(params);
    // The random decision mode draws from the C library's generator.
    std::srand(1);
    orbu_handle encoder = nullptr;
    if (const int code = orbu_open(&params, &encoder); code != ORBU_OK) {
        found.failure = "orbu_open returned " + std::to_string(code);
        return found;
    }
    orbu_params live{};
    orbu_get_params(encoder, &live);
    found.failure = encode_passes(encoder, row, passes_of(row, live.RateMode), found);
    orbu_close(&encoder);  // a first pass that is the last one run hands over its statistics here
    if (!statistics.bytes.empty()) found.statistics = stream_digest(statistics.bytes);
    return found;
}

std::string quoted(const char* text) { return std::string("\"") + text + "\""; }

// The row as the table writes it, with the digests found in place of this build's.
std::string row_text(const ReferenceStream& row, const found_streams& found) {
    std::string text = "    {.name = " + quoted(row.name) + ", .scene = scene_kind::" + kSceneNames[int(row.scene)] +
                       ", .pictures = " + std::to_string(row.pictures) + ", .settings = " + quoted(row.settings);
    const bool own_windows_slot = kWindows && (row.windows_digest || found.digest != row.digest);
    text += ", .digest = " + quoted(own_windows_slot ? row.digest : found.digest.c_str());
    if (!found.statistics.empty()) text += ", .statistics = " + quoted(found.statistics.c_str());
    if (own_windows_slot)
        text += ", .windows_digest = " + quoted(found.digest.c_str());
    else if (row.windows_digest)
        text += ", .windows_digest = " + quoted(row.windows_digest);
    if (row.passes) text += ", .passes = " + std::to_string(row.passes);
    return text + "},\n";
}

// GoogleTest names a failing row by this.
void PrintTo(const ReferenceStream& row, std::ostream* out) { *out << row.name; }

class ReferenceStreams : public testing::TestWithParam<ReferenceStream> {};

TEST_P(ReferenceStreams, KeepTheirDigests) {
    const ReferenceStream& row = GetParam();
    const found_streams found = encode_row(row);
    ASSERT_EQ(found.failure, "") << row.name;
    if (const char* rows = std::getenv("QUOV_REFERENCE_ROWS"); rows && *rows) {
        FILE* out = std::fopen(rows, "ab");  // binary, so that a Windows build writes the same lines
        ASSERT_NE(out, nullptr) << rows;
        std::fputs(row_text(row, found).c_str(), out);
        std::fclose(out);
        return;
    }
    EXPECT_EQ(found.digest, expected_digest(row))
        << "row \"" << row.name << "\" gave the stream digest " << found.digest;
    EXPECT_EQ(found.statistics, row.statistics ? row.statistics : "")
        << "row \"" << row.name << "\" gave the statistics digest " << found.statistics;
}

std::string row_name(const testing::TestParamInfo<ReferenceStream>& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, ReferenceStreams, testing::ValuesIn(kReferenceStreams), row_name);

// Two values of 64-bit FNV-1a from its authors' description, so that the table's digests mean what they say.
TEST(StreamDigest, IsSixtyFourBitFnv1a) {
    EXPECT_EQ(stream_digest(nullptr, 0), "cbf29ce484222325");
    const uint8_t a[] = {'a'};
    EXPECT_EQ(stream_digest(a, 1), "af63dc4c8601ec8c");
}

}  // namespace
