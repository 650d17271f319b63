// The public face of the MPEG-4 part 2 (Advanced Simple Profile) library: its parameter block, and the check that
// brings a block into range.
#pragma once

#include <cstddef>
#include <cstdint>

// Values of rcMode.
enum asp_rc_mode : uint32_t {
    ASP_RC_VBR = 1,          // one fixed quantiser
    ASP_RC_CBR = 2,          // constant bit rate with a VBV buffer
    ASP_RC_ABR = 3,          // average bit rate in one pass
    ASP_RC_FIRST_PASS = 4,   // needs statsWriteCallback
    ASP_RC_ANALYSIS = 5,     // a first pass over samples of the sequence; also needs dwTotalFrameNb
    ASP_RC_SECOND_PASS = 6,  // needs statsReadCallback
};

// Bits of dwEncFlag: the coding tools.
inline constexpr uint32_t ASP_ENC_HALF_PIXEL = 0x1;
inline constexpr uint32_t ASP_ENC_MPEG_QUANT = 0x2;
inline constexpr uint32_t ASP_ENC_H263_QUANT = 0x4;
inline constexpr uint32_t ASP_ENC_B_VOP = 0x8;
inline constexpr uint32_t ASP_ENC_4MV = 0x10;
inline constexpr uint32_t ASP_ENC_QUARTER_PIXEL = 0x20;
inline constexpr uint32_t ASP_ENC_REDUCED_TOOLS = 0x40;
inline constexpr uint32_t ASP_ENC_RESYNC = 0x80;
inline constexpr uint32_t ASP_ENC_DATA_PARTITIONING = 0x100;
inline constexpr uint32_t ASP_ENC_RVLC = 0x200;
inline constexpr uint32_t ASP_ENC_RESERVED = 0x400;  // carried, even in the reduced tool set; selects nothing
inline constexpr uint32_t ASP_ENC_P_VOP = 0x800;
inline constexpr uint32_t ASP_ENC_SPATIAL_PREDICTION = 0x1000;  // AC/DC prediction
inline constexpr uint32_t ASP_ENC_UNRESTRICTED_MV = 0x2000;
inline constexpr uint32_t ASP_ENC_GMC = 0x4000;
inline constexpr uint32_t ASP_ENC_INTERLACED = 0x8000;
inline constexpr uint32_t ASP_ENC_RECONSTRUCT_ALL = 0x40000;  // also pictures that nothing is predicted from
inline constexpr uint32_t ASP_ENC_GMC_INSIDE_ONLY = 0x80000;  // only where the warp stays in the padded reference
inline constexpr uint32_t ASP_ENC_FORCE_REDUCED_TOOLS = 0x100000;

// Any of these makes the stream one of predicted pictures.
inline constexpr uint32_t ASP_ENC_INTER_TOOLS = ASP_ENC_B_VOP | ASP_ENC_P_VOP | ASP_ENC_GMC;
// Any of these rules out the Simple Profile.
inline constexpr uint32_t ASP_ENC_ADVANCED_SIMPLE_TOOLS =
    ASP_ENC_MPEG_QUANT | ASP_ENC_B_VOP | ASP_ENC_QUARTER_PIXEL | ASP_ENC_GMC | ASP_ENC_INTERLACED;
inline constexpr uint32_t ASP_ENC_ERROR_RESILIENCE_TOOLS = ASP_ENC_RESYNC | ASP_ENC_DATA_PARTITIONING | ASP_ENC_RVLC;
inline constexpr uint32_t ASP_ENC_DEFAULT =
    ASP_ENC_HALF_PIXEL | ASP_ENC_H263_QUANT | ASP_ENC_P_VOP | ASP_ENC_SPATIAL_PREDICTION | ASP_ENC_UNRESTRICTED_MV;

// Bits of dwQFlag: speed against quality.
inline constexpr uint32_t ASP_Q_AUTO_ACDC = 0x1000;
inline constexpr uint32_t ASP_Q_SEARCH_NONE = 0x100000;  // exactly one of the three searches
inline constexpr uint32_t ASP_Q_SEARCH_EPZS = 0x200000;
inline constexpr uint32_t ASP_Q_SEARCH_EPZS2 = 0x400000;
inline constexpr uint32_t ASP_Q_NC_NORMAL = 0x800000;  // at most one of the two NC predictions
inline constexpr uint32_t ASP_Q_NC_FAST = 0x1000000;
inline constexpr uint32_t ASP_Q_FAST_ME = 0x2000000;
inline constexpr uint32_t ASP_Q_SCENE_CUT = 0x4000000;
inline constexpr uint32_t ASP_Q_LOW_NOISE = 0x8000000;  // at most one of the two noise levels
inline constexpr uint32_t ASP_Q_HIGH_NOISE = 0x10000000;
inline constexpr uint32_t ASP_Q_HIGH_B_QUANT = 0x40000000;
inline constexpr uint32_t ASP_Q_RATE_DISTORTION = 0x80000000;

inline constexpr uint32_t ASP_Q_SEARCH_MASK = ASP_Q_SEARCH_NONE | ASP_Q_SEARCH_EPZS | ASP_Q_SEARCH_EPZS2;
inline constexpr uint32_t ASP_Q_NC_MASK = ASP_Q_NC_NORMAL | ASP_Q_NC_FAST;
inline constexpr uint32_t ASP_Q_NOISE_MASK = ASP_Q_LOW_NOISE | ASP_Q_HIGH_NOISE;

// The presets of dwQFlag.
inline constexpr uint32_t ASP_PRESET_FASTEST = ASP_Q_SEARCH_NONE | ASP_Q_NC_FAST | ASP_Q_HIGH_B_QUANT;
inline constexpr uint32_t ASP_PRESET_NORMAL = ASP_Q_SEARCH_EPZS | ASP_Q_NC_FAST | ASP_Q_FAST_ME | ASP_Q_HIGH_B_QUANT;
inline constexpr uint32_t ASP_PRESET_FAST = ASP_PRESET_NORMAL | ASP_Q_HIGH_NOISE;
inline constexpr uint32_t ASP_PRESET_GOOD = ASP_Q_SEARCH_EPZS | ASP_Q_NC_NORMAL | ASP_Q_FAST_ME | ASP_Q_SCENE_CUT;
inline constexpr uint32_t ASP_PRESET_BEST = ASP_Q_SEARCH_EPZS2 | ASP_Q_SCENE_CUT;
inline constexpr uint32_t ASP_PRESET_EXTRA = ASP_PRESET_BEST | ASP_Q_RATE_DISTORTION;

// Values of dwPsyLevel.
enum asp_psy_level : int32_t { ASP_PSY_DISABLED = 0, ASP_PSY_LOW = 1, ASP_PSY_HIGH = 2 };

// Values of profileLevel: profile_and_level_indication (ISO/IEC 14496-2, Table G-1).
enum asp_profile_level : uint32_t {
    ASP_SIMPLE_L0 = 0x08,
    ASP_SIMPLE_L1 = 0x01,
    ASP_SIMPLE_L2 = 0x02,
    ASP_SIMPLE_L3 = 0x03,
    ASP_ADVANCED_SIMPLE_L0 = 0xF0,
    ASP_ADVANCED_SIMPLE_L1 = 0xF1,
    ASP_ADVANCED_SIMPLE_L2 = 0xF2,
    ASP_ADVANCED_SIMPLE_L3 = 0xF3,
    ASP_ADVANCED_SIMPLE_L3B = 0xF7,
    ASP_ADVANCED_SIMPLE_L4 = 0xF4,
    ASP_ADVANCED_SIMPLE_L5 = 0xF5,
};

// Values of objType: video_object_type_indication.
enum asp_object_type : uint32_t { ASP_OBJECT_SIMPLE = 1, ASP_OBJECT_ADVANCED_SIMPLE = 17 };

inline constexpr int32_t ASP_QUANT_MIN = 1, ASP_QUANT_MAX = 31;
inline constexpr int32_t ASP_BIT_RATE_MIN = 10000, ASP_BIT_RATE_MAX = 15000000;
inline constexpr int32_t ASP_NO_PEAK = -1;
inline constexpr int32_t ASP_GOP_MIN = 5, ASP_GOP_MAX = 10000;
inline constexpr int32_t ASP_SCENE_CUT_MIN = 10, ASP_SCENE_CUT_MAX = 90;
inline constexpr int32_t ASP_B_VOPS_MAX = 31;
inline constexpr int32_t ASP_VP_LEN_MIN = 64, ASP_VP_LEN_MAX = 2048;
inline constexpr uint32_t ASP_MV_RANGE_MIN = 16, ASP_MV_RANGE_MAX = 1024;

// Writes or reads `length` bytes of the two-pass statistics, `offset` bytes from their start.
using asp_stats_callback = int32_t (*)(void* buffer, uint32_t length, uint32_t offset, void* context);

// The ranges are those that hold after asp_validate_params.
struct OLE_IVRA_PARAMS {
    uint32_t dwSize;  // sizeof(OLE_IVRA_PARAMS)

    int32_t dwWidth;          // pixels, 16..8176
    int32_t dwHeight;         // pixels, 16..8176
    uint32_t dwSourcePitch;   // pixels; 0 asks for the width
    uint32_t dwTimeIncRes;    // ticks per second, 1..65535
    uint32_t dwTimeInc;       // ticks per frame, at least 1
    uint32_t dwAspectWidth;   // pixel aspect ratio, 1..255
    uint32_t dwAspectHeight;  // 1..255
    int32_t videoFmt;         // 1..6
    int32_t videoRange;       // 1..2
    int32_t colour;           // colour_primaries: 1, 2, 4..8
    int32_t xfer;             // transfer_characteristics: 1, 2, 4..10
    int32_t matCoefs;         // matrix_coefficients: 1, 2, 4..7

    uint32_t dwEncFlag;  // ASP_ENC_*
    uint8_t reserved1[64];
    uint8_t interQuantMat[64];
    int32_t dwMaxBVop;  // consecutive B-VOPs, 1..31
    int32_t dwMinBVop;  // 0..dwMaxBVop
    int32_t dwVpLen;    // longest video packet, 64..2048
    uint32_t dwCompatibility;
    uint32_t dwMaxMvRange;  // pixels: a power of two in 16..1024, or 0 without inter coding
    int32_t dwPsyLevel;     // asp_psy_level
    uint32_t dwQFlag;       // ASP_Q_*

    uint32_t rcMode;          // asp_rc_mode
    int32_t dwQuant;          // the fixed or the first quantiser, 1..31
    int32_t dwBitRate;        // bits per second, 10000..15000000
    int32_t dwMinGop;         // key-frame interval in frames, 5..dwMaxGop
    int32_t dwMaxGop;         // 5..10000
    int32_t dwMinQuant;       // 1..dwMaxQuant
    int32_t dwMaxQuant;       // 1..31
    int32_t sdwVbvBufSize;    // bytes, a positive multiple of 2048
    int32_t sdwVbvOccupancy;  // bytes at the start, a multiple of 8 in 8..sdwVbvBufSize
    asp_stats_callback statsWriteCallback;
    void* statsWriteContext;
    asp_stats_callback statsReadCallback;
    void* statsReadContext;
    int32_t dwSceneCutThrd;   // percent, 10..90
    int32_t dwPeakBitRate;    // bits per second, 10000..20000000; negative for none
    uint32_t dwTotalFrameNb;  // 0..2000000; 0 when not known

    uint32_t profileLevel;     // asp_profile_level
    uint32_t dwVisObjVerId;    // visual_object_verid: 1, 2, 4, 5, or 0 for none
    int32_t dwVisObjPriority;  // 0..7
    uint32_t dwVoId;           // 0..31
    uint32_t objType;          // asp_object_type
    uint32_t dwVolId;          // 0..15
    uint32_t dwVolVerId;       // video_object_layer_verid: 1, 2, 4, 5
    int32_t dwVolPriority;     // 0..7

    uint8_t reserved2[24];
    uint32_t dwMbWidth;  // macroblocks; 0 asks for the width's
    uint8_t reserved3[12];
};

// The block's size where pointers have 32 bits, and in files everywhere.
inline constexpr uint32_t ASP_PARAMS_IMAGE_SIZE = 348;

static_assert(offsetof(OLE_IVRA_PARAMS, dwEncFlag) == 52 && offsetof(OLE_IVRA_PARAMS, interQuantMat) == 120);
static_assert(offsetof(OLE_IVRA_PARAMS, rcMode) == 212 && offsetof(OLE_IVRA_PARAMS, statsWriteCallback) == 248);
static_assert(sizeof(void*) != 4 ||
              (offsetof(OLE_IVRA_PARAMS, dwSceneCutThrd) == 264 && offsetof(OLE_IVRA_PARAMS, reserved2) == 308 &&
               offsetof(OLE_IVRA_PARAMS, dwMbWidth) == 332 && sizeof(OLE_IVRA_PARAMS) == ASP_PARAMS_IMAGE_SIZE));

// CIF at 25 frames a second with a fixed quantiser. The check derives the VBV buffer and dwMbWidth.
inline constexpr OLE_IVRA_PARAMS ASP_DEFAULT_PARAMS = {
    .dwSize = sizeof(OLE_IVRA_PARAMS),
    .dwWidth = 352,
    .dwHeight = 288,
    .dwSourcePitch = 352,
    .dwTimeIncRes = 25,
    .dwTimeInc = 1,
    .dwAspectWidth = 1,
    .dwAspectHeight = 1,
    .videoFmt = 6,
    .videoRange = 1,
    .colour = 1,
    .xfer = 1,
    .matCoefs = 1,
    .dwEncFlag = ASP_ENC_DEFAULT,
    .dwMaxBVop = 1,
    .dwVpLen = ASP_VP_LEN_MAX,
    .dwMaxMvRange = ASP_MV_RANGE_MIN,
    .dwQFlag = ASP_PRESET_NORMAL,
    .rcMode = ASP_RC_VBR,
    .dwQuant = 5,
    .dwBitRate = 800000,
    .dwMinGop = ASP_GOP_MIN,
    .dwMaxGop = 300,
    .dwMinQuant = ASP_QUANT_MIN,
    .dwMaxQuant = ASP_QUANT_MAX,
    .dwSceneCutThrd = 50,
    .dwPeakBitRate = ASP_NO_PEAK,
    .profileLevel = ASP_ADVANCED_SIMPLE_L5,
    .objType = ASP_OBJECT_SIMPLE,
    .dwVolVerId = 1,
    .dwVolPriority = 1,
};

// Results of asp_validate_params: the refusal, or one bit for each group of fields that it corrected.
inline constexpr int32_t ASP_PARAMS_REFUSED = -1;
inline constexpr int32_t ASP_FIXED_FRAME_SIZE = 0x1;
inline constexpr int32_t ASP_FIXED_TIME_BASE = 0x2;
inline constexpr int32_t ASP_FIXED_MV_RANGE = 0x4;
inline constexpr int32_t ASP_FIXED_RC_MODE = 0x8;
inline constexpr int32_t ASP_FIXED_QUANTIZERS = 0x10;
inline constexpr int32_t ASP_FIXED_GOP = 0x20;
inline constexpr int32_t ASP_FIXED_BIT_RATES = 0x40;  // and the frame count
inline constexpr int32_t ASP_FIXED_SCENE_CUT = 0x80;
inline constexpr int32_t ASP_FIXED_VBV = 0x100;
inline constexpr int32_t ASP_FIXED_VP_LEN = 0x200;
inline constexpr int32_t ASP_FIXED_ENC_FLAGS = 0x400;
inline constexpr int32_t ASP_FIXED_QFLAG = 0x800;
inline constexpr int32_t ASP_FIXED_B_VOPS = 0x1000;
inline constexpr int32_t ASP_FIXED_VIDEO_SIGNAL = 0x10000;  // and the aspect ratio
inline constexpr int32_t ASP_FIXED_PSY_LEVEL = 0x20000;
inline constexpr int32_t ASP_FIXED_STREAM_INFOS = 0x40000;  // also whenever dwVisObjVerId, dwVoId or dwVolId is 0

// Checks the caller's block and corrects it in place; it keeps no state and calls neither callback.
//
// Returns ASP_PARAMS_REFUSED, with the block untouched, when dwSize is wrong or a two-pass mode lacks its callback or
// frame count. Otherwise every field is in range afterwards and the result is the OR of the ASP_FIXED_* bits. Fields
// that are derived, or that the chosen tools and mode do not use, are reset without a bit.
int32_t asp_validate_params(OLE_IVRA_PARAMS* params);
