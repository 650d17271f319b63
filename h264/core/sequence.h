// What the parameter sets say, derived from the validated parameters: profile, level and the sizes of syntax elements.
#pragma once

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

sequence_values enc_derive_sequence(const orbu_params& params);
picture_values enc_derive_picture_flags(const orbu_params& params);

// Needs num_ref_frames.
void enc_select_profile_level(sequence_values& sequence, const orbu_params& params);

}  // namespace orbu
