/*
 * Checks a profile against the limits of its device and, on request, moves failing values back
 * within them. VerifyProfile runs a preprocessor pass, an MPEG-4 pass and an H.264 pass over the
 * same CProfileData. The limits, not the profile's settings, choose the codec: the pass for the
 * other codec returns true at once, so both can number their bits of dwCodecFlags from 0x1. Tables
 * of member pointers drive the feature checks and some of the ceilings. A corrected value still
 * counts as a failure, so the answer describes the profile as it was before the call.
 */
#include "profiles/profile_verify.h"

#include <cmath>

namespace {

// Shared by the test and the repair, so the two agree on the lowest rate; it refuses zero and
// negative rates.
constexpr double kMinimumFrameRate = 0.1;

// Bits of VerifyResult::dwCodecFlags for an MPEG-4 profile: one per row, in the order of the rows.
enum : DWORD {
    // These four fill the lowest hex digit and the tool rows go on from 0x10, so the bits never
    // overlap: 0x14 means that the VBV buffer and MPEG quantization both failed.
    MPEG4_BIT_RATE = 0x1,
    MPEG4_PEAK_BIT_RATE = 0x2,
    MPEG4_VBV_BUFFER = 0x4,
    MPEG4_MV_RANGE = 0x8,
};

// Bits of VerifyResult::dwCodecFlags for an H.264 profile; each refused feature has a bit of its own from 0x80 on.
enum : DWORD {
    // The same value means something else for the other codec: 0x2 is the motion range here but
    // the peak bit rate for MPEG-4. A reader of the flags must know the codec first.
    AVC_BIT_RATE = 0x1,
    AVC_MV_RANGE = 0x2,
    AVC_GOP_SIZE = 0x4,
    AVC_REFERENCE_FRAMES = 0x8,
    AVC_B_REFERENCE_FRAMES = 0x10,
    AVC_MIN_B_FRAMES = 0x20,
    AVC_MAX_B_FRAMES = 0x40,
};

// A coding tool of dwEncFlag and the permission that allows it.
struct Mpeg4Tool {
    DWORD result_bit;
    uint32_t enc_flags;  // any of them needs the permission; correcting clears them all
    // A pointer to member, so that one loop can look up each row's permission in the limits at
    // hand.
    BOOL VideoConstraints::*permission;
};

// Global motion compensation comes with its modifier: a device without it takes neither.
constexpr Mpeg4Tool kMpeg4Tools[] = {
    {0x10, ASP_ENC_MPEG_QUANT, &VideoConstraints::bMPEGQuantization},
    {0x20, ASP_ENC_QUARTER_PIXEL, &VideoConstraints::bQuarterPixel},
    {0x40, ASP_ENC_B_VOP, &VideoConstraints::bBVOP},
    {0x80, ASP_ENC_4MV, &VideoConstraints::b4MV},
    {0x100, ASP_ENC_P_VOP, &VideoConstraints::bPVOP},
    {0x200, ASP_ENC_SPATIAL_PREDICTION, &VideoConstraints::bSPED},
    {0x400, ASP_ENC_UNRESTRICTED_MV, &VideoConstraints::bUMV},
    {0x800, ASP_ENC_GMC | ASP_ENC_GMC_INSIDE_ONLY, &VideoConstraints::bGMC},
    {0x1000, ASP_ENC_INTERLACED, &VideoConstraints::bInterlace},
    {0x2000, ASP_ENC_ERROR_RESILIENCE_TOOLS, &VideoConstraints::bResyncMarkers},
};

// An upper limit of the H.264 block: the field, the device's limit and the bit of a failure.
struct AvcCeiling {
    DWORD result_bit;
    // int32_t and LONG are different types though both have 32 bits, which is why the calls name
    // the template argument instead of letting it be deduced.
    int32_t orbu_params::*field;
    LONG AvcConstraints::*limit;
};

constexpr AvcCeiling kAvcCeilings[] = {
    {AVC_GOP_SIZE, &orbu_params::nMaxGopSize, &AvcConstraints::lMaxGopSize},
    {AVC_REFERENCE_FRAMES, &orbu_params::nMaxReferenceFrames, &AvcConstraints::lMaxReferenceFrames},
    {AVC_B_REFERENCE_FRAMES, &orbu_params::nMaxBReferenceFrames, &AvcConstraints::lMaxBReferenceFrames},
};

// A bit of the Feature word, the permission that allows it and the bit of a failure.
struct AvcFeature {
    uint32_t feature;
    BOOL AvcFeaturePermissions::*permission;
    DWORD result_bit;
};

// The result bits run on without gaps while the feature numbers skip some, so one can't be
// computed from the other: feature 8 reports 0x2000. Note that 0x200000 is the result of feature
// 20 but the Feature bit of the last row.
constexpr AvcFeature kAvcFeatures[] = {
    {FEATURE_PCM, &AvcFeaturePermissions::bFeature0, 0x80},
    {FEATURE_INTRA_PREDICTION, &AvcFeaturePermissions::bFeature1, 0x100},
    {FEATURE_P_PICTURES, &AvcFeaturePermissions::bFeature2, 0x200},
    {FEATURE_B_PICTURES, &AvcFeaturePermissions::bFeature3, 0x400},
    {FEATURE_CABAC, &AvcFeaturePermissions::bFeature4, 0x800},
    {FEATURE_DEBLOCKING, &AvcFeaturePermissions::bFeature5, 0x1000},
    {FEATURE_HALF_SAMPLE, &AvcFeaturePermissions::bFeature8, 0x2000},
    {FEATURE_QUARTER_SAMPLE, &AvcFeaturePermissions::bFeature9, 0x4000},
    {FEATURE_MULTIPLE_REFERENCES, &AvcFeaturePermissions::bFeature12, 0x8000},
    {FEATURE_PARTITIONS, &AvcFeaturePermissions::bFeature13, 0x10000},
    {FEATURE_SUB_PARTITIONS, &AvcFeaturePermissions::bFeature14, 0x20000},
    {FEATURE_FIELD_CODING, &AvcFeaturePermissions::bFeature16, 0x40000},
    {FEATURE_PICTURE_ADAPTIVE, &AvcFeaturePermissions::bFeature17, 0x80000},
    {FEATURE_MACROBLOCK_ADAPTIVE, &AvcFeaturePermissions::bFeature18, 0x100000},
    {FEATURE_WEIGHTED_PREDICTION, &AvcFeaturePermissions::bFeature20, 0x200000},
    {0x200000, &AvcFeaturePermissions::bFeature21, 0x400000},  // a bit the encoder does not define
};

// Tests min <= value <= max; when correcting, a value outside becomes the nearer bound.
template <class T>
bool CheckRange(T& value, T min, T max, bool correct) {
    if (value >= min && value <= max) return true;
    // The value is known to be outside here, so not above the maximum means below the minimum.
    // With 16 to 720, 1920 becomes 720 and 8 becomes 16.
    if (correct) value = value > max ? max : min;
    return false;
}

template <class T>
bool CheckCeiling(T& value, T max, bool correct) {
    // Tests the upper side only: zero and negative values of a signed field pass.
    if (value <= max) return true;
    if (correct) value = max;
    return false;
}

template <class T>
bool CheckFloor(T& value, T min, bool correct) {
    if (value >= min) return true;
    if (correct) value = min;
    return false;
}

// The default rate where the device has a usable one; otherwise the nearest rate that it takes.
double RepairedFrameRate(double rate, double default_rate, double maximum) {
    // A usable default wins even over a nearer bound: for a rate of 60 with default 25 and maximum
    // 30 the answer is 25. With a default of 0 it is 30.
    if (default_rate >= kMinimumFrameRate && default_rate <= maximum) return default_rate;
    // NaN needs its own test because it compares false with everything and would otherwise end up
    // as the maximum.
    if (std::isnan(rate) || rate < kMinimumFrameRate) return kMinimumFrameRate;
    return maximum;
}

bool VerifyPreprocessor(CProfileData& data, bool correct, VerifyResult& result, VerifyTrace trace) {
    PreprocessorImage& image = data.preprocessor;
    // Size and rate bounds come from the block of the codec that the limits name; the other block
    // may hold unrelated values.
    const bool h264 = NamesH264(data.m_constrains);
    const LONG max_width = h264 ? data.m_constrains.avc.lMaxWidth : data.m_constrains.video.lMaxWidth;
    const LONG max_height = h264 ? data.m_constrains.avc.lMaxHeight : data.m_constrains.video.lMaxHeight;
    const double max_fps = h264 ? data.m_constrains.avc.dMaximumFPS : data.m_constrains.video.dMaximumFPS;
    const double default_fps = h264 ? data.m_constrains.avc.dDefaultFPS : data.m_constrains.video.dDefaultFPS;

    // In automatic mode neither the size nor the frame rate is checked or corrected, and the pass
    // succeeds.
    if (image.vbAutomatic == VARIANT_TRUE) {
        trace(206,
              "Profile preprocessor is set to auto.The encoder may resize the video in order to achieve best encode "
              "for given bitrate.");
        return true;
    }
    bool pass = true;
    if (image.vbResize != VARIANT_TRUE) {
        pass = false;
    } else {
        constexpr LONG kMinimumSize = 16;
        // Both results are stored before they are combined; calling the checks inside the && would
        // leave the height uncorrected whenever the width fails. Each side is clamped by itself:
        // 1920 x 1080 against 720 x 576 becomes 720 x 576.
        bool width_ok = CheckRange(image.lWidth, kMinimumSize, max_width, correct);
        bool height_ok = CheckRange(image.lHeight, kMinimumSize, max_height, correct);
        pass = width_ok && height_ok;
    }
    if (!pass) result.dwPreprocessorFlags |= VERIFY_RESIZE;

    // Written as the negation of "inside the range" so that NaN fails; testing for below or above
    // would let it pass.
    if (image.vbFrameRate == VARIANT_TRUE && !(image.dFrameRate >= kMinimumFrameRate && image.dFrameRate <= max_fps)) {
        result.dwPreprocessorFlags |= VERIFY_FRAME_RATE;
        if (correct) image.dFrameRate = RepairedFrameRate(image.dFrameRate, default_fps, max_fps);
        pass = false;
    }
    return pass;
}

bool VerifyMpeg4(CProfileData& data, bool correct, VerifyResult& result, VerifyTrace trace) {
    const ConstraintsBlock& limits = data.m_constrains;
    if (NamesH264(limits)) return true;
    // The trace only reports; the checks below run all the same, against the video limits.
    if (!limits.permisions.bMPEG4_ASP && !limits.permisions.bMPEG4_SP)
        trace(227, "ASSERT(m_constrains.permisions.bMPEG4_ASP || m_constrains.permisions.bMPEG4_SP)");

    const VideoConstraints& video = limits.video;
    OLE_IVRA_PARAMS& params = data.mpeg4;
    DWORD failed = 0;
    if (!CheckRange<int32_t>(params.dwBitRate, video.lMinBitrate, video.lMaxBitrate, correct)) failed |= MPEG4_BIT_RATE;
    if (!CheckCeiling<int32_t>(params.dwPeakBitRate, video.lMaxInstantaneousBitrate, correct))
        failed |= MPEG4_PEAK_BIT_RATE;
    if (!CheckCeiling<int32_t>(params.sdwVbvBufSize, video.lMaxVBVBufferSize, correct)) failed |= MPEG4_VBV_BUFFER;
    // Compared unsigned, so a field with its top bit set counts as very large, not as negative.
    if (!CheckCeiling<uint32_t>(params.dwMaxMvRange, uint32_t(video.lMaxMV), correct)) failed |= MPEG4_MV_RANGE;
    for (const Mpeg4Tool& tool : kMpeg4Tools) {
        // A tool that is not in use passes whatever the permission says.
        if (!(params.dwEncFlag & tool.enc_flags) || video.*tool.permission) continue;
        failed |= tool.result_bit;
        // Clears every flag of the row: if only ASP_ENC_GMC_INSIDE_ONLY is set and bGMC is 0, the
        // row reports 0x800 and both GMC flags end up clear.
        if (correct) params.dwEncFlag &= ~tool.enc_flags;
    }
    result.dwCodecFlags |= failed;
    return failed == 0;
}

bool VerifyAvc(CProfileData& data, bool correct, VerifyResult& result, VerifyTrace trace) {
    const ConstraintsBlock& limits = data.m_constrains;
    if (!NamesH264(limits)) return true;
    // Limits that name H.264 should not allow MPEG-4 as well; if they do, this is traced and the
    // H.264 checks still go on.
    if (limits.permisions.bMPEG4_ASP || limits.permisions.bMPEG4_SP)
        trace(377, "ASSERT(!m_constrains.permisions.bMPEG4_ASP && !m_constrains.permisions.bMPEG4_SP)");

    const AvcConstraints& avc = limits.avc;
    orbu_params& params = data.avc;
    DWORD failed = 0;
    if (!CheckRange<int32_t>(params.nBitRate, avc.lMinBitrate, avc.lMaxBitrate, correct)) failed |= AVC_BIT_RATE;
    for (const AvcCeiling& row : kAvcCeilings)
        if (!CheckCeiling<int32_t>(params.*row.field, avc.*row.limit, correct)) failed |= row.result_bit;
    // The one limit that is a minimum alone, so it has a floor check and no row in the ceiling
    // table.
    if (!CheckFloor<int32_t>(params.nMinConsecutiveBFrames, avc.lMinConsecutiveBFrames, correct))
        failed |= AVC_MIN_B_FRAMES;
    if (!CheckCeiling<int32_t>(params.nMaxConsecutiveBFrames, avc.lMaxConsecutiveBFrames, correct))
        failed |= AVC_MAX_B_FRAMES;
    if (!CheckCeiling<int32_t>(params.nMaxMotionRange, avc.lMaxMV, correct)) failed |= AVC_MV_RANGE;
    for (const AvcFeature& feature : kAvcFeatures) {
        // Feature bits without a row in the table are neither tested nor cleared.
        if (!(params.Feature & feature.feature) || avc.features.*feature.permission) continue;
        failed |= feature.result_bit;
        if (correct) params.Feature &= ~feature.feature;
    }
    result.dwCodecFlags |= failed;
    return failed == 0;
}

}  // namespace

bool VerifyProfile(CProfileData& data, bool correct, VerifyResult& result, VerifyTrace trace) {
    // Filled apart from the caller's record: the members not named here start at zero, and
    // whatever the caller's record held, cbSize included, is replaced at the end.
    VerifyResult local = {.cbSize = sizeof(VerifyResult)};
    // Each pass is called in a statement of its own, so a failure in one doesn't keep the next
    // from reporting and correcting.
    bool preprocessor = VerifyPreprocessor(data, correct, local, trace);
    bool mpeg4 = VerifyMpeg4(data, correct, local, trace);
    bool avc = VerifyAvc(data, correct, local, trace);
    result = local;
    return preprocessor && mpeg4 && avc;
}
