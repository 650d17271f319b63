// What the parameter sets say, derived from the validated parameters: profile, level and the sizes of syntax elements.
#pragma once

#include <cstdint>
#include <span>

#include "h264/orbu.h"

namespace orbu {

enum : int { PROFILE_BASELINE = 66, PROFILE_MAIN = 77 };

struct sequence_values {
    int profile_idc;
    int level_idc;
    bool constraint_set3_flag;  // level 1b
    int max_vertical_range;     // the level's limit on vectors, in luma samples
    int log2_max_frame_num;
    int log2_max_pic_order_cnt_lsb;
    int pic_order_cnt_type;
    int num_ref_frames;
    bool frame_mbs_only_flag;
    bool mb_adaptive_frame_field_flag;
    bool direct_8x8_inference_flag;
};

struct picture_values {
    bool entropy_coding_mode_flag;
    int num_ref_idx_default;
    bool b_pictures;
    int pic_init_qp;
    bool weighted_pred_flag;  // explicit weights in P pictures
    bool weighted_bipred;     // implicit weights in B pictures
};

// One row of Table A-1 of ITU-T H.264.
struct level_limits {
    int level_idc;
    bool constraint_set3;  // level 1b, which shares level_idc 11 with level 1.1
    int64_t max_mbps;      // macroblocks per second
    int64_t max_fs;        // macroblocks per picture
    int64_t max_dpb;       // the decoded picture buffer, in units of 102.4 bytes
    int64_t max_br;        // in 1000 bits per second
    int max_vmv;           // the vertical vector range, in luma samples
};

// The rows in the order in which the level search tries them, level 1b between 1 and 1.1.
std::span<const level_limits> level_table();

sequence_values enc_derive_sequence(const orbu_params& params);
picture_values enc_derive_picture_flags(const orbu_params& params);

// Needs num_ref_frames.
void enc_select_profile_level(sequence_values& sequence, const orbu_params& params);

}  // namespace orbu
