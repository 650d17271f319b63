// Hands the queued NAL units out in the packaging that the caller asks for: one at a time with a descriptor, as whole
// access units with start codes or length prefixes, or as RTP payloads with FU-A fragmentation units.
#pragma once

#include <cstdint>

#include "h264/core/bitstream/bs_writer.h"
#include "h264/core/bitstream/nal_writers.h"
#include "h264/orbu.h"

namespace orbu {

struct enc_context;
struct picture;

struct output_state {
    nal_entry entry;       // the entry being written, as its writer leaves it
    orbu_nal_desc desc;    // of the NAL unit being written
    picture* out_picture;  // whose slices are being written; released when its access unit ends
    uint8_t* nal_buffer;   // where the writer was set, so that a slice can be written again
    int nal_size;

    // A NAL unit that goes out as fragmentation units: its descriptor, and what is left of its payload.
    orbu_nal_desc fragment;
    const uint8_t* fragment_data;
    int fragment_left;
    uint8_t fragment_header;  // the NAL header byte, which no packet carries

    uint8_t own_buffer[ORBU_OWN_BUFFER_SIZE];
};

// Sets the writer on a buffer for the next NAL unit and resets its descriptor.
void nal_begin(enc_context& enc, bs_writer& w, uint8_t* buffer, int size);

// Writes enc.output.entry and completes its descriptor.
nal_result nal_write(enc_context& enc, bs_writer& w);

// Gives the output picture back unless it is still needed, and marks the descriptor as the access unit's last.
void nal_end_access_unit(enc_context& enc);

// Writes and drops everything queued, so that its pictures are coded and released, and forgets unsent fragments.
void nal_discard_pending(enc_context& enc);

// The writer of a NAL code; null for a code without one.
nal_writer nal_writer_for(int code);

}  // namespace orbu
