// The library's allocator: 16-byte-aligned blocks, counted per encoder.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orbu {

struct mem_account {
    uint32_t requested;
    uint32_t allocated;  // with what alignment adds
};

// ORBU_ERR_BAD_ARGUMENT when the account cannot be written.
int mem_acct_init(mem_account* account);

// Null when there is no memory; the account is then unchanged.
void* mem_alloc_aligned(size_t size, mem_account& account);
void* mem_alloc_zeroed(size_t size, mem_account& account);

// Ignores null.
void mem_free_aligned(void* block);

// For an owner that frees its blocks before the account's holder ends: adds what its blocks took to `to`, and takes
// it away again when they are freed, so that the account tells what is held.
void mem_acct_add(mem_account& to, const mem_account& amount);
void mem_acct_remove(mem_account& from, const mem_account& amount);

template <typename T>
T* mem_alloc_array(size_t count, mem_account& account) {
    return static_cast<T*>(mem_alloc_zeroed(count * sizeof(T), account));  // NOLINT(bugprone-sizeof-expression)
}

}  // namespace orbu
