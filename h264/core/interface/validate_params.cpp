/*
 * Checks the parameter block group by group, in place: zeros become defaults, some excesses are
 * clamped, and contradictions or negative sizes and counts are refused. The order matters, because
 * later steps use what earlier ones settled: the motion range needs the picture size, the B run
 * needs the GOP length, and the rate check resolves a mode that the timing check may have reset.
 * Tools that depend on one another are reconciled once the separate checks have passed. Two fields
 * leave with an offset applied, which params_to_external_form takes off again.
 */
#include "h264/core/interface/validate_params.h"

#include <algorithm>
#include <cstdint>

#include "h264/core/interface/default_params.h"
#include "h264/core/records/param_forms.h"
#include "h264/kernels/integer_math.h"

namespace orbu {

namespace {

constexpr int kUnspecifiedVideoFormat = 6;
constexpr int kUnspecifiedColour = 2;  // colour_primaries, transfer_characteristics, matrix_coefficients
constexpr int kReservedColour = 3;
constexpr int kMaxReferences = 15;
constexpr int kMaxBRun = 8;
constexpr int kMaxSliceBytes = 268'435'455;
constexpr int kMinSliceBytes = 1024;
constexpr int kUnlimitedRange = INT32_MAX;
constexpr int kMaxAspectTerm = 65535;

void drop(uint32_t& features, uint32_t bits) { features &= ~bits; }
bool holds(uint32_t features, uint32_t bits) { return (features & bits) != 0; }
// Zero stands for "not set" wherever this is used, so a caller cannot ask for a literal zero
// there.
int or_default(int value, int fallback) { return value == 0 ? fallback : value; }

// Rounds up to whole macroblocks: 1080 lines make 1095 / 16 = 68. The 64-bit type keeps the + 15
// and the later product from overflowing.
int64_t coded_mbs(int64_t samples) { return (samples + 15) / 16; }

// The source's size, stride and aspect. A stride below the width would make the encoder read past every line.
bool check_source(orbu_params& p) {
    // Odd sizes are refused because the chroma planes have half the luma width and height.
    if (p.nWidth <= 0 || p.nHeight <= 0 || p.nWidth % 2 || p.nHeight % 2) return false;
    if (coded_mbs(p.nWidth) * coded_mbs(p.nHeight) > ORBU_MAX_MACROBLOCKS) return false;
    // A stride of zero means tightly packed lines and is replaced by the width.
    if (p.nStride < 0 || p.nStride % 2 || (p.nStride != 0 && p.nStride < p.nWidth)) return false;
    p.nStride = or_default(p.nStride, p.nWidth);
    if (p.nAspectWidth < 0 || p.nAspectHeight < 0) return false;
    // Progressive material loses the field tools quietly, but being declared interlaced as well is
    // a contradiction and is refused.
    if (p.isProgressive) {
        drop(p.Feature, FEATURE_FIELD_CODING | FEATURE_PICTURE_ADAPTIVE | FEATURE_MACROBLOCK_ADAPTIVE);
        if (p.isInterlaced) return false;
    }
    if (!p.isInterlaced) p.isBottomFieldFirst = 0;
    return true;
}

// Must run before check_rate, since it may replace RateMode. An unknown length turns a sampled
// first pass into a plain one.
bool check_timing(orbu_params& p) {
    if (p.nTotalFrames < 0) return false;
    if (p.nTotalFrames == 0) {
        if (p.RateMode == ORBU_RATE_SAMPLED_FIRST_PASS) p.RateMode = ORBU_RATE_FIRST_PASS;
        p.nTotalFrames = ORBU_UNKNOWN_LENGTH;
    }
    if (p.nFrameRateNum < 0) return false;
    // The bit-rate modes need a frame rate. Without one the mode falls back to the default, which
    // check_rate turns into constant QP at the default quantizer, whatever nQuantizer the caller
    // gave.
    if (p.nFrameRateNum == 0 && (p.RateMode == ORBU_RATE_CONSTANT_BIT_RATE || p.RateMode == ORBU_RATE_AVERAGE_BIT_RATE))
        p.RateMode = ORBU_RATE_DEFAULT;
    return p.nFrameRateDen >= 0;
}

// Reserved code 3 means nothing to a decoder in any of the three colour fields.
bool check_colour_field(int& value, int highest) {
    // Code 0 is read as "not set" and becomes unspecified too; codes above the field's own limit
    // are refused.
    if (value < 0 || value > highest) return false;
    if (value == 0 || value == kReservedColour) value = kUnspecifiedColour;
    return true;
}

// The flags are rebuilt from nothing, so what the caller left in nVuiFlags has no effect.
bool check_vui(orbu_params& p) {
    if (p.nVideoFormat < 0 || p.nVideoFormat > kUnspecifiedVideoFormat) return false;
    p.nVideoFormat = or_default(p.nVideoFormat, kUnspecifiedVideoFormat);
    if (!check_colour_field(p.nColourPrimaries, 8) || !check_colour_field(p.nTransferCharacteristics, 9) ||
        !check_colour_field(p.nMatrixCoefficients, 6))
        return false;

    p.nVuiFlags = 0;
    if (p.nAspectWidth > 0 && p.nAspectHeight > 0) {
        // The ratio is judged in lowest terms: 1920 by 1080 has divisor 120 and becomes 16:9. Both
        // terms are positive here, so the divisor is not zero. Terms still too large leave the
        // flag clear.
        const int divisor = enc_gcd(p.nAspectWidth, p.nAspectHeight);
        if (p.nAspectWidth / divisor <= kMaxAspectTerm && p.nAspectHeight / divisor <= kMaxAspectTerm)
            p.nVuiFlags |= ORBU_VUI_ASPECT_RATIO;
    }
    if (p.nColourPrimaries != kUnspecifiedColour || p.nTransferCharacteristics != kUnspecifiedColour ||
        p.nMatrixCoefficients != kUnspecifiedColour)
        p.nVuiFlags |= ORBU_VUI_COLOUR_DESCRIPTION;
    // In the VUI syntax the colour description sits inside the video signal type, so the first
    // flag entails the second and must be settled before it.
    if (p.nVideoFormat != kUnspecifiedVideoFormat || p.isFullRange || (p.nVuiFlags & ORBU_VUI_COLOUR_DESCRIPTION))
        p.nVuiFlags |= ORBU_VUI_VIDEO_SIGNAL_TYPE;
    if (p.nFrameRateNum > 0) p.nVuiFlags |= ORBU_VUI_TIMING;
    return true;
}

bool check_speed_and_gop(orbu_params& p) {
    // A zero word selects the default tools; bits outside the supported set are cleared without an
    // error.
    p.Feature = or_default(static_cast<int>(p.Feature), FEATURE_DEFAULT) & FEATURE_SUPPORTED;
    if (p.Quality < ORBU_QUALITY_RANDOM || p.Quality > ORBU_QUALITY_BEST) return false;
    p.Quality = or_default(p.Quality, kDefaultParams.Quality);

    if (p.nMinGopSize < 0 || p.nMaxGopSize < 0) return false;
    p.nMinGopSize = or_default(p.nMinGopSize, kDefaultParams.nMinGopSize);
    p.nMaxGopSize = or_default(p.nMaxGopSize, kDefaultParams.nMaxGopSize);
    // Comes after both defaults, so a minimum given alone still ends up no greater than the
    // default maximum.
    p.nMinGopSize = std::min(p.nMinGopSize, p.nMaxGopSize);
    // With a GOP of one picture there is nothing to predict from. settle_features later removes
    // the tools that depend on P pictures.
    if (p.nMaxGopSize == 1) drop(p.Feature, FEATURE_P_PICTURES);

    // The clamp follows the step, so the lowest strength and the one above it both end at the
    // lower limit.
    p.nDeblockingStrength = std::clamp(p.nDeblockingStrength + DEBLOCKING_STRENGTH_STEP, -DEBLOCKING_STRENGTH_LIMIT,
                                       DEBLOCKING_STRENGTH_LIMIT);
    // Open GOPs are switched off whatever the caller asked for.
    p.isOpenGop = 0;
    if (!holds(p.Feature, FEATURE_DEBLOCKING)) p.isAdaptiveDeblocking = 0;
    return p.psychovisualLevel >= 0 && p.psychovisualLevel <= 2;
}

bool check_references(orbu_params& p) {
    if (p.nMaxReferenceFrames < 0 || p.nMaxBReferenceFrames < 0 || p.nMaxConsecutiveBFrames < 0 ||
        p.nMinConsecutiveBFrames < 0)
        return false;
    p.nMaxReferenceFrames = or_default(p.nMaxReferenceFrames, kDefaultParams.nMaxReferenceFrames);
    p.nMaxBReferenceFrames = or_default(p.nMaxBReferenceFrames, kDefaultParams.nMaxBReferenceFrames);
    p.nMaxConsecutiveBFrames = or_default(p.nMaxConsecutiveBFrames, kDefaultParams.nMaxConsecutiveBFrames);
    // Tested after the default is filled in, so it catches a caller who asked for exactly one
    // reference.
    if (p.nMaxReferenceFrames <= 1) drop(p.Feature, FEATURE_MULTIPLE_REFERENCES);
    p.nMaxReferenceFrames = std::clamp(p.nMaxReferenceFrames, 1, kMaxReferences);
    // std::clamp needs its upper bound to be no less than its lower one, so nMaxReferenceFrames
    // must already be at least 1.
    p.nMaxBReferenceFrames = std::clamp(p.nMaxBReferenceFrames, 1, p.nMaxReferenceFrames);
    // A run of B pictures has to leave room for another picture in the GOP: a maximum GOP of 4
    // allows at most 3, a GOP of 1 none.
    p.nMaxConsecutiveBFrames = std::min({p.nMaxConsecutiveBFrames, kMaxBRun, p.nMaxGopSize - 1});
    p.nMinConsecutiveBFrames = std::min(p.nMinConsecutiveBFrames, p.nMaxConsecutiveBFrames);
    return true;
}

bool check_slices_and_motion(orbu_params& p) {
    if (p.nMaxNumMacroblocksPerSlice < 0 || p.nMaxNumBytesPerSlice < 0 || p.nMaxMotionRange < 0) return false;
    // Zero means no limit of its own, which becomes the largest picture; the smallest slice is 2
    // macroblocks.
    p.nMaxNumMacroblocksPerSlice = std::max(2, or_default(p.nMaxNumMacroblocksPerSlice, ORBU_MAX_MACROBLOCKS));
    p.nMaxNumBytesPerSlice = std::clamp(or_default(p.nMaxNumBytesPerSlice, kDefaultParams.nMaxNumBytesPerSlice),
                                        kMinSliceBytes, kMaxSliceBytes);
    const int longest_side = std::max(p.nWidth, p.nHeight);
    // Zero becomes the widest range and is then cut to a quarter of the longer side plus one: 1920
    // gives 481.
    p.nMaxMotionRange = std::clamp(or_default(p.nMaxMotionRange, kUnlimitedRange), 1, longest_side / 4 + 1);
    const uint32_t both_refinements = FEATURE_HALF_SAMPLE | FEATURE_QUARTER_SAMPLE;
    // Unless half-sample and quarter-sample refinement are both on, the spatial mode is forced.
    if ((p.Feature & both_refinements) != both_refinements) p.isSpatialPredictionMode = 1;
    p.nChromaQuantizationDelta =
        std::clamp(p.nChromaQuantizationDelta + CHROMA_OFFSET_STEP, -CHROMA_OFFSET_LIMIT, CHROMA_OFFSET_LIMIT);
    return true;
}

// Tools that need others go with them, and what the remaining tools leave no use for is set to match.
void settle_features(orbu_params& p) {
    // Requires the separate checks to have run, because it overrides their reference, GOP and
    // B-run values.
    uint32_t& f = p.Feature;
    if (!holds(f, FEATURE_HALF_SAMPLE)) drop(f, FEATURE_QUARTER_SAMPLE);
    if (!holds(f, FEATURE_PARTITIONS)) drop(f, FEATURE_SUB_PARTITIONS);
    // Without intra prediction, PCM is switched on so that an intra macroblock still has a way to
    // be coded.
    if (!holds(f, FEATURE_INTRA_PREDICTION)) f |= FEATURE_PCM;
    if (!holds(f, FEATURE_P_PICTURES)) {
        drop(f, FEATURE_B_PICTURES | FEATURE_HALF_SAMPLE | FEATURE_QUARTER_SAMPLE | FEATURE_MULTIPLE_REFERENCES |
                    FEATURE_PARTITIONS);
    }
    if (!holds(f, FEATURE_MULTIPLE_REFERENCES)) p.nMaxReferenceFrames = p.nMaxBReferenceFrames = 1;
    // Follows the multiple-reference step on purpose: that one sets the counts to 1, and without P
    // pictures they must end at 0.
    if (!holds(f, FEATURE_P_PICTURES)) {
        p.nMaxReferenceFrames = 0;
        p.nMinGopSize = p.nMaxGopSize = 1;
    }
    if (!holds(f, FEATURE_B_PICTURES)) {
        p.nMaxBReferenceFrames = p.nMinConsecutiveBFrames = p.nMaxConsecutiveBFrames = 0;
        p.isOpenGop = 0;
    }
    if (holds(f, FEATURE_WEIGHTED_PREDICTION)) p.nMinConsecutiveBFrames = 0;
    // Macroblock-adaptive coding wins when both adaptive tools are requested.
    if (holds(f, FEATURE_MACROBLOCK_ADAPTIVE)) drop(f, FEATURE_PICTURE_ADAPTIVE);
}

bool check_rate(orbu_params& p) {
    if (p.RateMode < ORBU_RATE_DEFAULT || p.RateMode > ORBU_RATE_TWO_PASS) return false;
    if (p.RateMode == ORBU_RATE_DEFAULT) {
        p.RateMode = ORBU_RATE_CONSTANT_QP;
        p.nQuantizer = kDefaultParams.nQuantizer;
    }
    // The quantizer is clamped first, as it then bounds the other two: at 26, a minimum of 30
    // comes down to 26 and a maximum of 20 goes up to 26.
    p.nQuantizer = std::clamp(p.nQuantizer, 0, 51);
    p.nMinQuantizer = or_default(p.nMinQuantizer, kDefaultParams.nMinQuantizer);
    p.nMaxQuantizer = or_default(p.nMaxQuantizer, kDefaultParams.nMaxQuantizer);
    p.nMinQuantizer = std::clamp(p.nMinQuantizer, 0, p.nQuantizer);
    p.nMaxQuantizer = std::clamp(p.nMaxQuantizer, p.nQuantizer, 51);

    // The passes that write statistics need a write callback and the second pass a read callback;
    // ORBU_RATE_TWO_PASS asks for neither here.
    const bool writes = p.RateMode == ORBU_RATE_FIRST_PASS || p.RateMode == ORBU_RATE_SAMPLED_FIRST_PASS;
    if (writes && !p.pStatsWriteCallback) return false;
    if (p.RateMode == ORBU_RATE_SECOND_PASS && !p.pStatsReadCallback) return false;
    // Relies on the numeric order of the rate modes: those up to the average bit rate write no
    // statistics, so their callback is dropped.
    if (p.RateMode <= ORBU_RATE_AVERAGE_BIT_RATE) p.pStatsWriteCallback = nullptr;
    return true;
}

}  // namespace

// A zero nSize is filled in; another size than this build's is refused before other fields are
// read.
int orbu_validate_params(orbu_params& p) {
    if (p.nSize == 0) p.nSize = sizeof(orbu_params);
    if (p.nSize != sizeof(orbu_params)) return ORBU_ERR_BAD_SIZE;
    const bool accepted = check_source(p) && check_timing(p) && check_vui(p) && check_speed_and_gop(p) &&
                          check_references(p) && check_slices_and_motion(p);
    if (!accepted) return ORBU_ERR_BAD_PARAMETER;
    settle_features(p);
    return check_rate(p) ? ORBU_OK : ORBU_ERR_BAD_PARAMETER;
}

// Apply it once to a block in internal form; a second call would shift both fields again.
void params_to_external_form(orbu_params& p) {
    p.nDeblockingStrength = std::clamp(p.nDeblockingStrength - DEBLOCKING_STRENGTH_STEP, -DEBLOCKING_STRENGTH_LIMIT,
                                       DEBLOCKING_STRENGTH_LIMIT);
    p.nChromaQuantizationDelta =
        std::clamp(p.nChromaQuantizationDelta - CHROMA_OFFSET_STEP, -CHROMA_OFFSET_LIMIT, CHROMA_OFFSET_LIMIT);
}

}  // namespace orbu
