// The library's allocator: every block aligned and counted, and freed from its own start.
#include "h264/core/memory/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "h264/orbu.h"

namespace orbu {
namespace {

TEST(Memory, AlignsCountsAndFreesEveryBlock) {
    mem_account account{};
    EXPECT_EQ(mem_acct_init(&account), ORBU_OK);
    EXPECT_EQ(mem_acct_init(nullptr), ORBU_ERR_BAD_ARGUMENT);
    std::vector<void*> blocks;
    for (size_t size : {size_t{100}, size_t{1}, size_t{4096}, size_t{0}}) {
        void* block = mem_alloc_zeroed(size, account);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        blocks.push_back(block);
    }
    EXPECT_EQ(account.requested, 100u + 1 + 4096);
    EXPECT_EQ(account.allocated, 100u + 1 + 4096 + 4 * 16);
    for (void* block : blocks) mem_free_aligned(block);  // the sanitizers see a wrong start or a leak
    mem_free_aligned(nullptr);
}

}  // namespace
}  // namespace orbu
