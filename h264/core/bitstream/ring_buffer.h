// A fixed ring of preallocated slots.
#pragma once

#include "h264/core/memory.h"

namespace orbu {

struct ring_buffer {
    void** slots;
    int slot_size;
    int capacity;
    int count;
    int read_index;
    int write_index;
};

// Accepts a ring that is still all zero.
void ring_buffer_free(ring_buffer& ring);

inline bool ring_buffer_empty(const ring_buffer& ring) { return ring.count <= 0; }

}  // namespace orbu
