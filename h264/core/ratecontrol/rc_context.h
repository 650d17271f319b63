// The state of one rate controller, gathered from the parts that own it.
#pragma once

#include <cstdint>

#include "h264/core/ratecontrol/rate_controller.h"
#include "h264/core/ratecontrol/rc_analysis.h"
#include "h264/core/ratecontrol/rc_model.h"
#include "h264/core/ratecontrol/rc_modes.h"
#include "h264/core/ratecontrol/rc_twopass.h"

namespace orbu {

struct rc_type_counters {
    int32_t count;
    int64_t bytes;
    int32_t highest_qp;
    int32_t lowest_qp;
    int64_t qp_sum;
};

struct rc_counters {
    rc_picture_type last_type;
    rc_picture_state last_state;
    int32_t last_qp;
    int32_t last_bits;
    int32_t last_frame_number;
    rc_type_counters types[RC_TYPE_COUNT];
    int64_t total_duration;
};

struct rc_context {
    rc_params params;
    rc_qp_range range;

    rc_model models[RC_TYPE_COUNT];
    rc_gop_state gop;
    int last_qp;
    int non_b_qp[2];  // the older first
    rc_scene_memory previous;
    rc_mean_buffers means;
    rc_fade_state fade;

    rc_sampling sampling;
    rc_first_pass first_pass;
    rc_second_pass second_pass;
    rc_stats_block block;

    rc_abr_state abr;
    rc_cbr_state cbr;
    rc_peak_window peak;

    rc_counters counters;

    mem_account* owner;  // the account that counts this controller's blocks while they live, or null
    mem_account blocks;  // what they take

    int mb_count() const { return params.width_mbs * params.height_mbs; }
    bool has_peak_limit() const { return peak.entries != nullptr && params.peak_bit_rate > 0; }
    bool inter_pictures() const { return params.p_pictures != 0 || params.b_pictures != 0; }
    const rc_model& model(int type) const { return models[type]; }
};

}  // namespace orbu
