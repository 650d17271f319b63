// The rate-control state of the MPEG-4 library: restarts, run-time changes, the GOP state machine that gives each
// picture its coding type, the frame sampling of the analysis pass, and the per-type statistics.
//
// Per picture the caller runs asp_rc_apply_pending, asp_pick_vop_type, asp_rc_sample_skip (in mode 5 a picture that
// it refuses is not analysed), asp_rc_sample_next (in every mode: it counts the pictures), then asp_rc_update
// (rate_model.h); it codes the picture, sets picture_bytes and runs asp_rc_picture_end and asp_rc_account.
#pragma once

#include <cstdint>

#include "mpeg4/asp_encoder.h"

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

// The analysis pass of mode 5 codes runs of ASP_SAMPLE_RUN pictures, one at the start of every ASP_SAMPLE_PERIOD.
inline constexpr int32_t ASP_SAMPLE_RUN = 256;
inline constexpr int32_t ASP_SAMPLE_PERIOD = 1536;

// Whether the stream has P-VOPs (ASP_ENC_P_VOP) and B-VOPs (ASP_ENC_B_VOP).
bool asp_p_vops_on(const asp_encoder* enc);
bool asp_b_vops_on(const asp_encoder* enc);

// Restarts the rate control; `full` also clears the model history, the peak window and the sampling.
void asp_rc_reset(asp_encoder* enc, bool full);
void asp_rc_reset_history(asp_encoder* enc);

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
