// The sixteen built-in templates and the default images. Records that share a device class share its limits.
#include "profiles/template_record.h"

namespace {

// Takes either letter case: '7' gives 7, and both 'C' and 'c' give 12. A character that is no hex
// digit is not rejected but falls into the last branch, so callers must pass hex digits only.
constexpr unsigned hex_digit(char c) {
    return c >= '0' && c <= '9'   ? unsigned(c - '0')
           : c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10)
                                  : unsigned(c - 'a' + 10);
}

// Reads `digits` characters, the most significant first, shifting by four bits for each: "13CC"
// goes 0x1, 0x13, 0x13C, 0x13CC. The result has room for 16 digits; the longest field read here
// has 8. It does not stop at a hyphen or a NUL, so offset and count must stay inside one group.
constexpr unsigned long long hex_field(const char* text, int digits) {
    unsigned long long value = 0;
    for (int i = 0; i < digits; ++i) value = value << 4 | hex_digit(text[i]);
    return value;
}

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", the registry form without its braces.
constexpr GUID guid(const char (&text)[37]) {
    GUID id{};
    // The offsets step over the hyphens at 8, 13, 18 and 23.
    // "13CC3F9A-E02B-4DCF-9169-CE63A4353344" gives Data1 0x13CC3F9A, Data2 0xE02B and Data3
    // 0x4DCF. The casts lose nothing, since the digit counts fit the members.
    id.Data1 = static_cast<unsigned long>(hex_field(text, 8));
    id.Data2 = static_cast<unsigned short>(hex_field(text + 9, 4));
    id.Data3 = static_cast<unsigned short>(hex_field(text + 14, 4));
    // The last two groups are read byte by byte in their written order, because Data4 is an array
    // of bytes and not a number: "9169" becomes 0x91, 0x69.
    for (int i = 0; i < 2; ++i) id.Data4[i] = static_cast<unsigned char>(hex_field(text + 19 + 2 * i, 2));
    // Starts at 24, past the hyphen at 23, and fills Data4[2] to Data4[7]. The last pair is read
    // at 34 and 35, just before the NUL that makes the array 37 long.
    for (int i = 0; i < 6; ++i) id.Data4[2 + i] = static_cast<unsigned char>(hex_field(text + 24 + 2 * i, 2));
    return id;
}

// The module's default MPEG-4 block is the library's own: CIF at 25 frames a second with a fixed quantiser.
constexpr OLE_IVRA_PARAMS kMpeg4Defaults = ASP_DEFAULT_PARAMS;
// Pins a few fields of the library's macro at compile time: if the header's defaults change in one
// of them, the build stops here instead of the module's default block changing unnoticed.
static_assert(kMpeg4Defaults.dwEncFlag == 0x3805 && kMpeg4Defaults.dwQFlag == 0x43200000 &&
              kMpeg4Defaults.profileLevel == 245 && kMpeg4Defaults.dwPeakBitRate == -1);

// One frame at 24000/1001 frames per second, in 100-nanosecond units.
constexpr LONGLONG kFilmFrameDuration = 417084;

// The base of each template's preprocessor settings. preprocessor() replaces nine members, so the
// two 1:1 ratios and llOption1 come from here in all sixteen templates. At 24000/1001 frames a
// second a frame lasts 417083.33 units, which the constant rounds up to 417084.
constexpr PreprocessorImage kPreprocessorDefaults = {
    .vbAutomatic = VARIANT_TRUE,
    .lAspectWidth = 1,
    .lAspectHeight = 1,
    .dFrameRate = 25.0,
    .lPixelAspectWidth = 1,
    .lPixelAspectHeight = 1,
    .llOption1 = kFilmFrameDuration,
};

// ---- Preprocessor settings ----

struct PreprocessorColumns {
    // The defaults in this struct describe the common case, so a template names only what differs,
    // in the order of these members, as designated initialisers require. Only the two memory-stick
    // templates turn this one off. VARIANT_TRUE is -1, so the BOOL constant TRUE, which is 1, is
    // no substitute.
    VARIANT_BOOL vbAutomatic = VARIANT_TRUE;
    // Turned on by PROFILE_TYPE_SONY_HMP, PROFILE_TYPE_MEMORY_STICK_PSP and
    // PROFILE_TYPE_MEMORY_STICK; the other templates carry a size but leave this off.
    VARIANT_BOOL vbResize = VARIANT_FALSE;
    // Neither has a default: a template that forgets one can still compile, and the side is then
    // 0.
    LONG lWidth, lHeight;
    // Stays 0 in the ten templates for MPEG-4; the six for H.264 pass kAvcResizeMethod.
    LONG ResizeMethod = 0;
    // The switch is separate from the rate: the two mobile templates set dFrameRate to 15 and
    // leave this off, while the two memory-stick ones set 30 and turn it on.
    VARIANT_BOOL vbFrameRate = VARIANT_FALSE;
    double dFrameRate = 25.0;
    // On for the memory-stick types, PROFILE_TYPE_IPOD and PROFILE_TYPE_IPOD_AVC. No column gives
    // the ratio itself, which stays at the 1:1 of kPreprocessorDefaults.
    VARIANT_BOOL vbPixelAspectRatio = VARIANT_FALSE;
    // Only PROFILE_TYPE_IPOD turns this on. llOption1 holds the film frame duration in each
    // template, whether the switch is on or off.
    VARIANT_BOOL vbOption1 = VARIANT_FALSE;
};

// Copies the defaults, then overwrites each member that has a column. {.lWidth = 176, .lHeight =
// 144, .dFrameRate = 15} gives an automatic 176 x 144 image at 15 frames a second with 1:1 ratios.
// A column added to PreprocessorColumns has no effect until it is copied here too.
constexpr PreprocessorImage preprocessor(const PreprocessorColumns& c) {
    PreprocessorImage image = kPreprocessorDefaults;
    image.vbAutomatic = c.vbAutomatic;
    image.vbResize = c.vbResize;
    image.lWidth = c.lWidth;
    image.lHeight = c.lHeight;
    image.ResizeMethod = c.ResizeMethod;
    image.vbFrameRate = c.vbFrameRate;
    image.dFrameRate = c.dFrameRate;
    image.vbPixelAspectRatio = c.vbPixelAspectRatio;
    image.vbOption1 = c.vbOption1;
    return image;
}

// The resize method of the H.264 templates.
constexpr LONG kAvcResizeMethod = 7;

// ---- MPEG-4 blocks ----

struct Mpeg4Columns {
    // The size that the encoder block starts with, not the limit, which is in VideoConstraints.
    // The maximum template starts at 352 x 288 while its limits reach 8192 on each side.
    int32_t dwWidth, dwHeight;
    // Together they are the frame rate, as resolution over increment: 25 / 1 is 25 frames a
    // second, 15 / 1 is 15, and 30000 / 1001 is about 29.97. Change them as a pair.
    uint32_t dwTimeIncRes = 25, dwTimeInc = 1;
    // A block that names this replaces the whole flag word and adds nothing to the default, which
    // is why kAdvancedTools repeats ASP_ENC_DEFAULT.
    uint32_t dwEncFlag = ASP_ENC_DEFAULT;
    uint32_t dwMaxMvRange;
    int32_t dwBitRate;
    // Counted in frames, so its length in time depends on the rate: 300 frames last 12 seconds at
    // 25 a second.
    int32_t dwMaxGop = 300;
    // In each block that sets them, the occupancy is 33 per cent of the buffer, rounded down to a
    // multiple of 16: 32768 gives 10813.44 and so 10800, 131072 gives 43253.76 and so 43248. The
    // buffer also equals lMaxVBVBufferSize of the limits that the block is paired with, so keep
    // all three in step. Left out, both are 0.
    int32_t sdwVbvBufSize, sdwVbvOccupancy;
    // A block without a peak has to say ASP_NO_PEAK, because an omitted member becomes 0 and not
    // that constant.
    int32_t dwPeakBitRate;
    // The level and the object type below go together: the standard, cinema and high-definition
    // blocks move both to Advanced Simple, and the others keep both at Simple.
    uint32_t profileLevel = ASP_SIMPLE_L0;
    uint32_t objType = ASP_OBJECT_SIMPLE;
};

// Starts from the library's block, so a member without an assignment below keeps the library's
// value. The columns carry what differs between devices; the psychovisual level, the search flags
// and the rate-control mode are the same for each block made here.
constexpr OLE_IVRA_PARAMS mpeg4_params(const Mpeg4Columns& c) {
    OLE_IVRA_PARAMS p = kMpeg4Defaults;
    p.dwWidth = c.dwWidth;
    p.dwHeight = c.dwHeight;
    // The pitch is derived from the width and has no column, so a new block cannot have the two
    // disagree: a width of 720 gives a pitch of 720.
    p.dwSourcePitch = uint32_t(c.dwWidth);
    p.dwTimeIncRes = c.dwTimeIncRes;
    p.dwTimeInc = c.dwTimeInc;
    p.dwEncFlag = c.dwEncFlag;
    p.dwMaxMvRange = c.dwMaxMvRange;
    p.dwPsyLevel = ASP_PSY_HIGH;
    // Assigned, not or'ed in: bits that the library's default holds in dwQFlag and that are not
    // named here are dropped.
    p.dwQFlag = ASP_Q_SEARCH_EPZS2 | ASP_Q_SCENE_CUT;
    // These blocks start in the first pass of rate control, whereas the H.264 blocks from
    // avc_params start in the second.
    p.rcMode = ASP_RC_FIRST_PASS;
    p.dwBitRate = c.dwBitRate;
    p.dwMaxGop = c.dwMaxGop;
    p.sdwVbvBufSize = c.sdwVbvBufSize;
    p.sdwVbvOccupancy = c.sdwVbvOccupancy;
    p.dwPeakBitRate = c.dwPeakBitRate;
    p.profileLevel = c.profileLevel;
    p.objType = c.objType;
    return p;
}

// The default tools with bidirectional pictures and four vectors per macroblock added, the same
// two that advanced_video permits on top of simple_video.
constexpr uint32_t kAdvancedTools = ASP_ENC_DEFAULT | ASP_ENC_B_VOP | ASP_ENC_4MV;
// Spelled out flag by flag without ASP_ENC_DEFAULT, so a change of that macro reaches the other
// blocks but not this set.
constexpr uint32_t kHighDefinitionTools = ASP_ENC_H263_QUANT | ASP_ENC_B_VOP | ASP_ENC_4MV | ASP_ENC_QUARTER_PIXEL |
                                          ASP_ENC_P_VOP | ASP_ENC_SPATIAL_PREDICTION | ASP_ENC_UNRESTRICTED_MV;

// The one block here that leaves out the VBV values, which are therefore 0, and that has no peak
// rate. The modest size is only a start; the limits of the template that uses it are far wider.
constexpr OLE_IVRA_PARAMS kMaximumMpeg4 = mpeg4_params(
    {.dwWidth = 352, .dwHeight = 288, .dwMaxMvRange = 16, .dwBitRate = 800000, .dwPeakBitRate = ASP_NO_PEAK});
// The rate of 15 / 1 equals both rates in kMobileVideo. The size of 176 x 144, the vector range of
// 16, the peak of 400000 and the buffer of 32768 sit at that set's limits too, so raising one of
// them here means raising it there. Both mobile templates share the block.
constexpr OLE_IVRA_PARAMS kMobileMpeg4 = mpeg4_params({.dwWidth = 176,
                                                       .dwHeight = 144,
                                                       .dwTimeIncRes = 15,
                                                       .dwMaxMvRange = 16,
                                                       .dwBitRate = 56000,
                                                       .sdwVbvBufSize = 32768,
                                                       .sdwVbvOccupancy = 10800,
                                                       .dwPeakBitRate = 400000});
// Serves three templates: PROFILE_TYPE_PORTABLE, PROFILE_TYPE_PORTABLE_AVC and
// PROFILE_TYPE_IPOD_AVC. A change here reaches all of them, including the last, whose preprocessor
// is set to 320 x 240 and not to this size.
constexpr OLE_IVRA_PARAMS kPortableMpeg4 = mpeg4_params({.dwWidth = 352,
                                                         .dwHeight = 288,
                                                         .dwMaxMvRange = 32,
                                                         .dwBitRate = 320000,
                                                         .sdwVbvBufSize = 131072,
                                                         .sdwVbvOccupancy = 43248,
                                                         .dwPeakBitRate = 2000000});
// B-VOPs lie outside the Simple profile, so the tool flags, the level and the object type have to
// change together. For the buffer of 393216, 33 per cent is 129761.28, which gives the occupancy
// of 129760.
constexpr OLE_IVRA_PARAMS kStandardMpeg4 = mpeg4_params({.dwWidth = 720,
                                                         .dwHeight = 576,
                                                         .dwEncFlag = kAdvancedTools,
                                                         .dwMaxMvRange = 64,
                                                         .dwBitRate = 780000,
                                                         .sdwVbvBufSize = 393216,
                                                         .sdwVbvOccupancy = 129760,
                                                         .dwPeakBitRate = 4000000,
                                                         .profileLevel = ASP_ADVANCED_SIMPLE_L5,
                                                         .objType = ASP_OBJECT_ADVANCED_SIMPLE});
// The tools and the profile are those of the standard block. The larger buffer of 2097152 gives
// 692060.16, rounded down to 692048, and the peak of 15000000 is the maximum in kCinemaVideo.
constexpr OLE_IVRA_PARAMS kCinemaMpeg4 = mpeg4_params({.dwWidth = 1280,
                                                       .dwHeight = 720,
                                                       .dwEncFlag = kAdvancedTools,
                                                       .dwMaxMvRange = 64,
                                                       .dwBitRate = 4000000,
                                                       .sdwVbvBufSize = 2097152,
                                                       .sdwVbvOccupancy = 692048,
                                                       .dwPeakBitRate = 15000000,
                                                       .profileLevel = ASP_ADVANCED_SIMPLE_L5,
                                                       .objType = ASP_OBJECT_ADVANCED_SIMPLE});
// Keeps the buffer of the cinema block while the peak doubles to 30000000, just as
// kHighDefinitionVideo does against kCinemaVideo. The wider tool set fits because full_video
// permits each of its tools.
constexpr OLE_IVRA_PARAMS kHighDefinitionMpeg4 = mpeg4_params({.dwWidth = 1920,
                                                               .dwHeight = 1080,
                                                               .dwEncFlag = kHighDefinitionTools,
                                                               .dwMaxMvRange = 64,
                                                               .dwBitRate = 8000000,
                                                               .sdwVbvBufSize = 2097152,
                                                               .sdwVbvOccupancy = 692048,
                                                               .dwPeakBitRate = 30000000,
                                                               .profileLevel = ASP_ADVANCED_SIMPLE_L5,
                                                               .objType = ASP_OBJECT_ADVANCED_SIMPLE});
// Stays with the default tools and the Simple profile although the limits from sony_video also
// permit B-VOPs: the block is where the settings start, and the limits say how far they may go.
constexpr OLE_IVRA_PARAMS kSonyMpeg4 = mpeg4_params({.dwWidth = 320,
                                                     .dwHeight = 240,
                                                     .dwMaxMvRange = 64,
                                                     .dwBitRate = 1000000,
                                                     .sdwVbvBufSize = 131072,
                                                     .sdwVbvOccupancy = 43248,
                                                     .dwPeakBitRate = 2000000});
// Key pictures come after at most 100 frames, a third of the usual 300. The target of 640000 is
// the lAvgBitrate of kPspVideo and lies under its maximum of 768000.
constexpr OLE_IVRA_PARAMS kPspMpeg4 = mpeg4_params({.dwWidth = 320,
                                                    .dwHeight = 240,
                                                    .dwMaxMvRange = 64,
                                                    .dwBitRate = 640000,
                                                    .dwMaxGop = 100,
                                                    .sdwVbvBufSize = 131072,
                                                    .sdwVbvOccupancy = 43248,
                                                    .dwPeakBitRate = 4000000});
// 30000 / 1001 writes the NTSC rate of about 29.97 exactly, which a whole number of frames a
// second cannot. At that rate the 100 frames between key pictures last about 3.3 seconds.
constexpr OLE_IVRA_PARAMS kMemoryStickMpeg4 = mpeg4_params({.dwWidth = 640,
                                                            .dwHeight = 480,
                                                            .dwTimeIncRes = 30000,
                                                            .dwTimeInc = 1001,
                                                            .dwMaxMvRange = 64,
                                                            .dwBitRate = 1000000,
                                                            .dwMaxGop = 100,
                                                            .sdwVbvBufSize = 131072,
                                                            .sdwVbvOccupancy = 43248,
                                                            .dwPeakBitRate = 3000000});
// Both sides and the peak of 2500000 sit at the limits of kIpodVideo. The H.264 block of the same
// template, kIpodAvc, starts at 320 x 240 instead.
constexpr OLE_IVRA_PARAMS kIpodMpeg4 = mpeg4_params({.dwWidth = 480,
                                                     .dwHeight = 480,
                                                     .dwMaxMvRange = 32,
                                                     .dwBitRate = 320000,
                                                     .sdwVbvBufSize = 131072,
                                                     .sdwVbvOccupancy = 43248,
                                                     .dwPeakBitRate = 2500000});

// ---- H.264 blocks ----

struct AvcColumns {
    int32_t nWidth, nHeight;  // the largest picture
    // Only the numerator has a column: avc_params fixes the denominator at 1, so a block can state
    // whole rates alone, 30 / 1 by default or 15 / 1 for mobile. A rate such as 29.97 would need a
    // second column.
    int32_t nFrameRateNum = 30;
    // Each block names kMainFeatures or kBaselineFeatures here, and the reference and B-frame
    // counts further down have to agree with that choice.
    uint32_t Feature;
    // Neither value is derived from the limits. nMaxBitRate equals the lMaxBitrate of the limits
    // in the mobile block, 256000 for both, but is 24000000 against 8000000 in the cinema block.
    int32_t nBitRate, nMaxBitRate;
    // Counted in frames: 300 at 30 a second are ten seconds, and the mobile block names 150 to
    // keep the same ten seconds at 15 a second.
    int32_t nMaxGopSize = 300;
    // Blocks with kBaselineFeatures take one reference and no B frames, since that set has neither
    // multiple references nor B pictures. Those with kMainFeatures take three B frames and one to
    // three references.
    int32_t nMaxReferenceFrames, nMaxConsecutiveBFrames;
    // The mobile, portable, standard, cinema and high-definition blocks use the lMaxMV of their
    // limits here, from 32 up to 256.
    int32_t nMaxMotionRange;
};

// The library's preset, with what every template changes in it.
constexpr orbu_params avc_params(const AvcColumns& c) {
    // nSize must be the size of the structure, because SetEncoderParam refuses a whole block whose
    // nSize differs. The highest quantiser of 51 is the top of H.264's scale for 8-bit video. What
    // has no column is the same in each block made here, so a device that needs another value
    // needs a new column first.
    return {
        .nSize = sizeof(orbu_params),
        .nWidth = c.nWidth,
        .nHeight = c.nHeight,
        .nFrameRateNum = c.nFrameRateNum,
        .nFrameRateDen = 1,
        .isCartoon = 1,
        .Feature = c.Feature,
        .Quality = 6,
        .RateMode = ORBU_RATE_SECOND_PASS,
        .nQuantizer = 26,
        .nMaxQuantizer = 51,
        .nBitRate = c.nBitRate,
        .nMaxBitRate = c.nMaxBitRate,
        .nMaxGopSize = c.nMaxGopSize,
        .nDeblockingStrength = -2,
        .isAdaptiveDeblocking = 1,
        .psychovisualLevel = 2,
        .nMaxReferenceFrames = c.nMaxReferenceFrames,
        .nMaxConsecutiveBFrames = c.nMaxConsecutiveBFrames,
        .nMaxMotionRange = c.nMaxMotionRange,
    };
}

// The baseline set with B pictures, CABAC, multiple references and weighted prediction added.
constexpr uint32_t kMainFeatures = FEATURE_INTRA_PREDICTION | FEATURE_P_PICTURES | FEATURE_B_PICTURES | FEATURE_CABAC |
                                   FEATURE_DEBLOCKING | FEATURE_HALF_SAMPLE | FEATURE_QUARTER_SAMPLE |
                                   FEATURE_MULTIPLE_REFERENCES | FEATURE_PARTITIONS | FEATURE_WEIGHTED_PREDICTION;
// H.264's Baseline profile has no B pictures, CABAC or weighted prediction, so those stay out.
// Multiple references stay out as well, which matches the single reference frame of the blocks
// that use this set.
constexpr uint32_t kBaselineFeatures = FEATURE_INTRA_PREDICTION | FEATURE_P_PICTURES | FEATURE_DEBLOCKING |
                                       FEATURE_HALF_SAMPLE | FEATURE_QUARTER_SAMPLE | FEATURE_PARTITIONS;
// The main mask has bits 1 to 5, 8, 9, 12, 13 and 20 set, the baseline mask bits 1, 2, 5, 8, 9 and
// 13. The bFeature members of kBaselineTools carry the same numbers, so a flag that is renumbered
// in the library's header stops the build here instead of parting the two.
static_assert(kMainFeatures == 0x10333E && kBaselineFeatures == 0x2326);

// Used by the maximum template, PROFILE_TYPE_SONY_HMP and both memory-stick types. None of the
// four has bH264 among its permissions; the block is given all the same, so that avcParams is
// filled in each entry of the table.
constexpr orbu_params kMaximumAvc = avc_params({.nWidth = 720,
                                                .nHeight = 576,
                                                .Feature = kMainFeatures,
                                                .nBitRate = 1200000,
                                                .nMaxBitRate = 0,
                                                .nMaxReferenceFrames = 3,
                                                .nMaxConsecutiveBFrames = 3,
                                                .nMaxMotionRange = 256});
// The size, the ceiling of 256000, the group of 150 frames and the motion range of 32 are those of
// kMobileAvcLimits, so this block starts at its bounds. Its target of 56000 equals that of
// kMobileMpeg4.
constexpr orbu_params kMobileAvc = avc_params({.nWidth = 176,
                                               .nHeight = 144,
                                               .nFrameRateNum = 15,
                                               .Feature = kBaselineFeatures,
                                               .nBitRate = 56000,
                                               .nMaxBitRate = 256000,
                                               .nMaxGopSize = 150,
                                               .nMaxReferenceFrames = 1,
                                               .nMaxConsecutiveBFrames = 0,
                                               .nMaxMotionRange = 32});
// The target of 320000 is the lAvgBitrate of kPortableAvcLimits. The standard, cinema,
// high-definition and kIpodAvc blocks follow their limits in the same way.
constexpr orbu_params kPortableAvc = avc_params({.nWidth = 352,
                                                 .nHeight = 288,
                                                 .Feature = kBaselineFeatures,
                                                 .nBitRate = 320000,
                                                 .nMaxBitRate = 1500000,
                                                 .nMaxReferenceFrames = 1,
                                                 .nMaxConsecutiveBFrames = 0,
                                                 .nMaxMotionRange = 64});
// Starts with one reference frame where kStandardAvcLimits allows two, but with as many B frames
// as it allows, three.
constexpr orbu_params kStandardAvc = avc_params({.nWidth = 720,
                                                 .nHeight = 576,
                                                 .Feature = kMainFeatures,
                                                 .nBitRate = 780000,
                                                 .nMaxBitRate = 6000000,
                                                 .nMaxReferenceFrames = 1,
                                                 .nMaxConsecutiveBFrames = 3,
                                                 .nMaxMotionRange = 128});
// Starts with two of the three reference frames that kCinemaAvcLimits allows, which leaves room to
// move up within the limits.
constexpr orbu_params kCinemaAvc = avc_params({.nWidth = 1280,
                                               .nHeight = 720,
                                               .Feature = kMainFeatures,
                                               .nBitRate = 2000000,
                                               .nMaxBitRate = 24000000,
                                               .nMaxReferenceFrames = 2,
                                               .nMaxConsecutiveBFrames = 3,
                                               .nMaxMotionRange = 256});
// Twice the target of the cinema block, 4000000 against 2000000, as the averages in the two sets
// of limits also differ. Two of the four permitted reference frames are used.
constexpr orbu_params kHighDefinitionAvc = avc_params({.nWidth = 1920,
                                                       .nHeight = 1080,
                                                       .Feature = kMainFeatures,
                                                       .nBitRate = 4000000,
                                                       .nMaxBitRate = 36000000,
                                                       .nMaxReferenceFrames = 2,
                                                       .nMaxConsecutiveBFrames = 3,
                                                       .nMaxMotionRange = 256});
// Shared by PROFILE_TYPE_IPOD and PROFILE_TYPE_IPOD_AVC, of which only the second permits H.264.
// The ceiling of 768000 is the maximum in kIpodAvcLimits.
constexpr orbu_params kIpodAvc = avc_params({.nWidth = 320,
                                             .nHeight = 240,
                                             .Feature = kBaselineFeatures,
                                             .nBitRate = 320000,
                                             .nMaxBitRate = 768000,
                                             .nMaxReferenceFrames = 1,
                                             .nMaxConsecutiveBFrames = 0,
                                             .nMaxMotionRange = 64});

// ---- Audio limits ----

constexpr AudioLimits kMaximumLc = {.lMaxChannels = 6,
                                    .lMinBitrate = 12000,
                                    .lMaxBitrate = 448000,
                                    .lMinSampleRate = 8000,
                                    .lMaxSampleRate = 48000,
                                    .lDefaultBitrate = 160000,
                                    .lDefaultBitrateMulti = 320000,
                                    .lDefaultSampleRate = 48000,
                                    .lDefaultSampleRateMulti = 48000,
                                    .lSpare1 = 96000,
                                    .lMinBitrateMulti = 12000,
                                    .lMaxBitrateMulti = 640000,
                                    .lMinSampleRateMulti = 8000,
                                    .lMaxSampleRateMulti = 48000,
                                    .lSpare2 = 192000};
// The same ranges as kMaximumLc with lower default rates, 80000 instead of 160000 and 192000
// instead of 320000, since HE-AAC is made for low bit rates. lSpare1 is not set here, unlike in
// the LC limits.
constexpr AudioLimits kMaximumHe = {.lMaxChannels = 6,
                                    .lMinBitrate = 12000,
                                    .lMaxBitrate = 448000,
                                    .lMinSampleRate = 8000,
                                    .lMaxSampleRate = 48000,
                                    .lDefaultBitrate = 80000,
                                    .lDefaultBitrateMulti = 192000,
                                    .lDefaultSampleRate = 48000,
                                    .lDefaultSampleRateMulti = 48000,
                                    .lMinBitrateMulti = 12000,
                                    .lMaxBitrateMulti = 640000,
                                    .lMinSampleRateMulti = 8000,
                                    .lMaxSampleRateMulti = 48000,
                                    .lSpare2 = 192000};

// None of the six has a default, so a set of limits must name each of them; an omitted one would
// become 0, which for a maximum would leave an empty range.
struct StereoColumns {
    LONG lMinBitrate, lMaxBitrate, lMinSampleRate, lMaxSampleRate, lDefaultBitrate, lDefaultSampleRate;
};

// Limits of one and two channels only.
constexpr AudioLimits stereo(const StereoColumns& c) {
    // The Multi members are not set, because with two channels at most there is nothing for them
    // to describe. A device that takes more channels has to go through surround instead.
    return {.lMaxChannels = 2,
            .lMinBitrate = c.lMinBitrate,
            .lMaxBitrate = c.lMaxBitrate,
            .lMinSampleRate = c.lMinSampleRate,
            .lMaxSampleRate = c.lMaxSampleRate,
            .lDefaultBitrate = c.lDefaultBitrate,
            .lDefaultSampleRate = c.lDefaultSampleRate,
            .lSpare1 = 96000};
}

// Members without Multi hold for one and two channels, those with it for more. lc_surround and
// he_surround are the two users: they fix the ranges of their codec and pass on what a device
// chooses.
struct SurroundColumns {
    LONG lMinBitrate, lMaxBitrate, lMinSampleRate, lDefaultBitrate, lMinBitrateMulti, lMaxBitrateMulti,
        lMinSampleRateMulti, lDefaultBitrateMulti;
};

// Limits of up to six channels with the devices' common upper bounds.
constexpr AudioLimits surround(const SurroundColumns& c) {
    // Both highest and both default sample rates are 48000 for each device, so only the lowest
    // ones come from the columns. A device with a lower ceiling cannot be described through this
    // function as it stands.
    return {.lMaxChannels = 6,
            .lMinBitrate = c.lMinBitrate,
            .lMaxBitrate = c.lMaxBitrate,
            .lMinSampleRate = c.lMinSampleRate,
            .lMaxSampleRate = 48000,
            .lDefaultBitrate = c.lDefaultBitrate,
            .lDefaultBitrateMulti = c.lDefaultBitrateMulti,
            .lDefaultSampleRate = 48000,
            .lDefaultSampleRateMulti = 48000,
            .lSpare1 = 96000,
            .lMinBitrateMulti = c.lMinBitrateMulti,
            .lMaxBitrateMulti = c.lMaxBitrateMulti,
            .lMinSampleRateMulti = c.lMinSampleRateMulti,
            .lMaxSampleRateMulti = 48000,
            .lSpare2 = 192000};
}

// What sets one device's surround limits apart from another's.
struct SurroundDefaults {
    // The default serves the LC limits and kHighDefinitionHe; the three HE limits of the AVC
    // templates raise it to 32000.
    LONG lMinSampleRate = 8000;  // of one and two channels
    // The default rates, first for one and two channels, then for more. They have to lie inside
    // the ranges that lc_surround or he_surround fixes, for example between 96000 and 256000 for
    // HE-AAC with more than two channels.
    LONG lDefaultBitrate, lDefaultBitrateMulti;
};

// The ranges for AAC-LC. kCinemaLc passes 128000 and 256000 and gets 12000 to 448000 with a
// default of 128000 for one and two channels, and 40000 to 640000 with a default of 256000 for
// more, all at a default of 48000 samples a second.
constexpr AudioLimits lc_surround(const SurroundDefaults& d) {
    return surround({.lMinBitrate = 12000,
                     .lMaxBitrate = 448000,
                     .lMinSampleRate = d.lMinSampleRate,
                     .lDefaultBitrate = d.lDefaultBitrate,
                     .lMinBitrateMulti = 40000,
                     .lMaxBitrateMulti = 640000,
                     .lMinSampleRateMulti = 8000,
                     .lDefaultBitrateMulti = d.lDefaultBitrateMulti});
}

// Narrower than the LC ranges: at most 128000 for one and two channels, and 96000 to 256000 for
// more, with at least 44100 samples a second. The 64000 and 128000 of kStandardAvcHe fall inside
// both ranges.
constexpr AudioLimits he_surround(const SurroundDefaults& d) {
    return surround({.lMinBitrate = 12000,
                     .lMaxBitrate = 128000,
                     .lMinSampleRate = d.lMinSampleRate,
                     .lDefaultBitrate = d.lDefaultBitrate,
                     .lMinBitrateMulti = 96000,
                     .lMaxBitrateMulti = 256000,
                     .lMinSampleRateMulti = 44100,
                     .lDefaultBitrateMulti = d.lDefaultBitrateMulti});
}

// The MPEG-4 mobile template uses these limits alone, the AVC one together with kMobileHe. The
// default of 22050 samples a second lies below the maximum of 32000.
constexpr AudioLimits kMobileLc = stereo({.lMinBitrate = 12000,
                                          .lMaxBitrate = 96000,
                                          .lMinSampleRate = 8000,
                                          .lMaxSampleRate = 32000,
                                          .lDefaultBitrate = 40000,
                                          .lDefaultSampleRate = 22050});
// Raises the bit rate ceiling of the mobile limits from 96000 to 128000 and makes the highest
// sample rate, 32000, the default.
constexpr AudioLimits kPortableLc = stereo({.lMinBitrate = 12000,
                                            .lMaxBitrate = 128000,
                                            .lMinSampleRate = 8000,
                                            .lMaxSampleRate = 32000,
                                            .lDefaultBitrate = 64000,
                                            .lDefaultSampleRate = 32000});
// Shared by PROFILE_TYPE_IPOD and PROFILE_TYPE_IPOD_AVC, so a change reaches both templates.
constexpr AudioLimits kIpodLc = stereo({.lMinBitrate = 16000,
                                        .lMaxBitrate = 160000,
                                        .lMinSampleRate = 8000,
                                        .lMaxSampleRate = 48000,
                                        .lDefaultBitrate = 64000,
                                        .lDefaultSampleRate = 44100});
// Lowest and highest sample rate are both 24000, so exactly one rate is allowed and the default
// has to be the same number. PROFILE_TYPE_MEMORY_STICK uses these limits as well as the PSP type.
constexpr AudioLimits kPspLc = stereo({.lMinBitrate = 32000,
                                       .lMaxBitrate = 128000,
                                       .lMinSampleRate = 24000,
                                       .lMaxSampleRate = 24000,
                                       .lDefaultBitrate = 64000,
                                       .lDefaultSampleRate = 24000});
// Tracks and channels are limited separately: the standard template allows eight tracks with these
// limits, each of one or two channels.
constexpr AudioLimits kStandardLc = stereo({.lMinBitrate = 12000,
                                            .lMaxBitrate = 448000,
                                            .lMinSampleRate = 8000,
                                            .lMaxSampleRate = 48000,
                                            .lDefaultBitrate = 80000,
                                            .lDefaultSampleRate = 44100});
// The sample rates of kMobileLc at lower bit rates: at most 56000 instead of 96000, and a default
// of 24000 instead of 40000.
constexpr AudioLimits kMobileHe = stereo({.lMinBitrate = 12000,
                                          .lMaxBitrate = 56000,
                                          .lMinSampleRate = 8000,
                                          .lMaxSampleRate = 32000,
                                          .lDefaultBitrate = 24000,
                                          .lDefaultSampleRate = 22050});
// Follows kPortableLc in its sample rates; the ceiling drops from 128000 to 80000 and the default
// is half, 32000 against 64000.
constexpr AudioLimits kPortableHe = stereo({.lMinBitrate = 12000,
                                            .lMaxBitrate = 80000,
                                            .lMinSampleRate = 8000,
                                            .lMaxSampleRate = 32000,
                                            .lDefaultBitrate = 32000,
                                            .lDefaultSampleRate = 32000});
// Has the highest floor of the stereo limits, 64000, so a default taken from one of the others,
// such as 40000, would be out of range here.
constexpr AudioLimits kSonyLc = stereo({.lMinBitrate = 64000,
                                        .lMaxBitrate = 160000,
                                        .lMinSampleRate = 24000,
                                        .lMaxSampleRate = 48000,
                                        .lDefaultBitrate = 128000,
                                        .lDefaultSampleRate = 44100});

// Shared by both cinema templates; the AVC one sets kCinemaAvcHe beside it.
constexpr AudioLimits kCinemaLc = lc_surround({.lDefaultBitrate = 128000, .lDefaultBitrateMulti = 256000});
// Shared by the MPEG-4 and the AVC high-definition templates. The default rates equal those of
// kMaximumLc.
constexpr AudioLimits kHighDefinitionLc = lc_surround({.lDefaultBitrate = 160000, .lDefaultBitrateMulti = 320000});
// Gives the standard AVC template up to six channels, where the MPEG-4 one has the two of
// kStandardLc.
constexpr AudioLimits kStandardAvcLc = lc_surround({.lDefaultBitrate = 80000, .lDefaultBitrateMulti = 224000});
// Differs from kHdtvAvcHe only in the lowest sample rate for one and two channels, 8000 instead of
// 32000.
constexpr AudioLimits kHighDefinitionHe = he_surround({.lDefaultBitrate = 96000, .lDefaultBitrateMulti = 192000});
// The defaults of the three AVC sets from here on rise in step, 64000, 80000 and 96000, and the
// default for more than two channels is twice that each time: 128000, 160000 and 192000.
constexpr AudioLimits kStandardAvcHe =
    he_surround({.lMinSampleRate = 32000, .lDefaultBitrate = 64000, .lDefaultBitrateMulti = 128000});
// Allows the same ranges as kStandardAvcHe, since he_surround fixes them; only the default rates
// are higher.
constexpr AudioLimits kCinemaAvcHe =
    he_surround({.lMinSampleRate = 32000, .lDefaultBitrate = 80000, .lDefaultBitrateMulti = 160000});
// Kept apart from kHighDefinitionHe because of its lowest sample rate of 32000, so a new default
// rate for both has to be entered twice.
constexpr AudioLimits kHdtvAvcHe =
    he_surround({.lMinSampleRate = 32000, .lDefaultBitrate = 96000, .lDefaultBitrateMulti = 192000});

// LC is the default codec because it is the one whose limits each call must give. Without a second
// argument the HE member is an empty AudioLimits.
constexpr AudioConstraints one_track(const AudioLimits& lc, const AudioLimits& he = {}) {
    return {.lMaxTracks = 1, .lDefaultCodec = AUDIO_DEFAULT_LC_AAC, .lcAAC = lc, .heAAC = he};
}

// The default codec is a parameter because the templates differ: the maximum, standard and cinema
// ones name LC, the high-definition one and the three AVC ones that call this name HE. A call that
// names HE has to pass `he` as well, or the default codec would be left with empty limits.
constexpr AudioConstraints eight_tracks(LONG default_codec, const AudioLimits& lc, const AudioLimits& he = {}) {
    return {.lMaxTracks = 8, .lDefaultCodec = default_codec, .lcAAC = lc, .heAAC = he};
}

// ---- MPEG-4 video limits ----

constexpr VideoConstraints kMaximumVideo = {.lMaxTracks = 1,
                                            .lMinWidth = 16,
                                            .lMaxWidth = 8192,
                                            .lMinHeight = 16,
                                            .lMaxHeight = 8192,
                                            .lMinBitrate = 12000,
                                            .lMaxBitrate = 30000000,
                                            .lAvgBitrate = 10000000,
                                            .lMaxInstantaneousBitrate = 30000000,
                                            .lMaxVBVBufferSize = 5242880,
                                            .lMaxMV = 1024,
                                            .dMaximumFPS = 60,
                                            .dDefaultFPS = 0,
                                            .dBitsPerSamplesRatio = 0.18,
                                            .bMPEGQuantization = TRUE,
                                            .bQuarterPixel = TRUE,
                                            .bBVOP = TRUE,
                                            .b4MV = TRUE,
                                            .bPVOP = TRUE,
                                            .bSPED = TRUE,
                                            .bUMV = TRUE,
                                            .bGMC = TRUE,
                                            .bInterlace = TRUE,
                                            .bResyncMarkers = TRUE};

struct VideoColumns {
    // The smallest picture of a larger class is the largest of a smaller one: standard starts at
    // the mobile 176 x 144, cinema at the portable 352 x 288 and high definition at the standard
    // 720 x 576.
    LONG lMinWidth, lMaxWidth, lMinHeight, lMaxHeight;
    // In the sets built from these columns the maximum and the instantaneous maximum are equal,
    // except in kPspVideo with 768000 and 2000000. lMaxVBVBufferSize is the buffer size of the
    // MPEG-4 block that the template pairs with the limits.
    LONG lMinBitrate, lMaxBitrate, lAvgBitrate, lMaxInstantaneousBitrate, lMaxVBVBufferSize, lMaxMV;
    // ProfileAutoResize::EstimateOutputSize takes the ratio as bits per pixel unless a positive
    // override is configured. dDefaultFPS stays 0 in a set that names no default rate; the mobile
    // set names 15, and kPspVideo and kMemoryStickVideo name 30.
    double dMaximumFPS = 30, dDefaultFPS = 0, dBitsPerSamplesRatio;
};

// The Simple profile's tools: predicted pictures, AC/DC prediction and unrestricted vectors.
constexpr VideoConstraints simple_video(const VideoColumns& c) {
    // A tool flag that is not named here is not granted, so this is the narrowest set, and the
    // functions below widen it. One video track is fixed for each device.
    return {.lMaxTracks = 1,
            .lMinWidth = c.lMinWidth,
            .lMaxWidth = c.lMaxWidth,
            .lMinHeight = c.lMinHeight,
            .lMaxHeight = c.lMaxHeight,
            .lMinBitrate = c.lMinBitrate,
            .lMaxBitrate = c.lMaxBitrate,
            .lAvgBitrate = c.lAvgBitrate,
            .lMaxInstantaneousBitrate = c.lMaxInstantaneousBitrate,
            .lMaxVBVBufferSize = c.lMaxVBVBufferSize,
            .lMaxMV = c.lMaxMV,
            .dMaximumFPS = c.dMaximumFPS,
            .dDefaultFPS = c.dDefaultFPS,
            .dBitsPerSamplesRatio = c.dBitsPerSamplesRatio,
            .bPVOP = TRUE,
            .bSPED = TRUE,
            .bUMV = TRUE};
}

// Adds B-VOPs and four vectors per macroblock.
constexpr VideoConstraints advanced_video(const VideoColumns& c) {
    // Builds on simple_video, so a limit or tool added there also reaches full_video,
    // full_video_without_gmc and sony_video, which in turn start from here.
    VideoConstraints v = simple_video(c);
    v.bBVOP = v.b4MV = TRUE;
    return v;
}

// Every tool.
constexpr VideoConstraints full_video(const VideoColumns& c) {
    // The numbers pass through both layers below unchanged; only flags differ between the four
    // functions, so the same columns can be moved from one to another.
    VideoConstraints v = advanced_video(c);
    // These five complete the ten flags of kMaximumVideo: three come from simple_video and two
    // from advanced_video.
    v.bMPEGQuantization = v.bQuarterPixel = v.bInterlace = v.bResyncMarkers = v.bGMC = TRUE;
    return v;
}

// Every tool but global motion compensation.
constexpr VideoConstraints full_video_without_gmc(const VideoColumns& c) {
    // Takes one tool away from the full set instead of listing the others, so a tool added to
    // full_video arrives here too.
    VideoConstraints v = full_video(c);
    v.bGMC = FALSE;
    return v;
}

// The highest and the default rate are both 15 frames a second, so both have to be named, as the
// columns would otherwise give 30 and 0. Used by both mobile templates.
constexpr VideoConstraints kMobileVideo = simple_video({.lMinWidth = 16,
                                                        .lMaxWidth = 176,
                                                        .lMinHeight = 16,
                                                        .lMaxHeight = 144,
                                                        .lMinBitrate = 12000,
                                                        .lMaxBitrate = 400000,
                                                        .lAvgBitrate = 128000,
                                                        .lMaxInstantaneousBitrate = 400000,
                                                        .lMaxVBVBufferSize = 32768,
                                                        .lMaxMV = 16,
                                                        .dMaximumFPS = 15,
                                                        .dDefaultFPS = 15,
                                                        .dBitsPerSamplesRatio = 0.2});
// At 0.2 bits per pixel a 352 x 288 picture takes about 20275 bits, and 25 of them a second about
// 507000, close to the average of 512000. PROFILE_TYPE_PORTABLE and PROFILE_TYPE_PORTABLE_AVC
// share the set.
constexpr VideoConstraints kPortableVideo = simple_video({.lMinWidth = 16,
                                                          .lMaxWidth = 352,
                                                          .lMinHeight = 16,
                                                          .lMaxHeight = 288,
                                                          .lMinBitrate = 12000,
                                                          .lMaxBitrate = 2000000,
                                                          .lAvgBitrate = 512000,
                                                          .lMaxInstantaneousBitrate = 2000000,
                                                          .lMaxVBVBufferSize = 131072,
                                                          .lMaxMV = 32,
                                                          .dBitsPerSamplesRatio = 0.2});
// Permits B-VOPs and four vectors, which are just the tools that kStandardMpeg4 turns on beyond
// the default ones. With simple_video here, the block would start outside its own limits.
constexpr VideoConstraints kStandardVideo = advanced_video({.lMinWidth = 176,
                                                            .lMaxWidth = 720,
                                                            .lMinHeight = 144,
                                                            .lMaxHeight = 576,
                                                            .lMinBitrate = 64000,
                                                            .lMaxBitrate = 4000000,
                                                            .lAvgBitrate = 1500000,
                                                            .lMaxInstantaneousBitrate = 4000000,
                                                            .lMaxVBVBufferSize = 393216,
                                                            .lMaxMV = 128,
                                                            .dBitsPerSamplesRatio = 0.18});
// Permits more than kCinemaMpeg4 uses: quarter-pixel vectors, MPEG quantisation, interlacing and
// resync markers are allowed but are not among the tools that the block adds.
constexpr VideoConstraints kCinemaVideo = full_video_without_gmc({.lMinWidth = 352,
                                                                  .lMaxWidth = 1280,
                                                                  .lMinHeight = 288,
                                                                  .lMaxHeight = 720,
                                                                  .lMinBitrate = 256000,
                                                                  .lMaxBitrate = 15000000,
                                                                  .lAvgBitrate = 9800000,
                                                                  .lMaxInstantaneousBitrate = 15000000,
                                                                  .lMaxVBVBufferSize = 2097152,
                                                                  .lMaxMV = 1024,
                                                                  .dBitsPerSamplesRatio = 0.18});
// Keeps the average rate and the buffer of kCinemaVideo and doubles the maximum rate and the
// lowest one. Global motion compensation is allowed here and not there.
constexpr VideoConstraints kHighDefinitionVideo = full_video({.lMinWidth = 720,
                                                              .lMaxWidth = 1920,
                                                              .lMinHeight = 576,
                                                              .lMaxHeight = 1080,
                                                              .lMinBitrate = 512000,
                                                              .lMaxBitrate = 30000000,
                                                              .lAvgBitrate = 9800000,
                                                              .lMaxInstantaneousBitrate = 30000000,
                                                              .lMaxVBVBufferSize = 2097152,
                                                              .lMaxMV = 1024,
                                                              .dBitsPerSamplesRatio = 0.18});
// A function because one flag has to change after advanced_video has filled the rest. The picture
// limits are the portable 352 x 288, but with up to 60 frames a second and a higher floor of
// 400000 for the bit rate.
constexpr VideoConstraints sony_video() {
    VideoConstraints v = advanced_video({.lMinWidth = 16,
                                         .lMaxWidth = 352,
                                         .lMinHeight = 16,
                                         .lMaxHeight = 288,
                                         .lMinBitrate = 400000,
                                         .lMaxBitrate = 2000000,
                                         .lAvgBitrate = 1000000,
                                         .lMaxInstantaneousBitrate = 2000000,
                                         .lMaxVBVBufferSize = 131072,
                                         .lMaxMV = 32,
                                         .dMaximumFPS = 60,
                                         .dBitsPerSamplesRatio = 0.18});
    // Of the functions above only full_video grants resync markers, and it would bring
    // quarter-pixel vectors, interlacing and other tools along; setting the one flag keeps the set
    // narrow.
    v.bResyncMarkers = TRUE;
    return v;
}
// The sustained maximum of 768000 and the instantaneous one of 2000000 differ, so short peaks may
// go above the long-term rate. The picture of 320 x 240 set by the template lies inside the 480 x
// 272 allowed here.
constexpr VideoConstraints kPspVideo = simple_video({.lMinWidth = 160,
                                                     .lMaxWidth = 480,
                                                     .lMinHeight = 112,
                                                     .lMaxHeight = 272,
                                                     .lMinBitrate = 96000,
                                                     .lMaxBitrate = 768000,
                                                     .lAvgBitrate = 640000,
                                                     .lMaxInstantaneousBitrate = 2000000,
                                                     .lMaxVBVBufferSize = 131072,
                                                     .lMaxMV = 32,
                                                     .dDefaultFPS = 30,
                                                     .dBitsPerSamplesRatio = 0.2});
// Starts from the same smallest picture and lowest rate as kPspVideo but goes up to 640 x 480 and
// 3000000. The default rate equals the maximum of 30 that the columns supply.
constexpr VideoConstraints kMemoryStickVideo = simple_video({.lMinWidth = 160,
                                                             .lMaxWidth = 640,
                                                             .lMinHeight = 112,
                                                             .lMaxHeight = 480,
                                                             .lMinBitrate = 96000,
                                                             .lMaxBitrate = 3000000,
                                                             .lAvgBitrate = 1000000,
                                                             .lMaxInstantaneousBitrate = 3000000,
                                                             .lMaxVBVBufferSize = 131072,
                                                             .lMaxMV = 32,
                                                             .dDefaultFPS = 30,
                                                             .dBitsPerSamplesRatio = 0.19});
// Width and height are limited each on its own, so 480 x 360 and 360 x 480 both lie inside. Both
// PROFILE_TYPE_IPOD and PROFILE_TYPE_IPOD_AVC use the set.
constexpr VideoConstraints kIpodVideo = simple_video({.lMinWidth = 16,
                                                      .lMaxWidth = 480,
                                                      .lMinHeight = 16,
                                                      .lMaxHeight = 480,
                                                      .lMinBitrate = 12000,
                                                      .lMaxBitrate = 2500000,
                                                      .lAvgBitrate = 512000,
                                                      .lMaxInstantaneousBitrate = 2500000,
                                                      .lMaxVBVBufferSize = 131072,
                                                      .lMaxMV = 32,
                                                      .dBitsPerSamplesRatio = 0.2});

// ---- H.264 video limits ----

constexpr AvcFeaturePermissions kMainProfileTools = {.bFeature1 = TRUE,
                                                     .bFeature2 = TRUE,
                                                     .bFeature3 = TRUE,
                                                     .bFeature4 = TRUE,
                                                     .bFeature5 = TRUE,
                                                     .bFeature8 = TRUE,
                                                     .bFeature9 = TRUE,
                                                     .bFeature12 = TRUE,
                                                     .bFeature13 = TRUE,
                                                     .bFeature14 = TRUE,
                                                     .bFeature20 = TRUE};
// Copies the main set and clears one flag, so a change to kMainProfileTools carries over. The
// flags left are 1 to 5, 8, 9, 12, 13 and 20, the same numbers as the bits of kMainFeatures. The
// standard limits use it.
constexpr AvcFeaturePermissions main_tools_without_sub_partitions() {
    AvcFeaturePermissions p = kMainProfileTools;
    p.bFeature14 = FALSE;
    return p;
}
// The numbers are those of the bits in kBaselineFeatures: 0x2326 has bits 1, 2, 5, 8, 9 and 13
// set. Change the two together, or a block could start with a feature that its limits do not list.
constexpr AvcFeaturePermissions kBaselineTools = {
    .bFeature1 = TRUE, .bFeature2 = TRUE, .bFeature5 = TRUE, .bFeature8 = TRUE, .bFeature9 = TRUE, .bFeature13 = TRUE};

struct AvcLimitColumns {
    // There are no columns for the smallest picture, as avc_limits sets it for all devices.
    LONG lMaxWidth, lMaxHeight;
    // No defaults here, so each set of limits names all four. lAvgBitrate is also the target rate
    // that most of the H.264 blocks above start with.
    LONG lMinBitrate, lMaxBitrate, lAvgBitrate, lMaxMV;
    // A set for faster pictures names only the maximum of 60 and keeps 30 as its default rate. The
    // mobile set has to lower both to 15, or its default would lie above its maximum.
    double dMaximumFPS = 30, dDefaultFPS = 30;
    // The zero B-frame limits go with the baseline tools, which have no B pictures. The sets that
    // pass main tools, from standard up to maximum, name both B-frame limits as well.
    LONG lMaxGopSize = 300, lMaxReferenceFrames, lMaxBReferenceFrames = 0, lMaxConsecutiveBFrames = 0;
    // EstimateOutputSize reads this ratio when the constraints name H.264. It falls as the picture
    // grows, from 0.15 for mobile over 0.13 and 0.12 to 0.11 for cinema and high definition.
    double dBitsPerSamplesRatio;
    // Baseline unless a set asks for more, so a device does not gain B pictures or CABAC by
    // omission.
    AvcFeaturePermissions features = kBaselineTools;
};

constexpr AvcConstraints avc_limits(const AvcLimitColumns& c) {
    // The smallest picture is 16 x 16, one macroblock, and the lowest number of consecutive B
    // frames is 0 for each device. The tool permissions are copied as a whole, so a set built with
    // baseline tools holds no main ones.
    return {.lMinWidth = 16,
            .lMaxWidth = c.lMaxWidth,
            .lMinHeight = 16,
            .lMaxHeight = c.lMaxHeight,
            .lMinBitrate = c.lMinBitrate,
            .lMaxBitrate = c.lMaxBitrate,
            .lAvgBitrate = c.lAvgBitrate,
            .lMaxMV = c.lMaxMV,
            .dMaximumFPS = c.dMaximumFPS,
            .dDefaultFPS = c.dDefaultFPS,
            .lMaxGopSize = c.lMaxGopSize,
            .lMaxReferenceFrames = c.lMaxReferenceFrames,
            .lMaxBReferenceFrames = c.lMaxBReferenceFrames,
            .lMinConsecutiveBFrames = 0,
            .lMaxConsecutiveBFrames = c.lMaxConsecutiveBFrames,
            .dBitsPerSamplesRatio = c.dBitsPerSamplesRatio,
            .features = c.features};
}

// A group of 600 frames is ten seconds at the highest rate of 60, as 300 is at 30. The default
// rate stays at 30. The limits reach well beyond kMaximumAvc, which starts at 720 x 576 with three
// references where eight are allowed.
constexpr AvcConstraints kMaximumAvcLimits = avc_limits({.lMaxWidth = 2048,
                                                         .lMaxHeight = 1536,
                                                         .lMinBitrate = 12000,
                                                         .lMaxBitrate = 20000000,
                                                         .lAvgBitrate = 4000000,
                                                         .lMaxMV = 512,
                                                         .dMaximumFPS = 60,
                                                         .lMaxGopSize = 600,
                                                         .lMaxReferenceFrames = 8,
                                                         .lMaxBReferenceFrames = 16,
                                                         .lMaxConsecutiveBFrames = 4,
                                                         .dBitsPerSamplesRatio = 0.12,
                                                         .features = kMainProfileTools});
// 150 frames at 15 a second are again ten seconds. The tools and B-frame limits are left to the
// column defaults: baseline and none.
constexpr AvcConstraints kMobileAvcLimits = avc_limits({.lMaxWidth = 176,
                                                        .lMaxHeight = 144,
                                                        .lMinBitrate = 12000,
                                                        .lMaxBitrate = 256000,
                                                        .lAvgBitrate = 100000,
                                                        .lMaxMV = 32,
                                                        .dMaximumFPS = 15,
                                                        .dDefaultFPS = 15,
                                                        .lMaxGopSize = 150,
                                                        .lMaxReferenceFrames = 1,
                                                        .dBitsPerSamplesRatio = 0.15});
// Five templates share these limits: the two portable ones, PROFILE_TYPE_SONY_HMP and both
// memory-stick types. Only PROFILE_TYPE_PORTABLE_AVC permits H.264; in the others they merely fill
// the member.
constexpr AvcConstraints kPortableAvcLimits = avc_limits({.lMaxWidth = 352,
                                                          .lMaxHeight = 288,
                                                          .lMinBitrate = 12000,
                                                          .lMaxBitrate = 500000,
                                                          .lAvgBitrate = 320000,
                                                          .lMaxMV = 64,
                                                          .lMaxReferenceFrames = 1,
                                                          .dBitsPerSamplesRatio = 0.13});
// The one set that uses the main tools without bFeature14. Because the B-frame limits default to
// 0, both have to be named here, or the permitted B pictures could not be used.
constexpr AvcConstraints kStandardAvcLimits = avc_limits({.lMaxWidth = 720,
                                                          .lMaxHeight = 576,
                                                          .lMinBitrate = 64000,
                                                          .lMaxBitrate = 2000000,
                                                          .lAvgBitrate = 780000,
                                                          .lMaxMV = 128,
                                                          .lMaxReferenceFrames = 2,
                                                          .lMaxBReferenceFrames = 5,
                                                          .lMaxConsecutiveBFrames = 3,
                                                          .dBitsPerSamplesRatio = 0.12,
                                                          .features = main_tools_without_sub_partitions()});
// Names only the highest rate, so 60 frames a second are allowed while the default remains 30.
// Used by both cinema templates, though only the AVC one permits H.264.
constexpr AvcConstraints kCinemaAvcLimits = avc_limits({.lMaxWidth = 1280,
                                                        .lMaxHeight = 720,
                                                        .lMinBitrate = 256000,
                                                        .lMaxBitrate = 8000000,
                                                        .lAvgBitrate = 2000000,
                                                        .lMaxMV = 256,
                                                        .dMaximumFPS = 60,
                                                        .lMaxReferenceFrames = 3,
                                                        .lMaxBReferenceFrames = 8,
                                                        .lMaxConsecutiveBFrames = 3,
                                                        .dBitsPerSamplesRatio = 0.11,
                                                        .features = kMainProfileTools});
// All three bit rates are twice those of kCinemaAvcLimits: 512000, 16000000 and 4000000 against
// 256000, 8000000 and 2000000. The motion range stays at 256.
constexpr AvcConstraints kHighDefinitionAvcLimits = avc_limits({.lMaxWidth = 1920,
                                                                .lMaxHeight = 1080,
                                                                .lMinBitrate = 512000,
                                                                .lMaxBitrate = 16000000,
                                                                .lAvgBitrate = 4000000,
                                                                .lMaxMV = 256,
                                                                .dMaximumFPS = 60,
                                                                .lMaxReferenceFrames = 4,
                                                                .lMaxBReferenceFrames = 16,
                                                                .lMaxConsecutiveBFrames = 3,
                                                                .dBitsPerSamplesRatio = 0.11,
                                                                .features = kMainProfileTools});
// The floor is 16000, not the 12000 of the mobile and portable limits. A motion range of 128 is
// allowed, of which kIpodAvc uses 64.
constexpr AvcConstraints kIpodAvcLimits = avc_limits({.lMaxWidth = 320,
                                                      .lMaxHeight = 240,
                                                      .lMinBitrate = 16000,
                                                      .lMaxBitrate = 768000,
                                                      .lAvgBitrate = 320000,
                                                      .lMaxMV = 128,
                                                      .lMaxReferenceFrames = 1,
                                                      .dBitsPerSamplesRatio = 0.13});

// ---- Codecs and stream features ----

constexpr Permissions kMaximumPermissions = {.bMPEG4_SP = TRUE,
                                             .bMPEG4_ASP = TRUE,
                                             .bLC_AAC = TRUE,
                                             .bHE_AAC = TRUE,
                                             .bPS = TRUE,
                                             .bSubtitles = TRUE,
                                             .bChapters = TRUE,
                                             .bStreamable = TRUE};
// A flag that is not named is not granted, so this set has no Advanced Simple, H.264, HE-AAC or
// subtitles. The mobile, portable and PROFILE_TYPE_IPOD templates use it with Simple profile
// blocks and no HE limits.
constexpr Permissions kSimplePlayer = {.bMPEG4_SP = TRUE, .bLC_AAC = TRUE, .bChapters = TRUE, .bStreamable = TRUE};
// bMPEG4_ASP is needed because kStandardMpeg4 and kCinemaMpeg4 are Advanced Simple blocks. HE-AAC
// is left out, in line with the audio limits of the two templates, which give LC alone.
constexpr Permissions kAdvancedPlayer = {
    .bMPEG4_SP = TRUE, .bMPEG4_ASP = TRUE, .bLC_AAC = TRUE, .bSubtitles = TRUE, .bChapters = TRUE, .bStreamable = TRUE};
// Adds HE-AAC to the advanced set. The high-definition template makes HE-AAC its default codec, so
// without this flag its default would not be permitted.
constexpr Permissions kHighDefinitionPlayer = {.bMPEG4_SP = TRUE,
                                               .bMPEG4_ASP = TRUE,
                                               .bLC_AAC = TRUE,
                                               .bHE_AAC = TRUE,
                                               .bSubtitles = TRUE,
                                               .bChapters = TRUE,
                                               .bStreamable = TRUE};
// Permits H.264 in place of MPEG-4: neither bMPEG4_SP nor bMPEG4_ASP is set. The AVC templates
// still carry an MPEG-4 block and MPEG-4 limits, which these permissions do not open.
constexpr Permissions kAvcPlayer = {
    .bH264 = TRUE, .bLC_AAC = TRUE, .bHE_AAC = TRUE, .bChapters = TRUE, .bStreamable = TRUE};
// In the table a template has bSubtitles exactly when it also has kSubtitleTracks, so change the
// two as a pair. Here that concerns the standard, cinema and HDTV AVC templates.
constexpr Permissions kAvcPlayerWithSubtitles = {
    .bH264 = TRUE, .bLC_AAC = TRUE, .bHE_AAC = TRUE, .bSubtitles = TRUE, .bChapters = TRUE, .bStreamable = TRUE};

// Templates without subtitles leave .subpic out, and the member is then empty.
constexpr SubpictureConstraints kSubtitleTracks = {.lMaxTracks = 32};

// ---- The records ----

struct TemplateColumns {
    // Each entry of the table has a type of its own; the MPEG-4 and the AVC version of a device
    // class count as two types.
    LONG type;
    // Holds the limits for MPEG-4 and for H.264 side by side; its permisions member says which of
    // the codecs a template opens.
    ConstraintsBlock constraints;
    // Carries the picture size that the template suggests, which can differ from the sizes in the
    // encoder blocks: PROFILE_TYPE_IPOD_AVC has 320 x 240 here and 352 x 288 in its MPEG-4 block.
    PreprocessorImage preprocessor;
    // Both encoder blocks are given in each entry, whichever codec is permitted. An entry that
    // left one out would still compile and hold an empty block, without even the nSize that
    // avc_params sets.
    OLE_IVRA_PARAMS mpeg4Params;
    orbu_params avcParams;
};

// The lengths are deduced from the literals and include the NUL: "Mobile" gives a NameLength of 7.
// An id that is not exactly 36 characters long does not match the parameter and fails to compile;
// its hyphens and digits are not checked.
template <size_t NameLength, size_t DescriptionLength>
constexpr TemplateRecord make_template(const char (&id)[37], const char (&name)[NameLength],
                                       const char (&description)[DescriptionLength], const TemplateColumns& c) {
    // What is written out here is the same for all templates; the rest comes from the columns.
    // name and description are missing because an array member cannot be initialised from an array
    // parameter. They start out empty and are filled by the loops below.
    TemplateRecord record{
        .unique_id = guid(id),
        .readonly = FALSE,
        .nth_pass_file = "c:\\vexadigital.bin",
        .priority = 0,
        .fourCC = kFamilyFourCC,
        .type = c.type,
        .bUseCustomQuant = FALSE,
        .constraints = c.constraints,
        .preprocessor = c.preprocessor,
        .mpeg4Params = c.mpeg4Params,
        .avcParams = c.avcParams,
        .avcExtra = {.lAutoDeblocking = AUTO_DEBLOCKING_SMOOTH},
    };
    // The lengths count the NUL, so a text may have up to 255 characters. The check runs at
    // compile time for each pair of lengths and stops a longer literal before the loops can run
    // past 256 elements.
    static_assert(NameLength <= 256 && DescriptionLength <= 256);
    // The last element copied is the literal's NUL, so the name is terminated without a further
    // step.
    for (size_t i = 0; i < NameLength; ++i) record.name[i] = name[i];
    // An empty description, as PROFILE_TYPE_MEMORY_STICK has, is a literal of length 1, and the
    // loop copies just its NUL.
    for (size_t i = 0; i < DescriptionLength; ++i) record.description[i] = description[i];
    return record;
}

}  // namespace

// The library's block as it stands, without the changes that mpeg4_params makes. It therefore
// differs from the templates' blocks in more than size and rate, for instance in the flags and the
// rate-control mode that they replace.
constexpr OLE_IVRA_PARAMS Mpeg4DefaultParams = kMpeg4Defaults;
// The bare defaults, before preprocessor() puts in a size. The templates hold edited copies, so a
// change to kPreprocessorDefaults reaches this image and, for the members without a column, the
// templates too.
constexpr PreprocessorImage DefaultPreprocessorImage = kPreprocessorDefaults;

// The whole table is computed by the compiler, so it needs no start-up code, and an error in
// building an entry stops the build. The maximum template must stay first, because
// DefaultConstraints reads entry 0. More entries than kTemplateCount do not compile, but fewer do
// and leave empty records at the end, so change the count with the list.
constexpr TemplateRecord DefaultTemplates[kTemplateCount] = {
    make_template("13CC3F9A-E02B-4DCF-9169-CE63A4353344", "Maximum Definition", "Allows maximum settings",
                  {.type = PROFILE_TYPE_CUSTOM,
                   .constraints = {.audio = eight_tracks(AUDIO_DEFAULT_LC_AAC, kMaximumLc, kMaximumHe),
                                   .video = kMaximumVideo,
                                   .avc = kMaximumAvcLimits,
                                   .subpic = kSubtitleTracks,
                                   .permisions = kMaximumPermissions},
                   .preprocessor = preprocessor({.lWidth = 352, .lHeight = 288}),
                   .mpeg4Params = kMaximumMpeg4,
                   .avcParams = kMaximumAvc}),
    make_template("1BA233A3-DBE9-41C9-85DA-855C605D0255", "Mobile", "Mobile profile for sizes up to 176 x 144",
                  {.type = PROFILE_TYPE_MOBILE,
                   .constraints = {.audio = one_track(kMobileLc),
                                   .video = kMobileVideo,
                                   .avc = kMobileAvcLimits,
                                   .permisions = kSimplePlayer},
                   .preprocessor = preprocessor({.lWidth = 176, .lHeight = 144, .dFrameRate = 15}),
                   .mpeg4Params = kMobileMpeg4,
                   .avcParams = kMobileAvc}),
    make_template("C7804A27-1B2E-4476-BA62-3C79020621DD", "Portable", "Portable profile for sizes up to 352 x 288",
                  {.type = PROFILE_TYPE_PORTABLE,
                   .constraints = {.audio = one_track(kPortableLc),
                                   .video = kPortableVideo,
                                   .avc = kPortableAvcLimits,
                                   .permisions = kSimplePlayer},
                   .preprocessor = preprocessor({.lWidth = 352, .lHeight = 288}),
                   .mpeg4Params = kPortableMpeg4,
                   .avcParams = kPortableAvc}),
    make_template("455C4016-19A5-4CA6-8E62-28202F066888", "Standard", "Standard profile for sizes up to 720 x 576",
                  {.type = PROFILE_TYPE_STANDARD,
                   .constraints = {.audio = eight_tracks(AUDIO_DEFAULT_LC_AAC, kStandardLc),
                                   .video = kStandardVideo,
                                   .avc = kStandardAvcLimits,
                                   .subpic = kSubtitleTracks,
                                   .permisions = kAdvancedPlayer},
                   .preprocessor = preprocessor({.lWidth = 720, .lHeight = 576}),
                   .mpeg4Params = kStandardMpeg4,
                   .avcParams = kStandardAvc}),
    make_template("B8915AA6-3453-4938-9247-20634D07CCBB", "Cinema", "Cinema profile for sizes up to 1280 x 720",
                  {.type = PROFILE_TYPE_CINEMA,
                   .constraints = {.audio = eight_tracks(AUDIO_DEFAULT_LC_AAC, kCinemaLc),
                                   .video = kCinemaVideo,
                                   .avc = kCinemaAvcLimits,
                                   .subpic = kSubtitleTracks,
                                   .permisions = kAdvancedPlayer},
                   .preprocessor = preprocessor({.lWidth = 1280, .lHeight = 720}),
                   .mpeg4Params = kCinemaMpeg4,
                   .avcParams = kCinemaAvc}),
    make_template("C4CEF6F9-43C4-4CDE-8017-CCEA9F827DCC", "High Definition TV",
                  "High Definition profile for sizes up to 1920 x 1080",
                  {.type = PROFILE_TYPE_HIGH_DEFINITION,
                   .constraints = {.audio = eight_tracks(AUDIO_DEFAULT_HE_AAC, kHighDefinitionLc, kHighDefinitionHe),
                                   .video = kHighDefinitionVideo,
                                   .avc = kHighDefinitionAvcLimits,
                                   .subpic = kSubtitleTracks,
                                   .permisions = kHighDefinitionPlayer},
                   .preprocessor = preprocessor({.lWidth = 1920, .lHeight = 1080}),
                   .mpeg4Params = kHighDefinitionMpeg4,
                   .avcParams = kHighDefinitionAvc}),
    make_template(
        "7F0A7A7C-2854-432E-80B2-2C2A4E460533", "Mobile - AVC", "Mobile AVC profile for sizes up to 176 x 144",
        {.type = PROFILE_TYPE_MOBILE_AVC,
         .constraints = {.audio = one_track(kMobileLc, kMobileHe),
                         .video = kMobileVideo,
                         .avc = kMobileAvcLimits,
                         .permisions = kAvcPlayer},
         .preprocessor =
             preprocessor({.lWidth = 176, .lHeight = 144, .ResizeMethod = kAvcResizeMethod, .dFrameRate = 15}),
         .mpeg4Params = kMobileMpeg4,
         .avcParams = kMobileAvc}),
    make_template("B18369CD-B922-46F7-A799-4CEFD6961177", "Portable - AVC",
                  "Portable AVC profile for sizes up to 352 x 288",
                  {.type = PROFILE_TYPE_PORTABLE_AVC,
                   .constraints = {.audio = one_track(kPortableLc, kPortableHe),
                                   .video = kPortableVideo,
                                   .avc = kPortableAvcLimits,
                                   .permisions = kAvcPlayer},
                   .preprocessor = preprocessor({.lWidth = 352, .lHeight = 288, .ResizeMethod = kAvcResizeMethod}),
                   .mpeg4Params = kPortableMpeg4,
                   .avcParams = kPortableAvc}),
    make_template("45B463B4-4F24-4DA0-98C8-8A7057CDB588", "Standard - AVC",
                  "Standard AVC profile for sizes up to 720 x 576",
                  {.type = PROFILE_TYPE_STANDARD_AVC,
                   .constraints = {.audio = eight_tracks(AUDIO_DEFAULT_HE_AAC, kStandardAvcLc, kStandardAvcHe),
                                   .video = kStandardVideo,
                                   .avc = kStandardAvcLimits,
                                   .subpic = kSubtitleTracks,
                                   .permisions = kAvcPlayerWithSubtitles},
                   .preprocessor = preprocessor({.lWidth = 720, .lHeight = 576, .ResizeMethod = kAvcResizeMethod}),
                   .mpeg4Params = kStandardMpeg4,
                   .avcParams = kStandardAvc}),
    make_template("64F27F32-F6D3-40AF-856B-612315B333BB", "Cinema - AVC",
                  "Cinema AVC profile for sizes up to 1280 x 720",
                  {.type = PROFILE_TYPE_CINEMA_AVC,
                   .constraints = {.audio = eight_tracks(AUDIO_DEFAULT_HE_AAC, kCinemaLc, kCinemaAvcHe),
                                   .video = kCinemaVideo,
                                   .avc = kCinemaAvcLimits,
                                   .subpic = kSubtitleTracks,
                                   .permisions = kAvcPlayerWithSubtitles},
                   .preprocessor = preprocessor({.lWidth = 1280, .lHeight = 720, .ResizeMethod = kAvcResizeMethod}),
                   .mpeg4Params = kCinemaMpeg4,
                   .avcParams = kCinemaAvc}),
    make_template("DC0D6845-BCEE-4D1F-883A-D3A448DE7FEE", "HDTV - AVC",
                  "High Definition AVC profile for sizes up to 1920 x 1080",
                  {.type = PROFILE_TYPE_HDTV_AVC,
                   .constraints = {.audio = eight_tracks(AUDIO_DEFAULT_HE_AAC, kHighDefinitionLc, kHdtvAvcHe),
                                   .video = kHighDefinitionVideo,
                                   .avc = kHighDefinitionAvcLimits,
                                   .subpic = kSubtitleTracks,
                                   .permisions = kAvcPlayerWithSubtitles},
                   .preprocessor = preprocessor({.lWidth = 1920, .lHeight = 1080, .ResizeMethod = kAvcResizeMethod}),
                   .mpeg4Params = kHighDefinitionMpeg4,
                   .avcParams = kHighDefinitionAvc}),
    make_template("DE304C96-8BEC-41F8-9FFE-247FD6A34A55", "Sony HMP series", "Sizes at 320 x 240 at 1Mbps",
                  {.type = PROFILE_TYPE_SONY_HMP,
                   .constraints = {.audio = one_track(kSonyLc),
                                   .video = sony_video(),
                                   .avc = kPortableAvcLimits,
                                   .permisions = {.bMPEG4_SP = TRUE, .bMPEG4_ASP = TRUE, .bLC_AAC = TRUE}},
                   .preprocessor = preprocessor({.vbResize = VARIANT_TRUE, .lWidth = 320, .lHeight = 240}),
                   .mpeg4Params = kSonyMpeg4,
                   .avcParams = kMaximumAvc}),
    make_template("F495B221-F2D8-4147-9894-DD6E67830700", "Memory Stick Video (PSP)",
                  "Sizes at 320 x 240 up to 768 Kbps",
                  {.type = PROFILE_TYPE_MEMORY_STICK_PSP,
                   .constraints = {.audio = one_track(kPspLc),
                                   .video = kPspVideo,
                                   .avc = kPortableAvcLimits,
                                   .permisions = {.bMPEG4_SP = TRUE, .bLC_AAC = TRUE}},
                   .preprocessor = preprocessor({.vbAutomatic = VARIANT_FALSE,
                                                 .vbResize = VARIANT_TRUE,
                                                 .lWidth = 320,
                                                 .lHeight = 240,
                                                 .vbFrameRate = VARIANT_TRUE,
                                                 .dFrameRate = 30,
                                                 .vbPixelAspectRatio = VARIANT_TRUE}),
                   .mpeg4Params = kPspMpeg4,
                   .avcParams = kMaximumAvc}),
    make_template("51B90543-5268-466F-A7D3-7ADC18E29311", "Memory Stick Video", "",
                  {.type = PROFILE_TYPE_MEMORY_STICK,
                   .constraints = {.audio = one_track(kPspLc),
                                   .video = kMemoryStickVideo,
                                   .avc = kPortableAvcLimits,
                                   .permisions = {.bMPEG4_SP = TRUE, .bLC_AAC = TRUE}},
                   .preprocessor = preprocessor({.vbAutomatic = VARIANT_FALSE,
                                                 .vbResize = VARIANT_TRUE,
                                                 .lWidth = 640,
                                                 .lHeight = 480,
                                                 .vbFrameRate = VARIANT_TRUE,
                                                 .dFrameRate = 30,
                                                 .vbPixelAspectRatio = VARIANT_TRUE}),
                   .mpeg4Params = kMemoryStickMpeg4,
                   .avcParams = kMaximumAvc}),
    make_template("C357C8D5-2904-40C5-97FA-077378CF9F66", "iPod Video",
                  "iPod Video profile for sizes up to 480x480 and bitrate up to 2.5 Mbps",
                  {.type = PROFILE_TYPE_IPOD,
                   .constraints = {.audio = one_track(kIpodLc),
                                   .video = kIpodVideo,
                                   .avc = kIpodAvcLimits,
                                   .permisions = kSimplePlayer},
                   .preprocessor = preprocessor(
                       {.lWidth = 480, .lHeight = 480, .vbPixelAspectRatio = VARIANT_TRUE, .vbOption1 = VARIANT_TRUE}),
                   .mpeg4Params = kIpodMpeg4,
                   .avcParams = kIpodAvc}),
    make_template(
        "58C7A0DF-557C-4AFC-B1A4-4BA8CBDA3177", "iPod Video - AVC",
        "iPod Video - AVC profile for sizes up to 320 x 240 and bitrate up to 768 kbps",
        {.type = PROFILE_TYPE_IPOD_AVC,
         .constraints =
             {.audio = one_track(kIpodLc), .video = kIpodVideo, .avc = kIpodAvcLimits, .permisions = kAvcPlayer},
         .preprocessor = preprocessor(
             {.lWidth = 320, .lHeight = 240, .ResizeMethod = kAvcResizeMethod, .vbPixelAspectRatio = VARIANT_TRUE}),
         .mpeg4Params = kPortableMpeg4,
         .avcParams = kIpodAvc}),
};

// Refers to the first entry instead of copying it, so the default limits and those of the maximum
// template are one object and cannot drift apart. Putting another template first would change the
// defaults.
const ConstraintsBlock& DefaultConstraints = DefaultTemplates[0].constraints;
