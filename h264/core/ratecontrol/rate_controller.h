// The rate controller: decides whether a picture is coded, its type, its QP and its macroblocks' QP offsets, and
// whether it has to be coded again. One context serves one pass. It knows nothing of the encoder.
//
// Each picture goes through rc_picture_analyse, the encoder's motion pre-analysis, rc_picture_start, rc_picture_qp,
// coding and rc_picture_end. After RC_REENCODE the order resumes at rc_picture_qp.
#pragma once

#include <cstdint>

#include "h264/core/memory/memory.h"
#include "h264/core/ratecontrol/rc_frame_info.h"
#include "h264/core/ratecontrol/rc_params.h"

namespace orbu {

struct rc_context;

enum rc_result : int {
    RC_OK = 0,
    RC_ERR_MEMORY = -1,
    RC_ERR_ARGUMENT = -2,  // a null pointer, a wrong record size, refused parameters, a picture in the wrong state
    RC_ERR_DATA = -3,      // damaged statistics; also rc_get_control's answer to a null pointer
    RC_REENCODE = -4,      // code the picture again at its new QP
};

struct rc_type_statistics {
    int32_t count;
    int32_t bytes;
    int32_t highest_qp;  // RC_UNKNOWN while there is no picture
    int32_t lowest_qp;
    int32_t mean_qp_x100;
};

struct rc_statistics {
    int32_t size;  // sizeof(rc_statistics), set by the caller
    rc_picture_type last_type;
    rc_picture_state last_state;
    int32_t last_qp;
    int32_t last_bits;
    int32_t last_frame_number;
    int32_t total_frames;
    rc_type_statistics types[RC_TYPE_COUNT];
    int32_t reserved0;
    int32_t vbv_fullness;  // bits
    int32_t vbv_size;      // bytes
    int32_t reserved1;
    int32_t bit_rate;
    int32_t picture_rate_x100;
};
static_assert(sizeof(rc_statistics) == 112);

// The settings in force, as named in rc_params.
struct rc_control {
    int32_t size;
    rc_mode mode;
    int32_t qp;
    int32_t bit_rate;
    int32_t reserved;  // left as it is
    int32_t min_gop;
    int32_t max_b_run;
    int32_t min_b_run;
    int32_t p_pictures;
    int32_t b_pictures;
    int32_t min_qp;
    int32_t max_qp;
    int32_t gop_range;
    int32_t scene_cut_threshold;
    int32_t peak_bit_rate;
    int32_t psy_level;
};
static_assert(sizeof(rc_control) == 64);

// Corrects `params` in place and creates a controller; a second pass reads its statistics here. When those are
// damaged the result is RC_ERR_ARGUMENT and *context holds a controller that is only good for rc_destroy. After
// RC_ERR_MEMORY *context is null. Its blocks come from the library's allocator; `account`, the encoder's own when
// one is given, counts them until rc_destroy frees them.
rc_result rc_create(rc_params* params, rc_context** context, mem_account* account = nullptr);

// A first pass writes its statistics here.
rc_result rc_destroy(rc_context* context);

// Replaces the parameters, unchecked, except the picture size and the peak window, by which buffers were sized.
rc_result rc_set_params(rc_context* context, const rc_params* params);

// Decides whether the picture is coded, looks for a fade, and proposes a type and a QP for the pre-analysis.
rc_result rc_picture_analyse(rc_context* context, rc_frame_info* picture);

// Settles the type and chooses the QP. `next_frame`, unless null, receives the number of the next picture to code.
rc_result rc_picture_start(rc_context* context, rc_frame_info* picture, int32_t* next_frame);

// Turns a started B picture whose following reference will not come into a P picture, and chooses its QP again. The
// GOP structure has counted the picture already and is left alone.
rc_result rc_picture_promote(rc_context* context, rc_frame_info* picture);

// Bounds the QP by what has been coded since rc_picture_start, and by the peak rate.
rc_result rc_picture_qp(rc_context* context, rc_frame_info* picture);

// Learns from the coded picture, or returns RC_REENCODE (at most once a picture) when it exceeds its size_limit.
rc_result rc_picture_end(rc_context* context, rc_frame_info* picture, const rc_picture_result* result);

rc_result rc_get_statistics(const rc_context* context, rc_statistics* statistics);
rc_result rc_get_control(const rc_context* context, rc_control* control);

// Four components of one byte each, the most significant first.
uint32_t rc_version();

// Bytes of the statistics that pass from the first pass to the second.
int32_t rc_stats_size();

}  // namespace orbu
