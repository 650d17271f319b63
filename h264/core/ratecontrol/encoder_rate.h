// Ties an encoder to its rate controller: one controller for each pass, fed with each picture's measurements and size.
#pragma once

#include <cstdint>

#include "h264/core/ratecontrol/twopass_io.h"

namespace orbu {

struct enc_context;
struct picture;
struct rc_context;

// The statistics callbacks in use: the caller's, or the encoder's own over `twopass`. The parameter block keeps the
// caller's, so that a block read back from the encoder never points into it.
struct twopass_callbacks {
    twopass_callback write;
    void* write_context;
    twopass_callback read;
    void* read_context;
};

struct rate_state {
    rc_context* controller;  // null after a pass has failed to start
    int pass_index;
    int pass_count;
    int saved_quality;            // the caller's, which a first pass may run below
    int32_t vbv_occupancy_bytes;  // the caller's; the parameter block reports the target fullness in percent
    twopass_buffer twopass;
    twopass_callbacks callbacks;
};

// At open, in this order; both return an orbu_error. twopass_io_setup installs the encoder's own statistics store
// for a callback that the caller left out (for both in ORBU_RATE_TWO_PASS). seq_start writes the controller's
// corrections into enc.params.
int twopass_io_setup(enc_context& enc);
int seq_start(enc_context& enc);

// Replaces the controller by one for the given pass; ORBU_ERR_STREAM_ENDED when the mode has no such pass, and
// ORBU_ERR_BAD_PARAMETER or ORBU_ERR_OUT_OF_MEMORY when it cannot start. On failure there is no controller.
int seq_rc_create(enc_context& enc, int pass);

// Whether seq_next_pass would start a pass; ask before changing anything else.
bool seq_has_next_pass(const enc_context& enc);
// The first-pass modes continue as ORBU_RATE_SECOND_PASS, which may read its statistics any number of times.
int seq_next_pass(enc_context& enc);

// Destroys the controller, which writes a first pass's statistics, and frees the statistics buffer.
void seq_end(enc_context& enc);

// For cur_picture: before its pre-analysis, after it, and when it has been coded. The last returns false to have the
// picture coded again, which it does only when the last slice began at macroblock 0.
void picture_analyse(enc_context& enc, bool intra_requested);
void rate_picture_start(enc_context& enc);
bool rate_picture_end(enc_context& enc);

// A held B picture that has become a P picture gets its QP and offsets again; its place in the GOP stays counted.
void rate_picture_promote(enc_context& enc, picture& pic);

}  // namespace orbu
