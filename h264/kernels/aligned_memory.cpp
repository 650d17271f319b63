#include "h264/kernels/aligned_memory.h"

#include <algorithm>
#include <cstdlib>

namespace orbu {
namespace {

// The heap's own pointer is kept just below the aligned block.
void*& heap_pointer_of(void* block) { return static_cast<void**>(block)[-1]; }

}  // namespace

void* aligned_malloc(int alignment, size_t size) {
    if (alignment < 0 || (alignment & (alignment - 1)) != 0) return nullptr;

    const size_t boundary = std::max<size_t>(alignment, sizeof(void*));
    const size_t overhead = boundary + sizeof(void*);
    if (size > SIZE_MAX - overhead) return nullptr;

    auto* heap = static_cast<uint8_t*>(std::malloc(size + overhead));
    if (!heap) return nullptr;

    uint8_t* block = heap + overhead - (reinterpret_cast<uintptr_t>(heap) + overhead) % boundary;
    heap_pointer_of(block) = heap;
    return block;
}

void aligned_free(void* block) {
    if (block) std::free(heap_pointer_of(block));
}

bool mem_desc_acquire(mem_desc* desc) {
    if (desc->external) return true;
    desc->block = desc->size != 0 ? aligned_malloc(static_cast<int>(desc->alignment), desc->size) : nullptr;
    return desc->block || desc->size == 0;
}

void mem_desc_release(mem_desc* desc) {
    if (desc->external) return;
    aligned_free(desc->block);
    desc->block = nullptr;
}

bool mem_desc_acquire_all(mem_desc* descs, int count) {
    // Every descriptor is tried, so that the release never meets a block pointer that the caller left unset.
    bool complete = true;
    for (int i = 0; i < count; ++i) complete &= mem_desc_acquire(&descs[i]);
    if (!complete) mem_desc_release_all(descs, count);
    return complete;
}

void mem_desc_release_all(mem_desc* descs, int count) {
    for (int i = count - 1; i >= 0; --i) mem_desc_release(&descs[i]);
}

}  // namespace orbu
