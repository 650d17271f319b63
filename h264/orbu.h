// orbu: an ITU-T H.264 Baseline and Main profile encoder for 8-bit 4:2:0 pictures. This is its one public header.
//
// Coding is driven by output. Open an encoder, then alternate: give it one picture, and pull NAL units until none is
// pending. A picture's slices are coded while they are pulled.
//
// An encoder is used by one thread at a time. Entries and callbacks use the C calling convention. Every record starts
// with its own size: set it to sizeof the record, or to 0. Unless an entry says otherwise it returns ORBU_OK or a
// negative orbu_error, a refused call changes nothing, and every entry that takes a handle can return
// ORBU_ERR_BAD_HANDLE.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct orbu_encoder* orbu_handle;

enum orbu_error {
    ORBU_OK = 0,
    ORBU_ERR_BAD_HANDLE = -1,          // null, or not an open encoder
    ORBU_ERR_BAD_POINTER = -2,         // memory that cannot be read or written for the record's size
    ORBU_ERR_BAD_ARGUMENT = -3,        // an argument out of range
    ORBU_ERR_BAD_PARAMETER = -4,       // a field of orbu_params out of range or inconsistent; damaged statistics
    ORBU_ERR_BAD_SIZE = -5,            // a record's size field
    ORBU_ERR_NOT_AT_ACCESS_UNIT = -6,  // part of the access unit has already been pulled
    ORBU_ERR_OUT_OF_MEMORY = -8,
    ORBU_ERR_BUFFER_TOO_SMALL = -10,
    ORBU_ERR_NO_OUTPUT = -11,
    ORBU_ERR_OUTPUT_PENDING = -12,  // pull every NAL unit first
    ORBU_ERR_STREAM_ENDED = -13,    // after the last picture, or after the last pass
    ORBU_ERR_NOT_SUPPORTED = -15,
};

// ---- Parameters ----

// Coding tools: the bits of orbu_params.Feature.
enum orbu_feature {
    FEATURE_PCM = 0x1,               // I_PCM macroblocks; implied without FEATURE_INTRA_PREDICTION
    FEATURE_INTRA_PREDICTION = 0x2,  // Intra 16x16 and Intra 4x4
    FEATURE_P_PICTURES = 0x4,
    FEATURE_B_PICTURES = 0x8,
    FEATURE_CABAC = 0x10,
    FEATURE_DEBLOCKING = 0x20,
    FEATURE_HALF_SAMPLE = 0x100,
    FEATURE_QUARTER_SAMPLE = 0x200,  // needs FEATURE_HALF_SAMPLE
    FEATURE_MULTIPLE_REFERENCES = 0x1000,
    FEATURE_PARTITIONS = 0x2000,      // 16x8, 8x16 and 8x8
    FEATURE_SUB_PARTITIONS = 0x4000,  // below 8x8; needs FEATURE_PARTITIONS
    FEATURE_FIELD_CODING = 0x10000,
    FEATURE_PICTURE_ADAPTIVE = 0x20000,     // frame or fields, chosen for each picture
    FEATURE_MACROBLOCK_ADAPTIVE = 0x40000,  // frame or fields, chosen for each macroblock pair
    FEATURE_WEIGHTED_PREDICTION = 0x100000,

    FEATURE_DEFAULT = 0x7633F,     // what 0 stands for
    FEATURE_SUPPORTED = 0x10733F,  // the capability mask: all but the three interlaced tools
};

// The values of orbu_params.RateMode.
enum orbu_rate_mode {
    ORBU_RATE_DEFAULT = 0,  // constant QP 26
    ORBU_RATE_CONSTANT_QP = 1,
    ORBU_RATE_CONSTANT_BIT_RATE = 2,
    ORBU_RATE_AVERAGE_BIT_RATE = 3,
    ORBU_RATE_FIRST_PASS = 4,          // writes statistics; the next pass runs as ORBU_RATE_SECOND_PASS
    ORBU_RATE_SAMPLED_FIRST_PASS = 5,  // the same for a known nTotalFrames; codes only samples of a long sequence
    ORBU_RATE_SECOND_PASS = 6,         // reads statistics
    ORBU_RATE_TWO_PASS = 7,            // both passes, with the statistics kept in memory
};

// The ends of orbu_params.Quality.
enum orbu_quality {
    ORBU_QUALITY_RANDOM = -1,  // a test mode: every macroblock decision is drawn from rand()
    ORBU_QUALITY_FASTEST = 1,
    ORBU_QUALITY_BEST = 7,
};

// The bits of orbu_params.nVuiFlags: which parts of the VUI the stream carries.
enum orbu_vui_flag {
    ORBU_VUI_ASPECT_RATIO = 0x1,
    ORBU_VUI_OVERSCAN = 0x2,
    ORBU_VUI_VIDEO_SIGNAL_TYPE = 0x4,
    ORBU_VUI_COLOUR_DESCRIPTION = 0x8,
    ORBU_VUI_CHROMA_LOCATION = 0x10,
    ORBU_VUI_TIMING = 0x20,
};

enum {
    ORBU_PRESET_DEFAULT = 0,
    ORBU_UNKNOWN_LENGTH = 0x7FFFFFFE,  // what an nTotalFrames of 0 becomes
    ORBU_MAX_MACROBLOCKS = 36864,      // in one picture: the frame size of level 5.1
};

// Moves two-pass statistics: `length` bytes between `data` and position `offset` of the caller's store. Returns the
// number of bytes moved, which the encoder does not check: a block that comes back cut or damaged is refused by its own
// check word. `data` belongs to the encoder and is valid only during the call. A first pass writes its whole block
// once, when it ends (orbu_next_pass, orbu_reset or orbu_close); a second pass reads it once, when it starts.
typedef int32_t (*twopass_callback)(void* data, int32_t length, int32_t offset, void* context);

// Shows each frame as a decoder will reconstruct it, in coding order. `planes` is {Y, Cb, Cr}; `source_and_planes` is
// the three source planes followed by the same three. Chroma strides are half the luma ones. The planes are valid only
// during the call.
typedef void (*orbu_recon_callback)(const uint8_t* const planes[3], int32_t width, int32_t height, int32_t stride,
                                    int32_t picture_number, int64_t timestamp,
                                    const uint8_t* const source_and_planes[6], int32_t source_stride, void* context);

// Everything that configures an encoder. Profiles store this block whole, so its layout is a file format.
typedef struct orbu_params {
    int32_t nSize;

    // The source.
    int32_t nWidth;        // even and positive; at most ORBU_MAX_MACROBLOCKS macroblocks in all
    int32_t nHeight;       // even and positive
    int32_t nStride;       // of the luma plane: even and at least nWidth; 0 = nWidth
    int32_t nAspectWidth;  // sample aspect ratio; 0 = unknown
    int32_t nAspectHeight;
    uint8_t isProgressive;
    uint8_t isInterlaced;  // not together with isProgressive
    uint8_t isBottomFieldFirst;
    uint8_t reserved0;
    int32_t nTotalFrames;     // the stream ends by itself after this many pictures; 0 = unknown
    int32_t nFrameRateNum;    // timestamp ticks per second; 0 = no frame rate
    int32_t nFrameRateDen;    // ticks per picture; 0 = take the caller's timestamps
    uint8_t isBlackAndWhite;  // chroma is replaced by 128 and never read
    uint8_t isCartoon;        // weigh chroma in inter decisions
    uint8_t reserved1[2];

    // Video usability information (Annex E).
    int32_t nVideoFormat;  // video_format + 1: 1..6; 0 = unspecified
    uint8_t isFullRange;
    uint8_t reserved2[3];
    int32_t nColourPrimaries;          // 0..8; 0 = unspecified
    int32_t nTransferCharacteristics;  // 0..9; 0 = unspecified
    int32_t nMatrixCoefficients;       // 0..6; 0 = unspecified
    uint32_t nVuiFlags;                // orbu_vui_flag; derived, the caller's value is ignored

    uint32_t Feature;  // orbu_feature
    int32_t Quality;   // 1 (fastest) to 7 (best); 0 = 5

    // Rate control.
    int32_t RateMode;                      // orbu_rate_mode
    int32_t nQuantizer;                    // the constant QP, or the first one: 0..51
    int32_t nMinQuantizer;                 // 0 = 6
    int32_t nMaxQuantizer;                 // 0 = 51
    int32_t nBitRate;                      // bits per second
    int32_t nMinBitRate;                   // kept, but not used
    int32_t nMaxBitRate;                   // peak, in bits per second; below 1 = none
    int32_t nMaxBitRatePictures;           // over how many pictures the peak is measured
    int32_t nVbvBufferSize;                // bytes
    int32_t nVbvBufferOccupancy;           // bytes at the start; orbu_get_params reports the target fullness in percent
    twopass_callback pStatsWriteCallback;  // required by the first-pass modes
    void* pStatsWriteContext;
    twopass_callback pStatsReadCallback;  // required by ORBU_RATE_SECOND_PASS
    void* pStatsReadContext;

    // Distance between intra pictures.
    int32_t nMinGopSize;  // 0 = 1
    int32_t nMaxGopSize;  // 0 = 1000; 1 = every picture intra
    uint8_t isOpenGop;    // always cleared
    uint8_t reserved3[3];

    int32_t nDeblockingStrength;   // -5..6
    uint8_t isAdaptiveDeblocking;  // the strength follows the picture's QP
    uint8_t reserved4[3];
    int32_t psychovisualLevel;  // 1 adapts each picture's QP to its content, 2 each macroblock's too

    int32_t nMaxReferenceFrames;     // of P pictures: 1..15; 0 = 4; more than one needs FEATURE_MULTIPLE_REFERENCES
    int32_t nMaxBReferenceFrames;    // past references of B pictures; 0 = 1
    int32_t nMaxConsecutiveBFrames;  // 0 = 1
    int32_t nMinConsecutiveBFrames;

    int32_t nMaxNumMacroblocksPerSlice;  // at least 2; 0 = a whole picture
    int32_t nMaxNumBytesPerSlice;        // at least 1024; 0 = 14 MB
    int32_t nMaxMotionRange;             // luma samples; 0 = unlimited
    uint8_t isConstrainedIntraPrediction;
    uint8_t isSpatialPredictionMode;  // direct prediction of B macroblocks: spatial (1) or temporal (0)
    uint8_t reserved5[2];
    int32_t nChromaQuantizationDelta;  // -12..11

    orbu_recon_callback pReconCallback;  // may be null
    void* pReconContext;
} orbu_params;

// Fills `params` with a preset. The caller must still set nWidth and nHeight.
//   ORBU_ERR_BAD_POINTER    `params` is not writable
//   ORBU_ERR_BAD_PARAMETER  `preset` is not ORBU_PRESET_DEFAULT; the block is then all zero
int orbu_get_default_params(int preset, orbu_params* params);

// ---- The library ----

typedef struct orbu_version_info {
    uint32_t version;        // four numbers of one byte each, the first on top
    const char* banner;      // owned by the library
    const char* build_date;  // "Mmm dd yyyy"; owned by the library
    uint32_t capabilities;   // the orbu_feature bits that this build supports
} orbu_version_info;

//   ORBU_ERR_BAD_POINTER  `info` is not writable
int orbu_get_version(orbu_version_info* info);

// Selects the pixel kernels for this processor, for the whole process. orbu_open does the same. Returns true.
int orbu_init_cpu(void);

// ---- An encoder's life ----

// Creates an encoder from a checked and completed copy of `params`, which the caller keeps. The callbacks in it and
// their contexts are used until orbu_close, which the caller must call on the handle. On failure `*handle_out` is
// null (unless `handle_out` itself cannot be written).
//   ORBU_ERR_BAD_POINTER, ORBU_ERR_BAD_SIZE, ORBU_ERR_BAD_PARAMETER, ORBU_ERR_OUT_OF_MEMORY
int orbu_open(const orbu_params* params, orbu_handle* handle_out);

// Frees an encoder in any state and sets `*handle` to null; a null `*handle` is accepted. Pending slices are coded and
// discarded, so their planes must still be valid. A first pass writes its statistics here.
//   ORBU_ERR_BAD_POINTER  `handle` is not writable
int orbu_close(orbu_handle* handle);

// Copies out the parameters as the encoder has completed and corrected them.
//   ORBU_ERR_BAD_POINTER
int orbu_get_params(orbu_handle handle, orbu_params* params);

// An open encoder cannot be reconfigured.
//   ORBU_ERR_BAD_POINTER, or else ORBU_ERR_NOT_SUPPORTED
int orbu_set_params(orbu_handle handle, const orbu_params* params);

// Starts the next pass of a two-pass mode: give the same pictures again. Pictures still held back are discarded. The
// pass that ends hands its statistics to the writer.
//   ORBU_ERR_OUTPUT_PENDING
//   ORBU_ERR_STREAM_ENDED    the mode has no further pass
//   ORBU_ERR_BAD_PARAMETER, ORBU_ERR_OUT_OF_MEMORY  the pass could not start (damaged statistics, no memory); the
//                            encoder then refuses pictures until an orbu_next_pass or orbu_reset succeeds
int orbu_next_pass(orbu_handle handle);

// Discards all that is pending or held back and starts a new stream, in the first pass. Pending slices are coded on the
// way, so their planes must still be valid. A first pass that is cut short still hands its statistics to the writer.
//   ORBU_ERR_BAD_PARAMETER, ORBU_ERR_OUT_OF_MEMORY  as for orbu_next_pass
int orbu_reset(orbu_handle handle);

// ---- Input ----

enum orbu_picture_flag {
    ORBU_PICTURE_INTRA = 0x1,          // code this picture as an IDR picture
    ORBU_PICTURE_END_OF_STREAM = 0x10  // this is the last picture
};

enum { ORBU_MAX_USER_DATA = 1024, ORBU_UUID_SIZE = 16 };

typedef struct orbu_picture_in {
    int32_t size;
    // The planes must stay valid until no output is pending. Chroma has half of nStride as its stride.
    const uint8_t* y;
    const uint8_t* u;
    const uint8_t* v;
    int64_t timestamp;       // used only when nFrameRateDen is 0
    int32_t picture_number;  // display number, never below the last one; 0 = the last one + 1
    uint32_t flags;          // orbu_picture_flag
    int32_t carried_count;   // bytes that the caller's container adds, for rate control to count
    // A user-data SEI message to send with the picture. Both are copied.
    const void* user_data;     // null = none
    int32_t user_data_length;  // limited to 0..ORBU_MAX_USER_DATA
    const uint8_t* uuid;       // ORBU_UUID_SIZE bytes; null = the library's
    uint32_t tag;              // comes back in the descriptors of the picture's NAL units
    uint32_t reserved;
} orbu_picture_in;

// Takes one picture. It is queued for output, held back as a B picture until its next reference arrives, or dropped by
// rate control.
//   ORBU_ERR_BAD_POINTER     `picture` is not readable, or a plane is null (chroma may be, with isBlackAndWhite)
//   ORBU_ERR_BAD_ARGUMENT    the picture number is negative or below the last one
//   ORBU_ERR_STREAM_ENDED, ORBU_ERR_BAD_SIZE, ORBU_ERR_OUTPUT_PENDING
int orbu_encode_picture(orbu_handle handle, const orbu_picture_in* picture);

// Queues the B pictures that are held back, whose NAL units are then pending. Unless their next reference is already
// pending, the last of them becomes a P picture.
int orbu_flush(orbu_handle handle);

// ---- Output ----

// What a NAL unit is. Those of ORBU_NAL_ALL also serve as the output entries' mask: a unit is handed out when it has
// one of the mask's bits, and dropped otherwise. Slices are always handed out, and a mask of 0 means ORBU_NAL_ALL.
enum orbu_nal_category {
    ORBU_NAL_SLICE = 0x1,
    ORBU_NAL_NON_VCL = 0x2,  // every unit but a slice
    ORBU_NAL_PARAMETER_SET = 0x4,
    ORBU_NAL_MARKER = 0x8,  // a delimiter or an end marker
    ORBU_NAL_SEI = 0x10,
    ORBU_NAL_SPS = 0x20,
    ORBU_NAL_PPS = 0x40,
    ORBU_NAL_DELIMITER = 0x80,
    ORBU_NAL_END_OF_SEQUENCE = 0x100,
    ORBU_NAL_END_OF_STREAM = 0x200,
    ORBU_NAL_FILLER = 0x400,
    ORBU_NAL_ALL = 0x41F,

    // Slices only.
    ORBU_NAL_IDR = 0x1000,
    ORBU_NAL_NON_IDR = 0x2000,
    ORBU_NAL_REFERENCE = 0x4000,
    ORBU_NAL_NON_REFERENCE = 0x8000,
    ORBU_NAL_I_SLICE = 0x10000,
    ORBU_NAL_P_SLICE = 0x20000,
    ORBU_NAL_B_SLICE = 0x40000,
    ORBU_NAL_ALL_SKIPPED = 0x80000,
    ORBU_NAL_FRAME = 0x100000,
    ORBU_NAL_FIELD = 0x200000,
    ORBU_NAL_MACROBLOCK_ADAPTIVE = 0x400000,
    ORBU_NAL_FIRST_SLICE = 0x1000000,
    ORBU_NAL_LAST_SLICE = 0x2000000,
    ORBU_NAL_ONLY_SLICE = 0x4000000,

    ORBU_NAL_STARTS_ACCESS_UNIT = 0x10000000,
    ORBU_NAL_ENDS_ACCESS_UNIT = 0x20000000,
};

// The kinds of NAL unit. Up to ORBU_CODE_FILLER these are nal_unit_type (Table 7-1).
enum orbu_nal_code {
    ORBU_CODE_SLICE = 1,
    ORBU_CODE_IDR_SLICE = 5,
    ORBU_CODE_SPS = 7,
    ORBU_CODE_PPS = 8,
    ORBU_CODE_DELIMITER = 9,
    ORBU_CODE_END_OF_SEQUENCE = 10,
    ORBU_CODE_END_OF_STREAM = 11,
    ORBU_CODE_FILLER = 12,
    ORBU_CODE_SEI_USER_DATA = 13,
    ORBU_CODE_SEI_RECOVERY_POINT = 14,
    ORBU_CODE_SEI_PICTURE_TIMING = 15,
};

// What precedes each NAL unit of an access unit. Lengths are big-endian.
enum orbu_au_mode {
    ORBU_AU_START_CODES = 1,  // 00 00 00 01 (Annex B)
    ORBU_AU_LENGTH_4 = 2,
    ORBU_AU_LENGTH_2 = 3,
    ORBU_AU_LENGTH_3 = 4,
    ORBU_AU_NO_PREFIX = 5,
};

// Buffer sizes in bytes.
enum {
    ORBU_OWN_BUFFER_SIZE = 32768,
    ORBU_MIN_NAL_BUFFER = 1024,
    ORBU_MIN_ACCESS_UNIT_BUFFER = 2048,
    ORBU_MIN_FRAGMENT_BUFFER = 4,
    ORBU_MIN_HEADER_BUFFER = 128,
};

typedef struct orbu_nal_desc {
    int32_t size;
    uint8_t* data;  // the NAL header byte; there is no start code
    int32_t length;
    uint32_t category;  // orbu_nal_category
    int64_t timestamp;
    int32_t picture_number;       // -1 for a unit that belongs to no picture
    int32_t next_picture_number;  // the last picture taken + 1
    uint32_t tag;
    uint32_t reserved;
} orbu_nal_desc;

typedef struct orbu_au_desc {
    int32_t size;
    uint8_t* data;
    int32_t length;  // with the prefixes
    int32_t nal_count;
    int32_t payload_length;  // without them
    uint32_t category;       // of all its NAL units together
    // As for its first NAL unit.
    int64_t timestamp;
    int32_t picture_number;
    int32_t next_picture_number;
    uint32_t tag;
    uint32_t reserved;  // not written
} orbu_au_desc;

// The content of a user-data SEI message.
typedef struct orbu_user_data {
    const void* data;
    int32_t length;
    const uint8_t* uuid;  // ORBU_UUID_SIZE bytes
} orbu_user_data;

// Whether NAL units or fragments are waiting to be pulled. False for a bad handle.
int orbu_output_pending(orbu_handle handle);

// The next three entries write into `buffer`, or when that is null into the encoder's own buffer, which stays valid
// until the next call; a `size` outside 1..ORBU_OWN_BUFFER_SIZE then means all of it. They return
//   ORBU_ERR_BUFFER_TOO_SMALL  `size` is below the entry's minimum, or a user-data message does not fit
//   ORBU_ERR_BAD_POINTER, ORBU_ERR_BAD_SIZE, ORBU_ERR_NO_OUTPUT

// Writes the next NAL unit. A slice ends early where the buffer would not hold another macroblock.
int orbu_get_nal(orbu_handle handle, void* buffer, int32_t size, uint32_t mask, orbu_nal_desc* desc);

// Writes the next access unit whole. When it does not fit, everything pending is discarded: ask for an intra picture
// and send the parameter sets again to go on.
//   ORBU_ERR_NOT_AT_ACCESS_UNIT
//   ORBU_ERR_BAD_ARGUMENT  `mode` is no orbu_au_mode
int orbu_get_access_unit(orbu_handle handle, void* buffer, int32_t size, int mode, uint32_t mask, orbu_au_desc* desc);

// Writes the next RTP payload of at most `size` bytes: a whole NAL unit, or the next FU-A packet (RFC 6184) of one that
// is larger.
int orbu_get_nal_fragments(orbu_handle handle, void* buffer, int32_t size, uint32_t mask, orbu_nal_desc* desc);

// Writes one NAL unit at once, whatever is pending. `payload` is read for ORBU_CODE_SEI_USER_DATA only.
//   ORBU_ERR_BUFFER_TOO_SMALL  `size` is below ORBU_MIN_HEADER_BUFFER, or the user data do not fit
//   ORBU_ERR_BAD_ARGUMENT      `code` is outside ORBU_CODE_SPS..ORBU_CODE_SEI_USER_DATA, the payload is missing, or its
//                              length is negative
//   ORBU_ERR_BAD_POINTER
int orbu_write_header_nal(orbu_handle handle, void* buffer, int32_t size, int code, const orbu_user_data* payload,
                          orbu_nal_desc* desc);

// orbu_write_header_nal for one code each. The filler unit takes the whole buffer. A null `uuid` means the library's.
int orbu_write_sps(orbu_handle handle, void* buffer, int32_t size, orbu_nal_desc* desc);
int orbu_write_pps(orbu_handle handle, void* buffer, int32_t size, orbu_nal_desc* desc);
int orbu_write_end_of_sequence(orbu_handle handle, void* buffer, int32_t size, orbu_nal_desc* desc);
int orbu_write_end_of_stream(orbu_handle handle, void* buffer, int32_t size, orbu_nal_desc* desc);
int orbu_write_filler(orbu_handle handle, void* buffer, int32_t size, orbu_nal_desc* desc);
int orbu_write_user_sei(orbu_handle handle, void* buffer, int32_t size, const uint8_t* uuid, const void* data,
                        int32_t length, orbu_nal_desc* desc);

// ---- Statistics ----

// Indices of orbu_type_statistics.mb_types.
enum orbu_mb_counter {
    ORBU_MB_I16X16,
    ORBU_MB_I4X4,
    ORBU_MB_PCM,
    ORBU_MB_16X16,
    ORBU_MB_16X8,
    ORBU_MB_8X16,
    ORBU_MB_8X8,
    ORBU_MB_8X8_SUB,
    ORBU_MB_SKIP,
    ORBU_MB_DIRECT,
    ORBU_MB_COUNTERS
};

enum { ORBU_TIMERS = 14 };

// One class of macroblocks of the current picture.
typedef struct orbu_mb_statistics {
    int32_t count;
    int32_t header_bits;
    int32_t residual_bits;
    int32_t total_bits;
    int32_t reserved;
    int32_t min_qp;
    int32_t max_qp;
    int32_t qp_sum;
    int32_t average_qp;  // x 100
} orbu_mb_statistics;

// The pictures of one type, or of the whole stream.
typedef struct orbu_type_statistics {
    int32_t pictures;  // a field pair counts once
    int32_t frames;
    int32_t fields;
    int32_t slices;
    int32_t slice_bytes;
    int32_t current_picture_bytes;
    int32_t min_qp;
    int32_t max_qp;
    int32_t qp_sum;
    int32_t average_qp;  // x 100
    uint32_t last_slice_category;
    orbu_mb_statistics all_mbs;
    orbu_mb_statistics intra_mbs;
    orbu_mb_statistics p_mbs;
    orbu_mb_statistics b_mbs;
    int32_t reserved0;
    int64_t first_timestamp;
    int64_t last_timestamp;
    int32_t last_picture_number;
    int32_t mb_types[ORBU_MB_COUNTERS];
    int32_t reserved1;
} orbu_type_statistics;

// Counts since the start of the pass. A count that outgrows its word stays at the largest value.
typedef struct orbu_statistics {
    int32_t size;
    int32_t reserved0;
    orbu_type_statistics stream;
    orbu_type_statistics i_pictures;
    orbu_type_statistics p_pictures;
    orbu_type_statistics b_pictures;
    orbu_type_statistics skipped_pictures;  // coded with every macroblock skipped
    int32_t nal_units;
    int32_t bytes;
    int32_t filler_bytes;
    int32_t reserved1[3];
    int32_t bit_rate;         // bits per second
    int32_t picture_rate;     // pictures per second x 100
    int32_t allocated_bytes;  // what the encoder holds now, its alignment included
    int32_t reserved2;
    int64_t timers[ORBU_TIMERS];  // no timer runs in this build
} orbu_statistics;

//   ORBU_ERR_BAD_POINTER
int orbu_get_statistics(orbu_handle handle, orbu_statistics* statistics);

#ifdef __cplusplus
}
#endif
