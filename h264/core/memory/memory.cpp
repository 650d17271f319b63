/*
 * Hands out aligned blocks cut from malloc and marks the gap before each, so that the pointer
 * alone is enough to free it. Freeing leaves the accounts as they are; an owner takes its share
 * off with mem_acct_remove.
 */
#include "h264/core/memory/memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "h264/orbu.h"

namespace orbu {

namespace {

constexpr size_t kAlignment = 16;
constexpr uint8_t kFill = 0xED;

// Compares before adding, so that a total stays at UINT32_MAX instead of wrapping.
uint32_t saturated_sum(uint32_t a, size_t b) { return b > UINT32_MAX - a ? UINT32_MAX : static_cast<uint32_t>(a + b); }

}  // namespace

int mem_acct_init(mem_account* account) {
    if (!account) return ORBU_ERR_BAD_ARGUMENT;
    *account = {};
    return ORBU_OK;
}

// Before the block lie a 0 byte and then up to 15 fill bytes, which is how mem_free_aligned finds the start.
void* mem_alloc_aligned(size_t size, mem_account& account) {
    // Keeps size + kAlignment from wrapping round to a tiny allocation.
    if (size > SIZE_MAX - kAlignment) return nullptr;
    auto* raw = static_cast<uint8_t*>(std::malloc(size + kAlignment));
    if (!raw) return nullptr;
    // From 1 to 16, never 0, which leaves room for the 0 byte: an address of 8 modulo 16 gives 8,
    // an aligned one gives 16.
    const size_t lead = kAlignment - reinterpret_cast<uintptr_t>(raw) % kAlignment;
    raw[0] = 0;
    std::memset(raw + 1, kFill, lead - 1);
    account.requested = saturated_sum(account.requested, size);
    account.allocated = saturated_sum(account.allocated, size + kAlignment);
    return raw + lead;
}

void* mem_alloc_zeroed(size_t size, mem_account& account) {
    void* block = mem_alloc_aligned(size, account);
    if (block) std::memset(block, 0, size);
    return block;
}

void mem_acct_add(mem_account& to, const mem_account& amount) {
    to.requested = saturated_sum(to.requested, amount.requested);
    to.allocated = saturated_sum(to.allocated, amount.allocated);
}

void mem_acct_remove(mem_account& from, const mem_account& amount) {
    from.requested -= std::min(from.requested, amount.requested);
    from.allocated -= std::min(from.allocated, amount.allocated);
}

void mem_free_aligned(void* block) {
    if (!block) return;
    auto* p = static_cast<uint8_t*>(block) - 1;
    // Steps back over the fill to the 0 byte at the start; a lead of 8 means seven steps, and 16
    // the full fifteen.
    for (size_t step = 1; step < kAlignment && *p == kFill; ++step) --p;
    std::free(p);
}

}  // namespace orbu
