/*
 * Turns CPUID feature bits into a set of cpu_flags and uses that set to choose the routine that
 * leaves MMX state. Detection reads leaves through a caller-supplied reader, maps their bits
 * through two tables, then masks the result with a process-wide limit. Nothing is cached, so a
 * changed limit acts on the next detection but not on a hook already set.
 */
#include "h264/kernels/cpu.h"

#include <cpuid.h>
#include <cstring>
#include <span>

namespace orbu {
namespace {

constexpr uint32_t LEAF_VENDOR = 0;
constexpr uint32_t LEAF_FEATURES = 1;
constexpr uint32_t LEAF_HIGHEST_EXTENDED = 0x80000000;
constexpr uint32_t LEAF_EXTENDED_FEATURES = 0x80000001;

// One bit of a CPUID register and the flags it brings, which may be several: bit 25 of edx adds
// both SSE and CMOV.
struct feature_bit {
    uint32_t cpuid_record::*word;
    int bit;
    cpu_flags implies;
};

// SSE alone does not count as the MMX extensions, although it includes them.
constexpr feature_bit kFeatures[] = {
    {&cpuid_record::edx, 23, CPU_HAS_MMX},
    {&cpuid_record::edx, 15, CPU_HAS_CMOV},
    {&cpuid_record::edx, 25, CPU_HAS_SSE | CPU_HAS_CMOV},
    {&cpuid_record::edx, 26, CPU_SSE2},
    {&cpuid_record::edx, 28, CPU_HAS_HTT},
    {&cpuid_record::edx, 30, CPU_HAS_IA64},
    {&cpuid_record::ecx, 0, cpu_flags{CPU_SSE2} | CPU_HAS_SSE3},
};

constexpr feature_bit kExtendedFeatures[] = {
    {&cpuid_record::edx, 31, CPU_HAS_3DNOW | CPU_HAS_MMX},
    {&cpuid_record::edx, 30, CPU_HAS_3DNOWEXT},
    {&cpuid_record::edx, 22, CPU_MMXEXT},
};

cpu_flags allowed_flags = CPU_HAS_ALL;

cpuid_record read_leaf(cpuid_reader* cpuid, uint32_t leaf) {
    // Zeroed first, so a reader that fills in nothing reports no features.
    cpuid_record record{};
    cpuid(leaf, &record);
    return record;
}

cpu_flags implied_flags(const cpuid_record& record, std::span<const feature_bit> features) {
    cpu_flags flags = 0;
    for (const feature_bit& feature : features) {
        // The shift binds tighter than the mask: with edx 0x02000000 and bit 25, the shift gives 1
        // and the flags are added.
        if (record.*feature.word >> feature.bit & 1) flags |= feature.implies;
    }
    return flags;
}

}  // namespace

bool cpu_has_cpuid() {
#if defined(__i386__)
    // A processor has the instruction when it lets the ID bit (21) of EFLAGS be toggled.
    uint32_t original, toggled;
    // The original EFLAGS are pushed back at the end, so the probe leaves the ID bit as it found
    // it.
    asm volatile(
        "pushfl\n\t"
        "popl %0\n\t"
        "movl %0, %1\n\t"
        "xorl $0x200000, %1\n\t"
        "pushl %1\n\t"
        "popfl\n\t"
        "pushfl\n\t"
        "popl %1\n\t"
        "pushl %0\n\t"
        "popfl"
        : "=&r"(original), "=&r"(toggled)
        :
        : "cc");
    return ((original ^ toggled) & 0x200000) != 0;
#else
    return true;  // every 64-bit processor has it
#endif
}

void cpu_cpuid(uint32_t leaf, cpuid_record* record) {
    __cpuid(leaf, record->eax, record->ebx, record->ecx, record->edx);
}

bool cpu_vendor_equals(const cpuid_record* leaf0, const char* vendor) {
    // CPUID spreads the vendor's twelve characters over ebx, edx and ecx, in that order, without a
    // terminator; hence the bounded comparison.
    const uint32_t text[] = {leaf0->ebx, leaf0->edx, leaf0->ecx};
    return std::strncmp(reinterpret_cast<const char*>(text), vendor, sizeof text) == 0;
}

cpu_flags cpu_flags_from_cpuid(cpuid_reader* cpuid) {
    if (!cpuid) return CPU_HAS_BASELINE;

    const cpuid_record vendor = read_leaf(cpuid, LEAF_VENDOR);
    cpu_flags flags = CPU_HAS_BASELINE | implied_flags(read_leaf(cpuid, LEAF_FEATURES), kFeatures);
    // The vendor test comes first, so other processors are not asked for extended leaves.
    if (cpu_vendor_equals(&vendor, "AuthenticAMD") &&
        read_leaf(cpuid, LEAF_HIGHEST_EXTENDED).eax > LEAF_EXTENDED_FEATURES) {
        flags |= implied_flags(read_leaf(cpuid, LEAF_EXTENDED_FEATURES), kExtendedFeatures);
    }
    return flags;
}

void cpu_detect_flags(cpu_flags* flags) {
    if (flags) *flags = cpu_flags_from_cpuid(cpu_has_cpuid() ? cpu_cpuid : nullptr) & allowed_flags;
}

// Call before dsp_init_emms, which reads the limit once. The baseline cannot be masked out.
void cpu_limit_flags(cpu_flags allowed) { allowed_flags = allowed | CPU_HAS_BASELINE; }

// True when any flag of the mask is present, not necessarily all.
bool cpu_flags_test(const cpu_flags* flags, cpu_flags mask) { return flags && (*flags & mask) != 0; }

bool cpu_flags_equal(const cpu_flags* a, const cpu_flags* b) { return a && b ? *a == *b : a == b; }

// A null on either side counts as satisfied.
bool cpu_flags_subset(const cpu_flags* need, const cpu_flags* have) { return !need || !have || (*need & ~*have) == 0; }

// Compares numeric values, not sets: 4 is greater than 3 though they share no flag.
bool cpu_flags_greater(const cpu_flags* a, const cpu_flags* b) { return a && b && *a > *b; }

bool cpu_flags_clear(cpu_flags* flags) {
    const cpu_flags none = 0;
    return cpu_flags_copy(&none, flags);
}

bool cpu_flags_copy(const cpu_flags* from, cpu_flags* to) {
    if (!from || !to) return false;
    *to = *from;
    return true;
}

[[gnu::target("mmx")]] void cpu_emms() { __builtin_ia32_emms(); }

void cpu_emms_none() {}

bool dsp_init_emms() {
    cpu_flags flags = 0;
    cpu_detect_flags(&flags);
    dsp_emms_hook = cpu_flags_test(&flags, CPU_HAS_MMX) ? cpu_emms : dsp_emms_none;
    return true;
}

}  // namespace orbu
