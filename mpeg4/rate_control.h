// The rate-control state of the MPEG-4 library: restarts, run-time changes, the GOP state machine that gives each
// picture its coding type, the frame sampling of the analysis pass, and the per-type statistics.
//
// Per picture the caller runs asp_rc_apply_pending, asp_pick_vop_type, asp_rc_sample_skip (in mode 5 a picture that
// it refuses is not analysed), asp_rc_sample_next (in every mode: it counts the pictures), then asp_rc_update
// (rate_model.h); it codes the picture, sets picture_bytes and runs asp_rc_picture_end and asp_rc_account.
#pragma once

#include <cstdint>

struct asp_encoder;
struct asp_rate_model;

// Values of vop_type.
enum asp_vop_type : int32_t {
    ASP_VOP_I = 0,
    ASP_VOP_P = 1,
    ASP_VOP_B = 2,
    ASP_VOP_S = 3,               // a P-VOP with global motion compensation
    ASP_VOP_P_UNREFERENCED = 4,  // coded as a P-VOP; no later picture refers to it
};

// Values of gop_state: the kind of the next picture.
enum asp_gop_state : int32_t { ASP_GOP_NEXT_I = 0, ASP_GOP_NEXT_P = 1, ASP_GOP_NEXT_B = 2, ASP_GOP_NEXT_LAST_P = 3 };

// What the open function takes from the parameter block; a run-time change replaces some of it.
struct asp_rc_settings {
    uint32_t enc_flags;     // dwEncFlag: ASP_ENC_*
    uint32_t q_flags;       // dwQFlag: ASP_Q_*
    int32_t aq_level;       // adaptive quantisation: 0 off
    int32_t gop_end_p;      // bit 0: the picture before each I-VOP is a P-VOP
    uint32_t time_res;      // ticks per second
    uint32_t time_inc;      // ticks per picture
    int32_t rc_mode;        // asp_rc_mode
    int32_t bit_rate;       // bits per second
    uint32_t gop_max;       // largest key-frame interval
    uint32_t gop_min;       // smallest key-frame interval
    int32_t b_run_max;      // the configured number of consecutive B-VOPs
    int32_t b_run_fixed;    // nonzero keeps b_run from adapting
    int32_t q_max;          // largest quantiser
    int32_t q_min;          // smallest quantiser
    int32_t scene_cut_min;  // dwSceneCutThrd: the lowest scene-cut threshold, percent
    int32_t total_frames;   // pictures in the sequence; 0 when not given
    int32_t vbv_size;       // VBV buffer, bytes
    int32_t vbv_initial;    // its fullness at the start, bytes
    int32_t peak_rate;      // bits per second; 0 or below: no peak
};

// The picture being coded, as the rate control sets it up and the frame loop reports it back.
struct asp_picture_state {
    int32_t frame_number;    // pictures started before this one
    int32_t vop_type;        // asp_vop_type
    int32_t is_reference;    // 1 unless the caller marked the picture as not referred to
    int32_t scene_cut;       // nonzero when a scene cut forced this I-VOP
    int32_t rounding_type;   // vop_rounding_type, 0 or 1
    int32_t quant;           // 1..31
    int32_t fcode_forward;   // vop_fcode_forward
    int32_t fcode_backward;  // vop_fcode_backward
    uint32_t mv_range;       // the vector range, a power of two from 16 to mv_range_max; adapted per picture
    int32_t picture_bytes;   // bytes of the picture just coded; 0: it was not coded
    int32_t extra_bytes;     // bytes that the picture cost beyond picture_bytes
};

// Where the GOP stands: what the next picture will be, and what decides it.
struct asp_gop {
    int32_t gop_state;      // asp_gop_state
    int32_t b_run;          // consecutive B-VOPs now; 0 switches them off
    int32_t b_count;        // B-VOPs since the last reference picture
    uint32_t since_i;       // pictures since the last I-VOP
    uint32_t p_q1_count;    // P-VOPs coded with quantiser 1 since the last I-VOP
    int32_t last_i_frame;   // frame_number of the last I-VOP
    int32_t scene_cut_thr;  // the current scene-cut threshold, percent
};

// The analysis pass of mode 5 codes runs of ASP_SAMPLE_RUN pictures, one at the start of every ASP_SAMPLE_PERIOD.
inline constexpr int32_t ASP_SAMPLE_RUN = 256;
inline constexpr int32_t ASP_SAMPLE_PERIOD = 1536;

struct asp_sampling {
    uint32_t pictures_coded;  // pictures passed to the rate control, in every mode
    int32_t sample_next;      // the next picture to analyse
    int32_t sample_block;     // the first picture of the current period
    int32_t sample_done;      // 1 once the last period has begun; the tail follows it
    int32_t sample_tail;      // pictures at the end that are analysed whole
    int32_t sample_skip;      // 1: the current picture is not analysed
};

struct asp_type_stats {
    int32_t count;       // pictures
    int32_t bytes;       // their bytes
    int32_t q_largest;   // largest quantiser
    int32_t q_smallest;  // smallest quantiser; 0 before the first picture
    int32_t q_sum;       // sum of the quantisers
};

// Entries of stat_type.
enum asp_stat_type : int { ASP_STAT_I, ASP_STAT_P, ASP_STAT_B, ASP_STAT_S, ASP_STAT_TYPES };

// What the run-time change reports: the last picture and the totals.
struct asp_rc_statistics {
    int32_t stat_last_kind;                    // asp_picture_kind
    int32_t stat_last_q;                       // quantiser of the last picture
    int32_t stat_last_bytes;                   // its bytes
    int32_t stat_pictures;                     // pictures accounted
    int32_t stat_analysed;                     // pictures that the analysis stands for
    asp_type_stats stat_type[ASP_STAT_TYPES];  // by asp_stat_type
    int32_t stat_skipped;                      // pictures that were not coded
};

// The staged run-time change, in this order.
enum asp_pending_word : int {
    ASP_PENDING_MODE,
    ASP_PENDING_QUANT,
    ASP_PENDING_BIT_RATE,
    ASP_PENDING_GOP_MAX,
    ASP_PENDING_GOP_MIN,
    ASP_PENDING_Q_MIN,
    ASP_PENDING_Q_MAX,
    ASP_PENDING_SCENE_CUT_MIN,
    ASP_PENDING_PEAK_RATE,
    ASP_PENDING_Q_FLAGS,
    ASP_PENDING_PICTURES_CODED,
    ASP_PENDING_WORDS
};

struct asp_pending_change {
    int32_t pending[ASP_PENDING_WORDS];  // by asp_pending_word
    int32_t pending_flag;                // 1: a change waits for the next picture
};

// Words of the 160-byte record of asp_change_params.
enum asp_rc_record_word : int {
    ASP_RCW_SIZE = 0,
    ASP_RCW_MODE = 1,
    ASP_RCW_QUANT = 2,
    ASP_RCW_BIT_RATE = 3,
    ASP_RCW_GOP_MAX = 4,
    ASP_RCW_GOP_MIN = 5,
    ASP_RCW_Q_MIN = 6,
    ASP_RCW_Q_MAX = 7,
    ASP_RCW_SCENE_CUT_MIN = 8,
    ASP_RCW_PEAK_RATE = 9,
    ASP_RCW_Q_FLAGS = 10,
    ASP_RCW_SAMPLE_NEXT = 11,
    ASP_RCW_LAST_KIND = 12,
    ASP_RCW_LAST_Q = 13,
    ASP_RCW_LAST_BYTES = 14,
    ASP_RCW_PICTURES = 15,
    ASP_RCW_ANALYSED = 16,
    ASP_RCW_TYPE_STATS = 17,  // five words for each of I, P, B and S
    ASP_RCW_SKIPPED = 37,
    ASP_RCW_VBV_FULLNESS = 38,
    ASP_RCW_VBV_SIZE = 39,
    ASP_RCW_WORDS = 40
};

struct asp_rc_record {
    int32_t words[ASP_RCW_WORDS];
};
static_assert(sizeof(asp_rc_record) == 160);

// Values of stat_last_kind.
enum asp_picture_kind : int32_t {
    ASP_KIND_I = 0x1,
    ASP_KIND_P = 0x2,
    ASP_KIND_B = 0x4,
    ASP_KIND_S = 0x10,
    ASP_KIND_NOT_CODED = 0x20
};

// Flags of asp_pick_vop_type.
enum asp_pick_flags : int32_t {
    ASP_PICK_FORCE_I = 0x1,
    ASP_PICK_RESTART_GOP = 0x2,
    ASP_PICK_FORCE_P = 0x4,
    ASP_PICK_UNREFERENCED = 0x8,
};

enum asp_change_what : int32_t { ASP_CHANGE_GET = 0, ASP_CHANGE_SET = 1 };

// Fills the record (what 0) or stages a change for the next picture (what 1); 0, or -1 when the rate control runs a
// two-pass mode, whose parameters cannot change. Out-of-range words keep the current value.
int32_t asp_change_params(asp_encoder* enc, int32_t what, asp_rc_record* record);
void asp_rc_apply_pending(asp_encoder* enc);

// Whether the stream has P-VOPs (ASP_ENC_P_VOP) and B-VOPs (ASP_ENC_B_VOP).
bool asp_p_vops_on(const asp_rc_settings* settings);
bool asp_b_vops_on(const asp_rc_settings* settings);

// Restarts the rate control; `full` also clears the model history, the peak window and the sampling.
void asp_rc_reset(asp_encoder* enc, bool full);
// The model history of a full restart, alone.
void asp_rc_reset_history(asp_rate_model* model);

// Bytes that `rate` bits per second buy over `ticks` of the time base, without overflowing 32 bits.
uint32_t asp_rate_bytes(uint32_t rate, uint32_t ticks, uint32_t time_res);

int32_t asp_pick_vop_type(asp_encoder* enc, int32_t flags);
void asp_rc_account(asp_encoder* enc);
void asp_rc_sample_next(asp_encoder* enc);
int32_t asp_rc_sample_skip(asp_encoder* enc);
void asp_rc_intra_estimate(asp_encoder* enc);
int32_t asp_quant_valid(uint32_t q);

// The slot of last_bytes and last_q for a coding type.
int asp_type_slot_of(int32_t vop_type);

// Suggested starting values for a context whose parameter fields are set: complexity 1, mv_range 16, scene-cut
// threshold 90, both reference quantisers at q_ref, and b_run at b_run_max when B-VOPs are on; then a full restart.
void asp_rc_start(asp_encoder* enc);
