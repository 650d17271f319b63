// The output half of a picture's life: the slice writer, and what it calls before the first slice of cur_picture and
// after its last.
#pragma once

#include "h264/core/bitstream/nal_writers.h"

namespace orbu {

struct enc_context;
struct bs_writer;

// The writer of a slice NAL unit. Sets the picture up before its first slice, writes the slice header, codes the slice
// data into the same unit and ends the picture after its last slice; a picture that rate control refuses is coded
// again into the same buffer.
nal_result nal_write_slice(enc_context& enc, bs_writer& w);

void picture_setup(enc_context& enc);

// Decides, codes and writes the macroblocks of one slice behind its header, from enc.slice.first_mb, until the picture,
// the slice's macroblock limit or the room in `w` ends. Leaves enc.slice.mb_count at the macroblocks written.
void slice_data_encode(enc_context& enc, bs_writer& w);

// Finishes the picture, stores it if it is a reference and queues what waited for it. False when rate control refuses
// it, which happens only to a picture of one slice: code that again after picture_retry_setup.
bool picture_end(enc_context& enc);

// Raises the QP, and puts the slice state and the picture's slice bytes back to where picture_setup left them.
void picture_retry_setup(enc_context& enc);

}  // namespace orbu
