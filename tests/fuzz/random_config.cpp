/*
 * Turns a seed into one encoder configuration and holds the encoder's output for it against the
 * decoder. draw_config starts one generator from the seed and hands it by reference to the
 * helpers, so a draw that is added, removed or moved changes what the same seed gives after it.
 * The features are drawn before the structure, and the number of references goes along, because
 * later limits depend on both. check_config then encodes and decodes, and gives an empty string on
 * success or the description with the failure.
 */
#include "tests/fuzz/random_config.h"

#include <cstdio>
#include <random>
#include <string>

namespace {

constexpr scene_kind kScenes[] = {
    scene_kind::gradient,   scene_kind::moving_shapes,   scene_kind::noise,         scene_kind::fade,
    scene_kind::flat,       scene_kind::black_and_white, scene_kind::fast_pan,      scene_kind::colour_change,
    scene_kind::smooth_pan, scene_kind::fractional_pan,  scene_kind::textured_fade,
};

// The tools that can be switched one by one; the interlaced ones are outside the supported set.
constexpr uint32_t kTools[] = {
    FEATURE_PCM,        FEATURE_INTRA_PREDICTION, FEATURE_P_PICTURES,          FEATURE_B_PICTURES,
    FEATURE_CABAC,      FEATURE_DEBLOCKING,       FEATURE_HALF_SAMPLE,         FEATURE_QUARTER_SAMPLE,
    FEATURE_PARTITIONS, FEATURE_SUB_PARTITIONS,   FEATURE_WEIGHTED_PREDICTION,
};

struct drawer {
    std::mt19937 engine;
    // Both ends are included. The standard fixes the numbers of mt19937 but not how the
    // distribution maps them, so a seed may give another configuration with another standard
    // library.
    int range(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine); }
    bool chance(int percent) { return range(1, 100) <= percent; }
};

// The draws below come in a fixed order, so that a seed always gives the same configuration.

/// The coding tools, consistent with each other; several references bring their feature.
uint32_t draw_features(drawer& d, int& references) {
    uint32_t features = 0;
    for (uint32_t tool : kTools)
        if (d.chance(tool == FEATURE_P_PICTURES || tool == FEATURE_INTRA_PREDICTION ? 85 : 55)) features |= tool;
    // Tools that need another are cleared after the loop rather than skipped in it, so that each
    // tool costs one draw whatever came before.
    if (!(features & FEATURE_HALF_SAMPLE)) features &= ~FEATURE_QUARTER_SAMPLE;
    if (!(features & FEATURE_PARTITIONS)) features &= ~FEATURE_SUB_PARTITIONS;
    if (!(features & FEATURE_P_PICTURES)) features &= ~(FEATURE_B_PICTURES | FEATURE_WEIGHTED_PREDICTION);
    references = d.range(1, 4);
    if (references > 1) features |= FEATURE_MULTIPLE_REFERENCES;
    return features;
}

// Of the four equally likely draws, 0 takes the default mode, 1 a constant quantizer, and 2 and 3
// share the bit rate modes, so about half of the seeds run with a bit rate, from 20,000 to
// 2,000,000.
void draw_rate(drawer& d, orbu_params& p) {
    switch (d.range(0, 3)) {
        case 0: p.RateMode = ORBU_RATE_DEFAULT; break;
        case 1:
            p.RateMode = ORBU_RATE_CONSTANT_QP;
            p.nQuantizer = d.range(0, 51);
            p.nMinQuantizer = d.chance(50) ? p.nQuantizer : 0;
            break;
        default:
            p.RateMode = d.range(0, 1) ? ORBU_RATE_CONSTANT_BIT_RATE : ORBU_RATE_AVERAGE_BIT_RATE;
            p.nFrameRateNum = 25;
            p.nFrameRateDen = 1;
            p.nBitRate = d.range(20, 2000) * 1000;
            break;
    }
}

/// References, B runs and groups of pictures, then the tools of each picture.
void draw_structure(drawer& d, int references, orbu_params& p) {
    p.nMaxReferenceFrames = references;
    p.nMaxBReferenceFrames = d.range(1, references);
    if (p.Feature & FEATURE_B_PICTURES) {
        p.nMaxConsecutiveBFrames = d.range(1, 3);
        p.nMinConsecutiveBFrames = d.range(0, p.nMaxConsecutiveBFrames);
    }
    p.nMaxGopSize = d.chance(30) ? d.range(1, 6) : 0;
    // Drawn from 1 up to the maximum, so it never exceeds it; a maximum of 0 gives a minimum of 0
    // and takes no draw.
    p.nMinGopSize = p.nMaxGopSize ? d.range(1, p.nMaxGopSize) : 0;
    p.nDeblockingStrength = d.range(-5, 6);
    p.isAdaptiveDeblocking = d.chance(30);
    p.psychovisualLevel = d.range(0, 2);
    p.nMaxNumMacroblocksPerSlice = d.chance(30) ? d.range(2, 12) : 0;
    p.isConstrainedIntraPrediction = d.chance(25);
    p.isSpatialPredictionMode = d.chance(50);
    p.nChromaQuantizationDelta = d.chance(30) ? d.range(-12, 11) : 0;
    p.isBlackAndWhite = d.chance(10);
    p.isCartoon = d.chance(10);
    p.nMaxMotionRange = d.chance(20) ? d.range(1, 64) : 0;
}

/// The scene and how its pictures go in and the stream comes out.
void draw_feeding(drawer& d, uint32_t seed, bridge_options& o) {
    o.scene = kScenes[d.range(0, int(std::size(kScenes)) - 1)];
    o.pictures = d.range(2, 9);
    o.seed = seed;
    o.stride_padding = d.chance(25) ? 2 * d.range(1, 16) : 0;
    o.misalign = d.chance(25) ? d.range(1, 15) : 0;
    o.pull = packaging(d.range(0, 2));
    if (o.pull == packaging::access_units) o.au_mode = d.range(ORBU_AU_START_CODES, ORBU_AU_LENGTH_3);
    o.buffer_size = o.pull == packaging::rtp_fragments ? d.range(64, 1500) : 1 << 20;
    o.end_flag = d.chance(70);
    // The index lies within the pictures fed, 0 to 8 at the widest; -1 matches none of them.
    o.flush_at = d.chance(20) ? d.range(0, o.pictures - 1) : -1;
    o.flush_before_drain = d.chance(50);
}

// Names only part of what was drawn; the seed at the front brings back the rest through
// draw_config.
std::string describe(uint32_t seed, const orbu_params& p, const bridge_options& o, int references) {
    char feature[16];
    std::snprintf(feature, sizeof feature, "%X", p.Feature);
    return "seed " + std::to_string(seed) + ": " + std::to_string(p.nWidth) + "x" + std::to_string(p.nHeight) +
           " Feature=0x" + feature + " Quality=" + std::to_string(p.Quality) +
           " RateMode=" + std::to_string(p.RateMode) + " QP=" + std::to_string(p.nQuantizer) +
           " refs=" + std::to_string(references) + " B=" + std::to_string(p.nMinConsecutiveBFrames) + ".." +
           std::to_string(p.nMaxConsecutiveBFrames) + " gop=" + std::to_string(p.nMaxGopSize) +
           " slice_mbs=" + std::to_string(p.nMaxNumMacroblocksPerSlice) + " scene=" + std::to_string(int(o.scene)) +
           " pictures=" + std::to_string(o.pictures) + " pull=" + std::to_string(int(o.pull)) +
           " buffer=" + std::to_string(o.buffer_size);
}

}  // namespace

random_config draw_config(uint32_t seed) {
    drawer d{std::mt19937(seed)};
    random_config c;
    orbu_params& p = c.params;
    orbu_get_default_params(ORBU_PRESET_DEFAULT, &p);
    // About seven in ten widths are whole macroblocks, 16 to 96; the others are even numbers from
    // 8 to 100, so that a width such as 50 ends inside a macroblock.
    p.nWidth = d.chance(70) ? 16 * d.range(1, 6) : 2 * d.range(4, 50);
    p.nHeight = d.chance(70) ? 16 * d.range(1, 5) : 2 * d.range(4, 40);
    int references = 1;
    p.Feature = draw_features(d, references);
    p.Quality = d.chance(10) ? ORBU_QUALITY_RANDOM : d.range(1, 7);
    draw_rate(d, p);
    draw_structure(d, references, p);
    draw_feeding(d, seed, c.options);
    c.description = describe(seed, p, c.options, references);
    return c;
}

std::string check_config(const random_config& config) {
    // Restarts std::rand from the configuration's own seed, so that a repeated check does not
    // depend on what ran before it in the process.
    if (config.params.Quality == ORBU_QUALITY_RANDOM) std::srand(config.options.seed);
    const bridge_result result = encode_and_decode(config.params, config.options);
    if (result.decoded_equal) return {};
    return config.description + ": " + result.failure;
}
