/*
 * Runs a queue over slots allocated once, handing out pointers that the caller fills or reads in
 * place. Push needs a free slot and pop a filled one, which is for the caller to ensure.
 */
#include "h264/core/memory/ring_buffer.h"

#include <utility>

#include "h264/orbu.h"

namespace orbu {

int ring_buffer_create(ring_buffer& ring, int capacity, int slot_size, mem_account& account) {
    ring = {};
    ring.slots = mem_alloc_array<void*>(static_cast<size_t>(capacity), account);
    if (!ring.slots) return ORBU_ERR_OUT_OF_MEMORY;
    ring.capacity = capacity;
    ring.slot_size = slot_size;
    for (int i = 0; i < capacity; ++i) {
        ring.slots[i] = mem_alloc_zeroed(static_cast<size_t>(slot_size), account);
        if (!ring.slots[i]) {
            // capacity is already set, so this visits the whole array; slots not yet allocated are
            // still null from the zeroed allocation and are passed over.
            ring_buffer_free(ring);
            return ORBU_ERR_OUT_OF_MEMORY;
        }
    }
    return ORBU_OK;
}

void ring_buffer_free(ring_buffer& ring) {
    if (ring.slots) {
        for (int i = 0; i < ring.capacity; ++i) mem_free_aligned(ring.slots[i]);
        mem_free_aligned(ring.slots);
    }
    ring = {};
}

void* ring_buffer_push(ring_buffer& ring) {
    void* slot = ring.slots[ring.write_index];
    ring.write_index = (ring.write_index + 1) % ring.capacity;
    ++ring.count;
    return slot;
}

void* ring_buffer_insert_second(ring_buffer& ring) {
    if (ring_buffer_empty(ring)) return ring_buffer_push(ring);
    // Makes room behind the oldest entry by swapping pointers, not contents. With capacity 4 and
    // read_index 0, before is 3: the oldest buffer moves to slot 3, and the free one lands in slot
    // 0, second in line.
    const int before = (ring.read_index + ring.capacity - 1) % ring.capacity;
    std::swap(ring.slots[before], ring.slots[ring.read_index]);
    void* slot = ring.slots[ring.read_index];
    ring.read_index = before;
    ++ring.count;
    return slot;
}

// The buffer stays in the ring, so its contents last only until a later push or insert hands it
// out again.
void* ring_buffer_pop(ring_buffer& ring) {
    void* slot = ring.slots[ring.read_index];
    ring.read_index = (ring.read_index + 1) % ring.capacity;
    --ring.count;
    return slot;
}

void ring_buffer_clear(ring_buffer& ring) {
    ring.count = 0;
    ring.read_index = 0;
    ring.write_index = 0;
}

}  // namespace orbu
