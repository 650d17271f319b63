// A fixed ring of preallocated slots: taking and giving entries allocates nothing.
#pragma once

#include "h264/core/memory/memory.h"

namespace orbu {

struct ring_buffer {
    void** slots;
    int slot_size;
    int capacity;
    int count;
    int read_index;
    int write_index;
};

// Zeroed slots. ORBU_ERR_OUT_OF_MEMORY leaves the ring freed.
int ring_buffer_create(ring_buffer& ring, int capacity, int slot_size, mem_account& account);

// Accepts a ring that is still all zero.
void ring_buffer_free(ring_buffer& ring);

inline bool ring_buffer_empty(const ring_buffer& ring) { return ring.count <= 0; }
inline bool ring_buffer_full(const ring_buffer& ring) { return ring.count >= ring.capacity; }

// The slot to fill at the end.
void* ring_buffer_push(ring_buffer& ring);

// A slot to fill right behind the front entry, which stays first.
void* ring_buffer_insert_second(ring_buffer& ring);

// The front slot, taken out of the ring; it stays valid until the next push.
void* ring_buffer_pop(ring_buffer& ring);

inline void* ring_buffer_peek_at(const ring_buffer& ring, int i) {
    return ring.slots[(ring.read_index + i) % ring.capacity];
}
inline void* ring_buffer_peek(const ring_buffer& ring) { return ring.slots[ring.read_index]; }

void ring_buffer_clear(ring_buffer& ring);

}  // namespace orbu
