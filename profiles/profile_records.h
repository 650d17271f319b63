// The records of a profile: the device limits, the preprocessor settings and the small records that the profile's
// interfaces exchange with the encoder filters. Their layouts are those of the 32-bit module, which the filters and the
// built-in templates share, so every size and offset is pinned below for that build.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "h264/orbu.h"
#include "mpeg4/asp_params.h"

// One set of audio limits. "Multi" is the six-channel case; the other limits cover one and two channels.
struct AudioLimits {
    LONG lMaxChannels;
    LONG lMinBitrate;  // bit/s
    LONG lMaxBitrate;
    LONG lMinSampleRate;  // Hz
    LONG lMaxSampleRate;
    LONG lDefaultBitrate;
    LONG lDefaultBitrateMulti;
    LONG lDefaultSampleRate;
    LONG lDefaultSampleRateMulti;
    LONG lSpare1;
    LONG lMinBitrateMulti;
    LONG lMaxBitrateMulti;
    LONG lMinSampleRateMulti;
    LONG lMaxSampleRateMulti;
    LONG lSpare2;
    LONG lReserved1, lReserved2, lReserved3, lReserved4;
};

// Values of AudioConstraints::lDefaultCodec; any other value names lcAAC.
enum : LONG { AUDIO_DEFAULT_LC_AAC = 0, AUDIO_DEFAULT_HE_AAC = 1, AUDIO_DEFAULT_OTHER = 2 };

struct AudioConstraints {
    LONG lMaxTracks;
    LONG lDefaultCodec;
    AudioLimits lcAAC;
    AudioLimits heAAC;
    AudioLimits other;
    LONG lReserved;
};

// The MPEG-4 part 2 video limits.
struct VideoConstraints {
    LONG lMaxTracks;
    LONG lMinWidth, lMaxWidth;
    LONG lMinHeight, lMaxHeight;
    LONG lMinBitrate, lMaxBitrate, lAvgBitrate;
    LONG lMaxInstantaneousBitrate;
    LONG lMaxVBVBufferSize;  // bits
    LONG lMaxMV;
    LONG reserved;
    double dMaximumFPS;
    double dDefaultFPS;
    double dBitsPerSamplesRatio;  // bits per visible pixel and frame
    BOOL bMPEGQuantization, bQuarterPixel, bBVOP, b4MV, bPVOP, bSPED, bUMV, bGMC, bInterlace, bResyncMarkers;
    LONG lReserved1, lReserved2, lReserved3, lReserved4;
};

// Which bits of orbu_params::Feature the device allows: bFeatureN allows the bit 1 << N.
struct AvcFeaturePermissions {
    BOOL bFeature0, bFeature1, bFeature2, bFeature3, bFeature4, bFeature5, bFeature8, bFeature9;
    BOOL bFeature12, bFeature13, bFeature14, bFeature16, bFeature17, bFeature18, bFeature20, bFeature21;
};

// The H.264 video limits.
struct AvcConstraints {
    LONG lMaxTracks;
    LONG lMinWidth, lMaxWidth;
    LONG lMinHeight, lMaxHeight;
    LONG lMinBitrate, lMaxBitrate, lAvgBitrate;
    LONG lMaxMV;
    LONG lReserved1;
    double dMaximumFPS;
    double dDefaultFPS;
    LONG lMaxGopSize;
    LONG lMaxReferenceFrames, lMaxBReferenceFrames;
    LONG lMinConsecutiveBFrames, lMaxConsecutiveBFrames;
    LONG lReserved2;
    double dBitsPerSamplesRatio;
    AvcFeaturePermissions features;
};

struct SubpictureConstraints {
    LONG lMaxTracks;
    LONG lReserved1, lReserved2, lReserved3, lReserved4;
};

// The codecs and stream features that the target allows.
struct Permissions {
    BOOL bMPEG4_SP, bMPEG4_ASP, bH264;
    BOOL bLC_AAC, bHE_AAC, bPS;
    BOOL bSubtitles, bChapters, bStreamable;
    LONG lReserved1, lReserved2, lReserved3, lReserved4;
};

// The limits of a target device. Stored files and the filters spell the last member this way.
struct ConstraintsBlock {
    AudioConstraints audio;
    VideoConstraints video;
    AvcConstraints avc;
    SubpictureConstraints subpic;
    Permissions permisions;
};

// The preprocessor settings. Switches are VARIANT_BOOL: -1 on, 0 off.
struct PreprocessorImage {
    VARIANT_BOOL vbAutomatic;
    VARIANT_BOOL vbDeinterlace;
    LONG DeinterlaceMethod;
    VARIANT_BOOL vbResize;
    SHORT reserved1;
    LONG lWidth, lHeight;
    LONG ResizeMethod;
    VARIANT_BOOL vbCrop;
    SHORT reserved2;
    LONG lCropUp, lCropDown, lCropLeft, lCropRight;
    VARIANT_BOOL vbAspectRatio;
    SHORT reserved3;
    LONG lAspectWidth, lAspectHeight;
    VARIANT_BOOL vbFrameRate;
    SHORT reserved4[3];
    double dFrameRate;  // frames per second
    LONG lFrameRateParam;
    VARIANT_BOOL vbPixelAspectRatio;
    SHORT reserved5;
    LONG lPixelAspectWidth, lPixelAspectHeight;
    VARIANT_BOOL vbOption1;
    SHORT reserved6[3];
    LONGLONG llOption1;
    VARIANT_BOOL vbOption2;
    SHORT reserved7;
    LONG lOption2[4];
    BSTR bstrOption3;  // owned by whoever holds the image
};

// Values of OrbuExtraParams::lAutoDeblocking: the filter's strength chosen by hand (nDeblockingStrength) or by the
// encoder, toward sharp or smooth pictures.
enum : LONG { AUTO_DEBLOCKING_OFF = 0, AUTO_DEBLOCKING_SHARP = 1, AUTO_DEBLOCKING_SMOOTH = 2 };

// H.264 settings kept beside orbu_params.
struct OrbuExtraParams {
    LONG lAutoDeblocking;
    LONG reserved[3];
};

// The answer of IProfileFormatQuery::GetFormatLimits; lChannels and lAudioFlags are also its request.
struct FormatLimits {
    LONG lMinVideoBitrate, lMaxVideoBitrate;
    LONG lMinWidth, lMaxWidth;
    LONG lMinHeight, lMaxHeight;
    double dMaxFrameRate;
    LONG lChannels;
    LONG lMinAudioBitrate, lMaxAudioBitrate;  // kbit/s
    LONG lAudioFlags;
    LONG lSampleRateMask;
    LONG reserved;
};

// Values of FormatLimits::lAudioFlags on the way out.
enum : LONG { AUDIO_FLAG_LC_AAC = 16, AUDIO_FLAG_HE_AAC = 32 };

// Values of AudioFormatEntry::lKind.
enum : LONG { AUDIO_KIND_OTHER = 0, AUDIO_KIND_LC_AAC = 4, AUDIO_KIND_HE_AAC = 5 };

// One audio encoding format.
struct AudioFormatEntry {
    LONG lKind;
    LONG lBitrate;  // kbit/s
    LONG reserved1;
    LONG lTypeClass;
    LONG lChannels;
    LONG lSampleRate;      // Hz
    LONG lSampleRateMask;  // the input rates that the format takes
    LONG reserved2;
};

// A picture size that suits a bit rate.
struct SizeSuggestion {
    LONG lWidth, lHeight;
    LONG lAspectX, lAspectY;  // reduced
    double dFrameRate;
};

// A picture: its size, crops or margins, and its aspect ratio.
struct AutoResizeRecord {
    LONG lWidth, lHeight;
    LONG lCropUp, lCropDown, lCropLeft, lCropRight;
    LONG bDisplayAspect;  // not 0: the aspect is that of the whole picture; 0: that of a pixel
    LONG lAspectX, lAspectY;
};

// The answer of IProfileVerify: which checks failed.
struct VerifyResult {
    DWORD cbSize;  // 16
    DWORD dwReserved;
    DWORD dwPreprocessorFlags;
    DWORD dwCodecFlags;
};

#if !defined(_WIN64)
static_assert(sizeof(AudioLimits) == 76 && sizeof(AudioConstraints) == 240);
static_assert(offsetof(AudioLimits, lMinBitrateMulti) == 40 && offsetof(AudioLimits, lSpare2) == 56);
static_assert(offsetof(AudioConstraints, lcAAC) == 8 && offsetof(AudioConstraints, heAAC) == 84 &&
              offsetof(AudioConstraints, other) == 160 && offsetof(AudioConstraints, lReserved) == 236);
static_assert(offsetof(ConstraintsBlock, video) == 240 && offsetof(ConstraintsBlock, avc) == 368 &&
              offsetof(ConstraintsBlock, subpic) == 520 && offsetof(ConstraintsBlock, permisions) == 540 &&
              sizeof(ConstraintsBlock) == 592);
static_assert(offsetof(ConstraintsBlock, video.lMaxMV) == 280 && offsetof(ConstraintsBlock, video.dMaximumFPS) == 288 &&
              offsetof(ConstraintsBlock, video.dBitsPerSamplesRatio) == 304 &&
              offsetof(ConstraintsBlock, video.bMPEGQuantization) == 312 &&
              offsetof(ConstraintsBlock, video.bGMC) == 340 &&
              offsetof(ConstraintsBlock, video.bResyncMarkers) == 348 &&
              offsetof(ConstraintsBlock, video.lReserved4) == 364);
static_assert(offsetof(ConstraintsBlock, avc.lMaxMV) == 400 && offsetof(ConstraintsBlock, avc.dMaximumFPS) == 408 &&
              offsetof(ConstraintsBlock, avc.lMaxGopSize) == 424 &&
              offsetof(ConstraintsBlock, avc.lMaxConsecutiveBFrames) == 440 &&
              offsetof(ConstraintsBlock, avc.dBitsPerSamplesRatio) == 448 &&
              offsetof(ConstraintsBlock, avc.features.bFeature0) == 456 &&
              offsetof(ConstraintsBlock, avc.features.bFeature21) == 516);
static_assert(offsetof(ConstraintsBlock, permisions.bH264) == 548 &&
              offsetof(ConstraintsBlock, permisions.bStreamable) == 572 &&
              offsetof(ConstraintsBlock, permisions.lReserved4) == 588);
static_assert(sizeof(PreprocessorImage) == 128 && offsetof(PreprocessorImage, lWidth) == 12 &&
              offsetof(PreprocessorImage, vbCrop) == 24 && offsetof(PreprocessorImage, vbAspectRatio) == 44 &&
              offsetof(PreprocessorImage, vbFrameRate) == 56 && offsetof(PreprocessorImage, dFrameRate) == 64 &&
              offsetof(PreprocessorImage, lFrameRateParam) == 72 &&
              offsetof(PreprocessorImage, vbPixelAspectRatio) == 76 &&
              offsetof(PreprocessorImage, lPixelAspectHeight) == 84 && offsetof(PreprocessorImage, vbOption1) == 88 &&
              offsetof(PreprocessorImage, llOption1) == 96 && offsetof(PreprocessorImage, vbOption2) == 104 &&
              offsetof(PreprocessorImage, lOption2) == 108 && offsetof(PreprocessorImage, bstrOption3) == 124);
static_assert(sizeof(OrbuExtraParams) == 16 && sizeof(VerifyResult) == 16 && sizeof(AutoResizeRecord) == 36);
static_assert(sizeof(FormatLimits) == 56 && offsetof(FormatLimits, dMaxFrameRate) == 24 &&
              offsetof(FormatLimits, lChannels) == 32 && offsetof(FormatLimits, lAudioFlags) == 44);
static_assert(sizeof(AudioFormatEntry) == 32 && offsetof(AudioFormatEntry, lSampleRateMask) == 24);
static_assert(sizeof(SizeSuggestion) == 24 && offsetof(SizeSuggestion, dFrameRate) == 16);
static_assert(sizeof(orbu_params) == 200 && sizeof(OLE_IVRA_PARAMS) == 348);
#endif
