// What the rate controller reads from a picture's macroblock measurements before it is coded: whether it is coded at
// all, its type (GOP structure, B runs, scene cuts), fades and their weights, and the psychovisual QP offsets.
#pragma once

#include <cstdint>

#include "h264/core/ratecontrol/rc_frame_info.h"

namespace orbu {

struct rc_context;

struct rc_gop_state {
    rc_picture_type next_type;  // proposed for the next picture
    int b_run;
    int since_intra;    // pictures since the last intra picture
    int p_since_intra;  // P pictures since then
    bool last_intra_was_scene_cut;
};

// The previous picture's values, as its start left them, for the next scene-cut and fade tests.
struct rc_scene_memory {
    int32_t inter_cost_sum;
    int32_t mean_luma;
    int32_t luma_fit;
};

// The macroblock luma means of this picture and the one before, in turn, and room for two arrays of fit input.
struct rc_mean_buffers {
    uint8_t* means[2];
    int current;
    uint8_t* work;
};

enum rc_fade_kind : int {
    RC_FADE_NONE = 0,
    RC_FADE_BRIGHTENING_RISING = 1,
    RC_FADE_BRIGHTENING_FALLING = 2,
    RC_FADE_DARKENING_RISING = 3,
    RC_FADE_DARKENING_FALLING = 4,
};

struct rc_fade_state {
    rc_fade_kind kind;
    int run;
};

// Of a long first pass over a known length, only runs of RC_SAMPLE_RUN pictures, one run in every RC_SAMPLE_PERIOD
// pictures, are coded until the tail, which is coded whole.
constexpr int RC_SAMPLE_RUN = 256;
constexpr int RC_SAMPLE_PERIOD = 1536;

struct rc_sampling {
    int32_t next_frame;
    int32_t run_start;
    bool ended;
    int32_t tail;
};

// The line b = weight x a + offset through the pairs, and how well it fits; all of RC_UNITY. A fit of -1: none.
struct rc_line_fit {
    int32_t weight;
    int32_t offset;
    int32_t r2;
};

rc_line_fit rc_mean_fit(const uint8_t* a, const uint8_t* b, int count);
// Whether the fit of a picture's means on the previous ones is that of a picture growing brighter, or darker, or
// either: the fade test.
bool rc_fade_brightening(rc_line_fit fit);
bool rc_fade_darkening(rc_line_fit fit);
bool rc_fade_test(rc_line_fit fit);

rc_picture_state rc_skip_decision(const rc_context& rc, const rc_frame_info& picture);

// The number of the next picture to code after `frame_number`, remembered for rc_skip_decision.
int32_t rc_next_frame(rc_context& rc, int32_t frame_number);

void rc_activity_sums(const rc_context& rc, rc_frame_info& picture);
void rc_fade_detect(rc_context& rc, rc_frame_info& picture);
void rc_wp_estimate(rc_context& rc, rc_frame_info& picture);
void rc_scene_cut(const rc_context& rc, rc_frame_info& picture);
void rc_gop_next_type(rc_context& rc, rc_picture_type type);

// -2 (spend more) .. 2 (spend less), stored in psy_offset too.
int rc_psy_picture_offset(const rc_context& rc, rc_frame_info& picture);
void rc_psy_mb_offsets(const rc_context& rc, rc_frame_info& picture);

}  // namespace orbu
