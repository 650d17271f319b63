/*
 * Checks the path by which cpuid words become a set of flags and the flags pick the function
 * behind a kernel slot. Detection runs on a fake cpuid, selection on small entries of probe
 * functions, and the real registry is then checked for its order and bound under reduced
 * processors. The slots, probe_slot and current_processor are globals, so what one test binds
 * stays for the next. Kernels are called after dsp_dispatch_init has bound them and dsp_init_emms
 * has chosen the hook, which has to run between MMX code and floating point.
 */
#include <array>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include "h264/kernels/block_statistics.h"
#include "h264/kernels/cpu.h"
#include "h264/kernels/deblock_edges.h"
#include "h264/kernels/dispatch.h"
#include "h264/kernels/distortion.h"
#include "h264/kernels/inter_prediction.h"
#include "h264/kernels/intra16x16.h"
#include "h264/kernels/planes.h"
#include "h264/kernels/registry.h"
#include "h264/kernels/transform.h"
#include "tests/support/lesser_processor.h"

using namespace orbu;

namespace {

// A processor as cpuid describes it: the records of the leaves it answers, the leaves it was asked for.
struct FakeProcessor {
    // A leaf that is not listed reads as all zeros.
    std::map<uint32_t, cpuid_record> leaves;
    // Lets a test prove that a leaf was left alone, which the resulting flags cannot show.
    std::set<uint32_t> asked;
};

// The cpuid callback has no context argument, so the processor reaches it through this global.
// flags_of sets it before each detection, and the processor must live until that call returns.
FakeProcessor* current_processor = nullptr;

void fake_cpuid(uint32_t leaf, cpuid_record* record) {
    current_processor->asked.insert(leaf);
    const auto found = current_processor->leaves.find(leaf);
    *record = found != current_processor->leaves.end() ? found->second : cpuid_record{};
}

// The vendor text is EBX, EDX, ECX.
constexpr cpuid_record kIntel = {1, 0x6C65746E, 0x49656E69, 0x756E6547};
// The fields run EAX, ECX, EDX, EBX, so the text is read from the last field, then the third, then
// the second, low byte first: "Auth", "enti", "cAMD".
constexpr cpuid_record kAmd = {1, 0x444D4163, 0x69746E65, 0x68747541};

// Unsigned, so that bit(31) is well defined.
constexpr uint32_t bit(int n) { return uint32_t{1} << n; }

cpu_flags flags_of(FakeProcessor& processor) {
    current_processor = &processor;
    return cpu_flags_from_cpuid(fake_cpuid);
}

// The words of leaf 1 and of the extended leaves, with the flags they should give.
// highest_extended is what leaf 0x80000000 returns in EAX.
struct DetectionCase {
    const char* processor;
    cpuid_record vendor;
    uint32_t edx, ecx;
    uint32_t highest_extended, extended_edx;
    cpu_flags expected;
};

TEST(CpuDetection, DerivesTheFlagsFromTheCpuidWords) {
    // Reading the cases against each other gives the flags: 0x3 is there even without cpuid, MMX
    // adds 0x4, CMOV 0x8, SSE 0x40 and SSE2 0x30. So the Pentium III gets 0x3 + 0x4 + 0x8 + 0x40 =
    // 0x4F. The MMX extensions, 0x10, come with SSE2 on Intel, and on AMD also from bit 22 of the
    // extended EDX.
    constexpr uint32_t kMmx = bit(23), kCmov = bit(15), kSse = bit(25), kSse2 = bit(26);
    const DetectionCase cases[] = {
        {"Pentium MMX", kIntel, kMmx, 0, 0, 0, 0x7},
        {"Pentium III", kIntel, kMmx | kCmov | kSse, 0, 0, 0, 0x4F},
        {"Pentium 4", kIntel, kMmx | kCmov | kSse | kSse2 | bit(28), 0, 0, 0, 0x47F},
        {"SSE3", kIntel, kMmx | kCmov | kSse | kSse2, 1, 0, 0, 0xFF},
        {"leaf 1 EDX bit 30", kIntel, bit(30), 0, 0, 0, 0x803},
        {"Intel with AMD extension bits", kIntel, kMmx, 0, 0x80000008, bit(22) | bit(31), 0x7},
        {"Athlon", kAmd, kMmx | kCmov, 0, 0x80000008, bit(31) | bit(30) | bit(22), 0x31F},
        {"AMD extensions without 3DNow!", kAmd, kMmx, 0, 0x80000002, bit(22), 0x17},
        {"AMD whose highest extended leaf is 0x80000001", kAmd, kMmx | kCmov, 0, 0x80000001, bit(22), 0xF},
    };
    for (const DetectionCase& c : cases) {
        // A new processor for each case, so that the set of asked leaves starts empty.
        FakeProcessor processor;
        processor.leaves = {{0, c.vendor},
                            {1, {0, c.ecx, c.edx, 0}},
                            {0x80000000, {c.highest_extended, 0, 0, 0}},
                            {0x80000001, {0, 0, c.extended_edx, 0}}};
        EXPECT_EQ(flags_of(processor), c.expected) << c.processor;
        // The extended word is read only for AMD, and only if the highest extended leaf is above
        // 0x80000001. At exactly 0x80000001 the leaf is not asked, and bit 22 adds nothing to the
        // 0xF.
        EXPECT_EQ(processor.asked.count(0x80000001), c.vendor.ebx == kAmd.ebx && c.highest_extended > 0x80000001)
            << c.processor;
    }
    EXPECT_EQ(cpu_flags_from_cpuid(nullptr), 0x3U) << "no cpuid";
}

TEST(CpuDetection, ComparesTheVendorText) {
    EXPECT_TRUE(cpu_vendor_equals(&kAmd, "AuthenticAMD"));
    EXPECT_FALSE(cpu_vendor_equals(&kIntel, "AuthenticAMD"));
    EXPECT_TRUE(cpu_vendor_equals(&kIntel, "GenuineIntel"));
}

// Runs on the real processor, so the machine that runs the tests needs MMX.
TEST(CpuDetection, ThisProcessorHasCpuidAndMmx) {
    ASSERT_TRUE(cpu_has_cpuid());
    cpu_flags flags = 0;
    cpu_detect_flags(&flags);
    EXPECT_TRUE(cpu_flags_test(&flags, CPU_HAS_MMX));
    cpu_detect_flags(nullptr);  // writes nothing, and must not fault
}

// Null does not mean the same to all of these: it fails a test, equals only another null, and
// satisfies the subset check on either side, even as the superset of 0x74.
TEST(CpuFlags, TreatNullPointersAsTheirContractsSay) {
    cpu_flags a = 0x14, b = 0x74, copy = 0;
    EXPECT_TRUE(cpu_flags_test(&a, 0x10));
    EXPECT_FALSE(cpu_flags_test(&a, 0x20));
    EXPECT_FALSE(cpu_flags_test(nullptr, CPU_HAS_ALL));
    EXPECT_TRUE(cpu_flags_equal(nullptr, nullptr));
    EXPECT_FALSE(cpu_flags_equal(&a, nullptr));
    EXPECT_TRUE(cpu_flags_subset(&a, &b));
    EXPECT_FALSE(cpu_flags_subset(&b, &a));
    EXPECT_TRUE(cpu_flags_subset(nullptr, &a));
    EXPECT_TRUE(cpu_flags_subset(&b, nullptr));
    EXPECT_TRUE(cpu_flags_greater(&b, &a));
    EXPECT_FALSE(cpu_flags_greater(&a, &b));
    EXPECT_TRUE(cpu_flags_copy(&b, &copy));
    EXPECT_EQ(copy, 0x74U);
    EXPECT_FALSE(cpu_flags_copy(nullptr, &copy));
    EXPECT_TRUE(cpu_flags_clear(&copy));
    EXPECT_EQ(copy, 0U);
    EXPECT_FALSE(cpu_flags_clear(nullptr));
}

// Members that only say who they are.
using probe = int(const uint8_t*, int, const uint8_t*, int);
int first(const uint8_t*, int, const uint8_t*, int) { return 1; }
int second(const uint8_t*, int, const uint8_t*, int) { return 2; }
int third(const uint8_t*, int, const uint8_t*, int) { return 3; }
// A global because dsp_entry takes the slot as a template argument, which needs an object with
// static storage.
probe* probe_slot = nullptr;

TEST(DspSelection, TakesTheHighestCoveredMaskAndTheFirstOfEquals) {
    // Candidates keep the order written here. Two share the mask 0x14 but return different
    // numbers, so the result shows which of them won.
    dsp_dispatch_entry* entry = dsp_entry<probe_slot, dsp_member<first, 0x14>, dsp_member<second, 0x74>,
                                          dsp_member<third, 0x14>, dsp_member<first, 0>, dsp_member<third, CPU_C>>;
    const auto chosen = [&](cpu_flags flags) {
        const dsp_candidate* candidate = dsp_select_candidate(entry, &flags);
        // Candidates store a generic function pointer; it has to be cast back to its real type
        // before the call. 0 stands for no candidate.
        return candidate ? reinterpret_cast<probe*>(candidate->function)(nullptr, 0, nullptr, 0) : 0;
    };
    // 0x7F covers both 0x74 and 0x14, and the higher wins although it is listed second. 0x1F lacks
    // 0x20 and 0x40, so 0x74 drops out; 0x3 lacks 0x4, which leaves the CPU_C member.
    EXPECT_EQ(chosen(0x7F), 2);
    EXPECT_EQ(chosen(0x1F), 1) << "the first of two equal masks";
    EXPECT_EQ(chosen(0x3), 3);
    EXPECT_EQ(chosen(0x0), 0) << "a mask of 0 never wins";

    const cpu_flags flags = 0x7F;
    EXPECT_EQ(dsp_select_candidate(nullptr, &flags), nullptr);
    EXPECT_EQ(dsp_select_candidate(entry, nullptr), nullptr);
    const cpu_flags exact = 0x14;
    // The exact search wants equality, not coverage: 0x14 finds the first of its two holders,
    // while 0x7F covers every mask here and finds none.
    EXPECT_EQ(dsp_find_candidate_exact(entry, &exact), &entry->candidates[0]);
    EXPECT_EQ(dsp_find_candidate_exact(entry, &flags), nullptr);
    EXPECT_EQ(dsp_find_candidate_exact(entry, nullptr), nullptr);
}

TEST(DspSelection, BindsSlotsAndKeepsThemWhenNothingFits) {
    dsp_dispatch_entry* entry = dsp_entry<probe_slot, dsp_member<second, 0x74>, dsp_member<first, CPU_C>>;
    const cpu_flags sse2 = 0x7F, none = 0;
    ASSERT_TRUE(dsp_entry_select(entry, &sse2));
    EXPECT_EQ(probe_slot(nullptr, 0, nullptr, 0), 2);
    cpu_flags mask = 0;
    ASSERT_TRUE(dsp_entry_get_chosen_mask(entry, &mask));
    EXPECT_EQ(mask, 0x74U);

    // With no flags not even CPU_C is covered. The failed selection must leave both the slot and
    // the recorded choice as they were, or callers would jump through a null or stale pointer.
    EXPECT_FALSE(dsp_entry_select(entry, &none));
    EXPECT_EQ(probe_slot(nullptr, 0, nullptr, 0), 2) << "unchanged";
    EXPECT_EQ(dsp_entry_get_chosen(entry), &entry->candidates[0]);

    // A function set by hand belongs to no candidate, so the recorded choice is cleared and asking
    // for its mask fails, while the slot itself still reports the function.
    dsp_entry_set(entry, reinterpret_cast<dsp_function>(third));
    EXPECT_EQ(probe_slot(nullptr, 0, nullptr, 0), 3);
    EXPECT_EQ(dsp_entry_get_chosen(entry), nullptr);
    EXPECT_FALSE(dsp_entry_get_chosen_mask(entry, &mask));
    EXPECT_EQ(dsp_entry_get_function(entry), reinterpret_cast<dsp_function>(third));
    EXPECT_EQ(dsp_entry_get_function(nullptr), nullptr);

    // The list ends at a null entry. One that holds nothing else succeeds with no work, but a null
    // list is a failure.
    dsp_dispatch_entry* const empty[] = {nullptr};
    EXPECT_TRUE(dsp_dispatch_init(empty));
    EXPECT_FALSE(dsp_dispatch_init(nullptr));
}

// The SIMD members of the registry by slot, in the registry's order of slots and of members; every other slot has its
// plain member alone.
struct SimdMembers {
    // The address of the slot variable, not of the function in it, so it stays the same whatever
    // is bound.
    void* slot;
    std::vector<cpu_flags> masks;
};
// A mask lists all the flags a member needs: 0x14 is MMX with its extensions, 0x1C adds CMOV, and
// 0x74 adds the SSE and SSE2 flags to 0x14.
const SimdMembers kSimdMembers[] = {
    {.slot = &avg_16x16, .masks = {0x14, 0x74}},
    {.slot = &avg_16x8, .masks = {0x14, 0x74}},
    {.slot = &avg_8x16, .masks = {0x14}},
    {.slot = &avg_8x4, .masks = {0x14}},
    {.slot = &avg_8x8, .masks = {0x14}},
    {.slot = &deblock_chroma_h_inner, .masks = {0x14}},
    {.slot = &deblock_luma_h_mb_edge, .masks = {0x74}},
    {.slot = &deblock_luma_h_inner, .masks = {0x74}},
    {.slot = &deblock_luma_v_mb_edge, .masks = {0x74}},
    {.slot = &deblock_luma_v_inner, .masks = {0x74}},
    {.slot = &hpel_filter, .masks = {0x4, 0x74}},
    {.slot = &pred16x16_v, .masks = {0x4}},
    {.slot = &idct4x4_add, .masks = {0x4}},
    {.slot = &idct4x4_add_ssd, .masks = {0x4}},
    {.slot = &pixel_activity_16x16, .masks = {0x14, 0x74}},
    {.slot = &pixel_mean_16x16, .masks = {0x14}},
    {.slot = &pixel_mean_8x8, .masks = {0x14}},
    {.slot = &sad_16x16, .masks = {0x14, 0x74}},
    {.slot = &sad_16x8, .masks = {0x14, 0x74}},
    {.slot = &sad_4x4, .masks = {0x14}},
    {.slot = &sad_8x16, .masks = {0x14, 0x74}},
    {.slot = &sad_8x8, .masks = {0x14, 0x74}},
    {.slot = &intra16x16_cost_dc, .masks = {0x14}},
    {.slot = &intra16x16_cost_h, .masks = {0x14}},
    {.slot = &intra16x16_cost_v, .masks = {0x14}},
    {.slot = &weight_wxh, .masks = {0x14}},
    {.slot = &weight_16x16, .masks = {0x14}},
    {.slot = &weight_16x8, .masks = {0x14}},
    {.slot = &weight_8x16, .masks = {0x14}},
    {.slot = &weight_8x4, .masks = {0x14}},
    {.slot = &weight_8x8, .masks = {0x14}},
    {.slot = &ssd_16x16, .masks = {0x4}},
    {.slot = &ssd_16x8, .masks = {0x4}},
    {.slot = &ssd_4x4, .masks = {0x4}},
    {.slot = &ssd_8x16, .masks = {0x4}},
    {.slot = &ssd_8x8, .masks = {0x4}},
    {.slot = &dct4x4_residual, .masks = {0x4}},
    {.slot = &block4x4_encode_inter, .masks = {0x1C}},
    {.slot = &block4x4_encode_intra, .masks = {0x1C}},
    {.slot = &block4x4_encode_ssd_inter, .masks = {0x1C}},
    {.slot = &block4x4_encode_ssd_intra, .masks = {0x1C}},
    {.slot = &sad_16x16_quadrants, .masks = {0x74}},
    {.slot = &sad_16x16_below, .masks = {0x74}},
};

TEST(DspRegistry, ListsEverySlotOnceWithItsMembersInOrder) {
    std::set<void*> slots;
    int members = 0;
    // Advances only on a match, so a slot out of place stops it, and the later SIMD slots then
    // fail as well; the first failure is the one to look at.
    size_t next_simd = 0;  // the SIMD slots must come in the table's order
    for (int i = 0; i < DSP_SLOT_COUNT; ++i) {
        const dsp_dispatch_entry& entry = *dsp_registry[i];
        ASSERT_GE(entry.count, 1U);
        // The plain member comes last and is present in each entry, so any processor with the
        // basic flags can bind the slot.
        EXPECT_EQ(entry.candidates[entry.count - 1].mask, CPU_C) << "entry " << i;
        EXPECT_TRUE(slots.insert(entry.slot).second) << "entry " << i;
        std::vector<cpu_flags> masks;
        // Stops before the last candidate, the plain one checked above.
        for (uint32_t m = 0; m + 1 < entry.count; ++m) masks.push_back(entry.candidates[m].mask);
        const bool simd = next_simd < std::size(kSimdMembers) && kSimdMembers[next_simd].slot == entry.slot;
        EXPECT_EQ(masks, simd ? kSimdMembers[next_simd].masks : std::vector<cpu_flags>{}) << "entry " << i;
        if (simd) ++next_simd;
        members += static_cast<int>(masks.size());
    }
    EXPECT_EQ(next_simd, std::size(kSimdMembers)) << "a SIMD slot missing or out of order";
    // dsp_dispatch_init finds the end of the registry by this null.
    EXPECT_EQ(dsp_registry[DSP_SLOT_COUNT], nullptr);
    // The table's 39, and our SSE2 members for the 16x8, 8x16, 8x8, quadrant and bounded SADs, the 16-wide averages,
    // the macroblock activity and the luma edges.
    EXPECT_EQ(members, 51);
    // Fixed positions catch a plain slot that is added or removed ahead of them, which the table
    // of SIMD members would not notice.
    EXPECT_EQ(dsp_registry[31]->slot, static_cast<void*>(&hpel_filter));
    EXPECT_EQ(dsp_registry[54]->slot, static_cast<void*>(&sad_16x16));
    EXPECT_EQ(dsp_registry[96]->slot, static_cast<void*>(&biweight_implicit_8x8));
}

TEST(DspRegistry, BindsALesserProcessorsMembers) {
    {
        // MMX is there but its extensions are not, so members with mask 0x4 are bound, while those
        // with 0x14 and 0x1C give way to the plain ones.
        LesserProcessor pentium3(LesserProcessor::kSseWithoutSse2);
        ASSERT_TRUE(dsp_dispatch_init(dsp_registry));
        EXPECT_EQ(hpel_filter, hpel_filter_mmx);
        EXPECT_EQ(idct4x4_add, idct4x4_add_mmx);
        EXPECT_EQ(ssd_16x16, (ssd_mmx<16, 16>));
        EXPECT_EQ(sad_16x16, (sad_c<16, 16>)) << "no MMX extensions without SSE2";
        EXPECT_EQ(avg_16x16, (avg_c<16, 16>));
        EXPECT_EQ(block4x4_encode_intra, block4x4_encode_intra_c);
        EXPECT_TRUE(dsp_init_emms());
        EXPECT_EQ(dsp_emms_hook, cpu_emms);
    }
    {
        LesserProcessor plain(LesserProcessor::kPlainOnly);
        ASSERT_TRUE(dsp_dispatch_init(dsp_registry));
        for (int i = 0; i < DSP_SLOT_COUNT; ++i) {
            EXPECT_EQ(dsp_entry_get_chosen(dsp_registry[i])->mask, CPU_C) << "entry " << i;
        }
        // The hook is chosen apart from the slots, so it has to be set again after each new
        // binding; without MMX it becomes the empty one.
        dsp_init_emms();
        EXPECT_EQ(dsp_emms_hook, dsp_emms_none);
    }
    // Both lesser processors are out of scope, so this binds for the real one again. Without it
    // the tests that follow would run on plain members only.
    ASSERT_TRUE(dsp_dispatch_init(dsp_registry));
    dsp_init_emms();
    cpu_flags flags = 0;
    cpu_detect_flags(&flags);
    if (cpu_flags_test(&flags, CPU_HAS_SSE2)) {
        EXPECT_EQ(sad_16x16, sad_16x16_sse2);
        EXPECT_EQ(hpel_filter, hpel_filter_sse2);
        // This slot has no SSE2 member, so its 0x1C one is the best even here.
        EXPECT_EQ(block4x4_encode_inter, block4x4_encode_inter_mmx);
    }
}

// In a 32-bit build MMX shares the x87 registers: without the hook, the next x87 load overflows its stack.
TEST(DspRegistry, TheHookHandsTheRegistersBackToFloatingPoint) {
    ASSERT_TRUE(dsp_dispatch_init(dsp_registry));
    ASSERT_TRUE(dsp_init_emms());
    // Only the first sample differs, by 1, so the sum of squares is 1.
    const uint8_t a[256] = {1}, b[256] = {};
    EXPECT_EQ(ssd_16x16(a, 16, b, 16), 1);
    dsp_emms_hook();
    // volatile keeps the compiler from working out the result beforehand, so real floating-point
    // loads follow the hook. 1.5 × 2 + 2 = 5 is exact in binary, which allows the plain
    // comparison.
    volatile double x = 1.5, y = 2.0;
    EXPECT_EQ(x * y + y, 5.0);
}

}  // namespace
