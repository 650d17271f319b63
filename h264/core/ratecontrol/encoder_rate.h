// Ties an encoder to its rate controller: one controller for each pass, fed with each picture's measurements and size.
#pragma once

#include <cstdint>

namespace orbu {

struct enc_context;
struct rc_context;

// The store behind the default statistics callbacks.
struct twopass_buffer {
    uint8_t* buffer;
    int32_t size;
};

struct rate_state {
    rc_context* controller;  // null after a pass has failed to start
    int pass_index;
    int pass_count;
    int saved_quality;  // the caller's, which a first pass may run below
    twopass_buffer twopass;
};

// At open, in this order; both return an orbu_error. seq_start writes the controller's corrections into enc.params.
int twopass_io_setup(enc_context& enc);
int seq_start(enc_context& enc);

// Replaces the controller by one for the given pass.
int seq_rc_create(enc_context& enc, int pass);

// Whether seq_next_pass may be called.
bool seq_has_next_pass(const enc_context& enc);
int seq_next_pass(enc_context& enc);

// Destroys the controller, which writes a first pass's statistics, and frees the statistics buffer.
void seq_end(enc_context& enc);

// For cur_picture: before its pre-analysis, after it, and when it has been coded. The last returns false to have the
// picture coded again, which it does only when the last slice began at macroblock 0.
void picture_analyse(enc_context& enc, bool intra_requested);
void rate_picture_start(enc_context& enc);
bool rate_picture_end(enc_context& enc);

}  // namespace orbu
