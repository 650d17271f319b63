// Aligned heap blocks, taken one by one or as a batch that succeeds or fails whole.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orbu {

/// Null when `alignment` is neither 0 nor a power of two, or without memory. Only `aligned_free` may free the block.
void* aligned_malloc(int alignment, size_t size);
/// Ignores null.
void aligned_free(void* block);

struct mem_desc {
    uint32_t reserved;
    uint32_t size;  ///< 0 asks for no block.
    uint32_t alignment;
    void* block;
    uint8_t external;  ///< Non-zero when the caller supplies the block, which is then left alone.
};

/// False only when an allocation failed.
bool mem_desc_acquire(mem_desc* desc);
void mem_desc_release(mem_desc* desc);

/// On failure no descriptor is left holding a block of its own.
bool mem_desc_acquire_all(mem_desc* descs, int count);
void mem_desc_release_all(mem_desc* descs, int count);

}  // namespace orbu
