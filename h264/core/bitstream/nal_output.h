// Hands the queued NAL units out, in the packaging that the caller asks for.
#pragma once

#include <cstdint>

#include "h264/orbu.h"

namespace orbu {

struct enc_context;

struct output_state {
    uint8_t own_buffer[ORBU_OWN_BUFFER_SIZE];
};

// Writes and drops everything queued, so that its pictures are coded and released, and forgets unsent fragments.
void nal_discard_pending(enc_context& enc);

}  // namespace orbu
