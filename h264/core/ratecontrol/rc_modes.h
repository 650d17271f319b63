// The QP choice of the bit-rate modes: a target size from the rate, the model's QP for it, the trackers that smooth
// the QP of each picture type, and the peak-rate limit of every mode.
#pragma once

#include <cstdint>

#include "h264/core/ratecontrol/rc_frame_info.h"

namespace orbu {

struct rc_context;

// A QP for each picture type, x 65,536.
struct rc_trackers {
    int32_t qp_x65536[RC_TYPE_COUNT];

    int qp(int type) const { return qp_x65536[type] / 65536; }
};

// Average bit rate in one pass, and the first passes.
struct rc_abr_state {
    int64_t balance;  // bits spent minus bits targeted
    rc_trackers trackers;
};

// Constant bit rate.
struct rc_cbr_state {
    int64_t fullness;  // bits; never negative
    rc_trackers trackers;
};

struct rc_peak_entry {
    int32_t bits;
    int32_t duration;
};

// The sizes of the last pictures. Exists only with a peak rate.
struct rc_peak_window {
    rc_peak_entry* entries;
    int length;
    int index;  // the entry that the next push overwrites
    bool full;
};

void rc_modes_init(rc_context& rc);

// Bits per picture of this duration at the target rate.
int64_t rc_rate_bits(const rc_context& rc, int64_t duration);

// Moves a third of the way from `from` toward a smaller `to`, and two fifths toward a larger one.
int64_t rc_damp(int64_t from, int64_t to);

int rc_qp_for_target(rc_context& rc, int q0, int64_t target, rc_frame_info& picture, bool psy, int64_t lower,
                     int64_t upper);

// What the model expects the picture to take at the QP, or the average when it expects nothing.
int64_t rc_predicted_bits(const rc_context& rc, const rc_frame_info& picture, int qp, int64_t average);

// The QP from which a picture may step by rc_qp_step, and that step.
int rc_qp_reference(const rc_context& rc, const rc_frame_info& picture, int own_qp);
int rc_qp_step(const rc_context& rc, int reference);

// The top of the QP range that a mode allows a picture, above its reference.
constexpr int RC_HIGH_ABOVE_REFERENCE = 8;

// Bounds the QP to a step around `reference`, and sets the picture's qp_high and qp_low: RC_HIGH_ABOVE_REFERENCE
// above the reference and a step below it, within the codec's range.
int rc_step_limit(const rc_context& rc, rc_frame_info& picture, int qp, int reference);

// An intra picture among P pictures takes a QP at most this far below, and above, the P pictures' QP.
constexpr int RC_INTRA_BELOW_P = 5;
constexpr int RC_INTRA_ABOVE_P = 3;
int rc_bound_intra(int qp, int p_qp);

int rc_abr_analyse_qp(const rc_context& rc, const rc_frame_info& picture);
void rc_abr_picture_qp(rc_context& rc, rc_frame_info& picture);
void rc_cbr_picture_qp(rc_context& rc, rc_frame_info& picture);
void rc_abr_update(rc_context& rc, const rc_frame_info& picture, const rc_picture_result& result);
void rc_cbr_update(rc_context& rc, const rc_frame_info& picture, const rc_picture_result& result);

// The picture's share of `bits` by its type's weight.
int64_t rc_share_target(const rc_context& rc, const rc_frame_info& picture, int64_t bits);

void rc_peak_window_reset(rc_peak_window& ring);
void rc_peak_window_push(rc_peak_window& ring, int32_t bits, int32_t duration);

// What a coming picture may spend within the peak rate.
struct rc_peak_allowance {
    int64_t budget;   // INT32_MAX: no limit yet
    int64_t average;  // per picture over the window; only with a limit
    bool limited;
};
rc_peak_allowance rc_peak_budget(const rc_context& rc, int64_t duration);

// Raises the QP where the picture would break the peak rate.
int rc_peak_limit(rc_context& rc, rc_frame_info& picture, int qp);

}  // namespace orbu
