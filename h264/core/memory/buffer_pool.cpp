/*
 * Fills a pool with aligned buffers up front, and on destruction frees those on its stack along
 * with the array.
 */
#include "h264/core/memory/buffer_pool.h"

#include "h264/orbu.h"

namespace orbu {

int buffer_pool_create(mem_account& account, buffer_pool& pool, int count, size_t size) {
    pool = {nullptr, size, 0, 0};
    if (count <= 0) return ORBU_OK;
    pool.buffers = mem_alloc_array<void*>(static_cast<size_t>(count), account);
    if (!pool.buffers) return ORBU_ERR_OUT_OF_MEMORY;
    pool.count = count;
    // top counts the buffers obtained so far: if the third of five allocations fails it is 2, and
    // buffer_pool_destroy frees just those two.
    for (; pool.top < count; ++pool.top) {
        pool.buffers[pool.top] = mem_alloc_aligned(size, account);
        if (!pool.buffers[pool.top]) {
            buffer_pool_destroy(pool);
            return ORBU_ERR_OUT_OF_MEMORY;
        }
    }
    return ORBU_OK;
}

void buffer_pool_destroy(buffer_pool& pool) {
    if (pool.buffers) {
        for (int i = 0; i < pool.top; ++i) mem_free_aligned(pool.buffers[i]);
        mem_free_aligned(pool.buffers);
    }
    pool = {};
}

}  // namespace orbu
