// What a rate controller is created from, and the rules that correct it.
#pragma once

#include <cstdint>

#include "h264/orbu.h"

namespace orbu {

// The codecs differ only in their QP range.
enum rc_codec : int32_t {
    RC_CODEC_MPEG4 = 1,  // QP 1..31
    RC_CODEC_H264 = 2,   // QP 0..51
    RC_CODEC_OTHER = 3,  // QP 1..100, intra pictures only
};

enum rc_mode : int32_t {
    RC_MODE_CONSTANT_QP = 1,
    RC_MODE_CBR = 2,                 // constant bit rate against a VBV buffer model
    RC_MODE_ABR = 3,                 // average bit rate in a single pass
    RC_MODE_FIRST_PASS = 4,          // average bit rate, gathering statistics
    RC_MODE_SAMPLED_FIRST_PASS = 5,  // the same over a known length; of a long sequence only samples are coded
    RC_MODE_SECOND_PASS = 6,         // spends the budget as the statistics say
};

constexpr int32_t RC_NO_PEAK_LIMIT = -1;

struct rc_params {
    int32_t size;  // sizeof(rc_params)
    rc_codec codec_id;
    int32_t time_scale;  // ticks per second of picture durations
    int32_t width_mbs;
    int32_t height_mbs;
    rc_mode mode;
    int32_t qp;                     // the constant QP, and the first QP of the other modes
    int32_t bit_rate;               // bits per second
    int32_t min_gop;                // fewest pictures between intra pictures
    int32_t max_gop;                // most pictures between intra pictures
    int32_t max_b_run;              // most B pictures in a row
    int32_t min_b_run;              // fewest B pictures in a row
    int32_t p_pictures;             // non-zero: allowed
    int32_t b_pictures;             // non-zero: allowed
    int32_t weighted_prediction;    // non-zero: fades are to be estimated
    int32_t min_qp;                 // 0 means 6
    int32_t max_qp;                 // 0 means 51
    int32_t vbv_size;               // bytes
    int32_t vbv_occupancy;          // bytes in the buffer at the start
    int32_t vbv_occupancy_percent;  // the fullness to steer for
    twopass_callback write_callback;
    void* write_context;
    twopass_callback read_callback;
    void* read_context;
    int32_t psy_level;            // 1 adapts picture targets to what the eye notices, 2 also macroblock QPs
    int32_t gop_range;            // max_gop - min_gop as given; 0 turns scene cuts off
    int32_t scene_cut_threshold;  // corrected and reported, but steers nothing
    int32_t peak_bit_rate;        // bits per second over peak_window pictures, or RC_NO_PEAK_LIMIT
    int32_t peak_window;
    int32_t total_frames;  // 0: unknown
};
static_assert(sizeof(void*) != 4 || sizeof(rc_params) == 120);

// The groups of fields that rc_validate_params reports as corrected.
enum rc_correction : int32_t {
    RC_CORRECTED_PICTURE_SIZE = 0x1,
    RC_CORRECTED_TIME_SCALE = 0x2,
    RC_CORRECTED_MODE = 0x8,
    RC_CORRECTED_QP = 0x10,
    RC_CORRECTED_GOP = 0x20,
    RC_CORRECTED_BIT_RATE = 0x40,
    RC_CORRECTED_SCENE_CUT = 0x80,
    RC_CORRECTED_VBV = 0x100,
    RC_CORRECTED_B_RUN = 0x1000,
    RC_CORRECTED_PSY_LEVEL = 0x20000,
    RC_CORRECTED_CODEC = 0x40000,
    RC_CORRECTED_TOTAL_FRAMES = 0x80000,
};

constexpr int32_t RC_PARAMS_REFUSED = -1;

// Corrects the record in place and returns the rc_correction bits. RC_PARAMS_REFUSED for a wrong size, a two-pass
// mode without its callback, and a sampled first pass of unknown length.
int32_t rc_validate_params(rc_params* params);

}  // namespace orbu
