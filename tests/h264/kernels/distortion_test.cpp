/*
 * Runs the SAD and SSD kernels on small blocks whose sums are known by arithmetic or from the
 * plain C templates. members_of looks a slot's address up in dsp_registry and returns the members
 * whose flags the processor has, so the tests call those directly instead of whatever the slot
 * holds. The bounded SAD is also checked for where it stops early.
 */
#include <array>
#include <gtest/gtest.h>
#include <vector>

#include "h264/kernels/distortion.h"
#include "h264/kernels/registry.h"

using namespace orbu;

namespace {

/// Every member of an entry that this processor runs.
template <class Kernel>
std::vector<Kernel*> members_of(Kernel*& slot) {
    cpu_flags flags = 0;
    cpu_detect_flags(&flags);
    std::vector<Kernel*> members;
    for (dsp_dispatch_entry* const* entry = dsp_registry; *entry; ++entry) {
        // Entries are matched by the slot's address, so callers must pass the global slot itself;
        // a copy of its pointer would match nothing and give an empty list.
        if ((*entry)->slot != static_cast<void*>(&slot)) continue;
        for (uint32_t i = 0; i < (*entry)->count; ++i) {
            const dsp_candidate& candidate = (*entry)->candidates[i];
            if (cpu_flags_subset(&candidate.mask, &flags))
                members.push_back(reinterpret_cast<Kernel*>(candidate.function));
        }
    }
    return members;
}

TEST(Distortion, OppositeExtremesGiveTheLargestSumsWithEveryMember) {
    alignas(16) std::array<uint8_t, 256> white, black{};
    // 255 against 0 is the largest difference: 256 * 255 = 65280 just fits 16 unsigned bits, while
    // 256 * 255 * 255 = 16646400 needs 24.
    white.fill(255);
    for (sad_kernel* sad_member : members_of(sad_16x16))
        EXPECT_EQ(sad_member(white.data(), 16, black.data(), 16), 65280);
    for (ssd_kernel* ssd_member : members_of(ssd_16x16)) {
        EXPECT_EQ(ssd_member(white.data(), 16, black.data(), 16), 16646400);
        EXPECT_EQ(ssd_member(white.data(), 16, white.data(), 16), 0);
    }
    dsp_emms_hook();
}

TEST(Distortion, AnEightBySixteenBlockIsItsTwoHalves) {
    std::array<uint8_t, 128> a, b;
    for (int i = 0; i < 128; ++i) {
        a[i] = static_cast<uint8_t>(i * 37);
        b[i] = static_cast<uint8_t>(255 - i * 11);
    }
    const auto halves = ssd_c<8, 8>(a.data(), 8, b.data(), 8) + ssd_c<8, 8>(a.data() + 64, 8, b.data() + 64, 8);
    for (ssd_kernel* member : members_of(ssd_8x16)) EXPECT_EQ(member(a.data(), 8, b.data(), 8), halves);
    // A dimension of zero or below leaves nothing to sum.
    EXPECT_EQ(sad_wxh_c(a.data(), 8, b.data(), 8, 0, 16), 0);
    EXPECT_EQ(ssd_wxh_c(a.data(), 8, b.data(), 8, 8, -1), 0);
    dsp_emms_hook();
}

// Each quadrant differs by its own amount, so that a sum read from the wrong half or the wrong rows shows.
TEST(Distortion, TheQuadrantSumsAreTheFourEightByEightSads) {
    constexpr int kStrideA = 16, kStrideB = 24;
    constexpr int kDifferences[4] = {1, 7, 60, 255};
    alignas(16) std::array<uint8_t, kStrideA * 16> a{};
    std::array<uint8_t, kStrideB * 16> b{};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const int q = 2 * (y / 8) + x / 8;
            // The remainder is at most 189, so adding up to 60 cannot wrap and each sample differs
            // by exactly its quadrant's amount; a difference of 255 is possible only between 255
            // and 0.
            a[y * kStrideA + x] = static_cast<uint8_t>(q == 3 ? 255 : (x * 13 + y * 7) % 190);
            b[y * kStrideB + x] = static_cast<uint8_t>(q == 3 ? 0 : a[y * kStrideA + x] + kDifferences[q]);
        }
    }
    for (sad_quadrants_kernel* member : members_of(sad_16x16_quadrants)) {
        // Starting at 1 shows up a member that adds to the old contents instead of storing.
        uint16_t sums[4] = {1, 1, 1, 1};
        member(a.data(), kStrideA, b.data(), kStrideB, sums);
        for (int q = 0; q < 4; ++q) EXPECT_EQ(sums[q], 64 * kDifferences[q]) << "quadrant " << q;
    }
}

// Every sample differs by one, so that each fourth row adds 64: the sum comes back whole below the limit, and as it
// stands at the first check that reaches it otherwise.
TEST(Distortion, TheBoundedSadStopsAtTheFirstCheckThatReachesItsLimit) {
    alignas(16) std::array<uint8_t, 256> a;
    std::array<uint8_t, 256> b;
    for (int i = 0; i < 256; ++i) {
        a[i] = static_cast<uint8_t>(i % 200);
        b[i] = static_cast<uint8_t>(a[i] + 1);
    }
    // With limit 65 the first check sees 64 and goes on, and the second returns 128. Limits of
    // zero or below still return 64, after the first four rows.
    const struct {
        int limit, sum;
    } cases[] = {{-5, 64}, {0, 64}, {64, 64}, {65, 128}, {192, 192}, {193, 256}, {256, 256}, {257, 256}, {100000, 256}};
    for (sad_below_kernel* member : members_of(sad_16x16_below)) {
        for (const auto& c : cases) EXPECT_EQ(member(a.data(), 16, b.data(), 16, c.limit), c.sum) << c.limit;
    }
}

}  // namespace
