// Two-pass statistics. A first pass records, in bins of consecutive pictures, the QPs it used and the bytes they
// gave; at its end they become a plan (a QP estimate and a cumulative byte target per bin) that leaves in a sealed
// block and steers the second pass.
#pragma once

#include <cstdint>

#include "h264/core/ratecontrol/rc_frame_info.h"

namespace orbu {

struct rc_context;

constexpr int RC_STATS_VERSION = 2;
constexpr int RC_BIN_COUNT = 16384;

// Little-endian 32-bit words; the same bytes in every build.
struct rc_stats_block {
    int32_t version;
    int32_t pictures_per_bin;
    int32_t qp_estimate;            // QP x 100
    int32_t last_target;            // units of 8 bytes
    int32_t pictures;               // accounted by the first pass; a sampled pass counts what each picture stands for
    int32_t bins;                   // in use: at least 1
    int32_t targets[RC_BIN_COUNT];  // cumulative, units of 8 bytes
    uint32_t check;                 // makes rc_stats_fold of the whole block 0
};
static_assert(sizeof(rc_stats_block) == 65564);
constexpr int RC_STATS_WORDS = sizeof(rc_stats_block) / 4;

// s = (9 s + 1) XOR word over the words, from 0.
uint32_t rc_stats_fold(const void* words, int count);
void rc_stats_seal(rc_stats_block& block);

struct rc_bin {
    int64_t qp_sum;
    int64_t qp_square_sum;
    int64_t mean_qp_x100;
    int64_t mb_bytes;
    int64_t overhead_bytes;
    int64_t target;
};

struct rc_first_pass {
    rc_bin bins[RC_BIN_COUNT];
    int pictures_per_bin;
    int current_bin;
    int pictures_in_bin;
    int64_t pictures;
    int64_t total_duration;
};

struct rc_second_pass {
    int32_t pictures_per_bin;
    int32_t qp_estimate;
    int32_t last_target;
    int32_t pictures;
    int32_t bins;
    const int32_t* targets;  // in the context's block
    int current_bin;
    int pictures_in_bin;  // -1 before the first picture
    int64_t spent_units;  // of 8 bytes
    int spent_remainder;  // 0..7 bytes
    int32_t current_qp;   // x 100
    int32_t window_low;   // x 100
    int32_t window_high;
    int32_t fraction;  // dithers the QP between whole values
};

void rc_first_pass_setup(rc_context& rc);
void rc_first_pass_account(rc_context& rc, const rc_frame_info& picture, int64_t mb_bytes, int64_t overhead_bytes);

// Turns the first pass into the plan, in the context's block.
void rc_stats_finalise(rc_context& rc);

// 0 also without a block; RC_ERR_DATA for a block that is damaged or describes no plan.
int rc_load_stats(const rc_stats_block* block, rc_context& rc);

int rc_second_pass_analyse_qp(const rc_context& rc, const rc_frame_info& picture);
void rc_second_pass_picture_qp(rc_context& rc, rc_frame_info& picture);
void rc_second_pass_account(rc_context& rc, int64_t bytes);

}  // namespace orbu
