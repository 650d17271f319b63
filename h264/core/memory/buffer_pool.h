// A stack of equal buffers, allocated when the encoder opens so that coding allocates nothing.
#pragma once

#include <cassert>
#include <cstddef>
#include <utility>

#include "h264/core/memory/memory.h"

namespace orbu {

struct buffer_pool {
    void** buffers;  // the first `top` are free
    size_t size;     // of each buffer, in bytes
    int count;
    int top;
};

// ORBU_ERR_OUT_OF_MEMORY leaves the pool destroyed.
int buffer_pool_create(mem_account& account, buffer_pool& pool, int count, size_t size);

// Frees the buffers that have been given back.
void buffer_pool_destroy(buffer_pool& pool);

// Pools are sized for the worst case, so there always is a buffer. It is not cleared.
template <typename T>
T* buffer_pool_take(buffer_pool& pool) {
    assert(pool.top > 0);
    return static_cast<T*>(std::exchange(pool.buffers[--pool.top], nullptr));
}

// Clears the caller's pointer, so that no buffer comes back twice. Ignores null.
template <typename T>
void buffer_pool_give(buffer_pool& pool, T*& buffer) {
    if (!buffer) return;
    assert(pool.top < pool.count);
    pool.buffers[pool.top++] = std::exchange(buffer, nullptr);
}

}  // namespace orbu
