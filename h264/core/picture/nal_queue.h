// The NAL units that are due but not yet written, in stream order. One entry stands for all slices of a picture.
#pragma once

#include "h264/core/bitstream/nal_writers.h"
#include "h264/core/memory/ring_buffer.h"
#include "h264/core/records/picture.h"

namespace orbu {

struct enc_context;

// Room for the pictures that one call releases and the two end markers.
constexpr int NAL_QUEUE_ENTRIES = 64;

int nal_queue_create(enc_context& enc);
void nal_queue_free(enc_context& enc);

// The access unit of a frame, or those of its two fields.
void nal_queue_picture(enc_context& enc, picture* pic);

// The delimiter, and the parameter sets and the banner when they are due.
void nal_queue_headers(enc_context& enc, picture* pic);

// Filler data of `bytes` payload bytes, right behind the slice entry being written.
void nal_queue_filler(enc_context& enc, picture* pic, int bytes);

// Both belong to the picture of the last entry; the queue must not be empty.
void nal_queue_end_of_sequence(enc_context& enc);
void nal_queue_end_of_stream(enc_context& enc);

}  // namespace orbu
