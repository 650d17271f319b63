// What the processor can do, and the hook that leaves the MMX state.
#pragma once

#include <cstdint>

namespace orbu {

using cpu_flags = uint32_t;

enum : cpu_flags {
    CPU_HAS_BASELINE = 0x3,
    CPU_HAS_MMX = 0x4,
    CPU_HAS_CMOV = 0x8,
    CPU_HAS_MMXEXT = 0x10,
    CPU_HAS_SSE2 = 0x20,
    CPU_HAS_SSE = 0x40,
    CPU_HAS_SSE3 = 0x80,
    CPU_HAS_3DNOW = 0x100,
    CPU_HAS_3DNOWEXT = 0x200,
    CPU_HAS_HTT = 0x400,
    CPU_HAS_IA64 = 0x800,
    CPU_HAS_ALL = 0xFFFFFFFF,
};

/// What a kernel needs. Of the kernels that can run, the one with the numerically highest mask is chosen.
enum : cpu_flags {
    CPU_C = 0x1,
    CPU_MMX = CPU_HAS_MMX,
    CPU_MMXEXT = CPU_MMX | CPU_HAS_MMXEXT,
    CPU_MMXEXT_CMOV = CPU_MMXEXT | CPU_HAS_CMOV,
    CPU_SSE2 = CPU_MMXEXT | CPU_HAS_SSE | CPU_HAS_SSE2,
};

struct cpuid_record {
    uint32_t eax, ecx, edx, ebx;
};

using cpuid_reader = void(uint32_t leaf, cpuid_record* record);

bool cpu_has_cpuid();
void cpu_cpuid(uint32_t leaf, cpuid_record* record);

/// Compares the vendor string of a leaf-0 record with 12 characters.
bool cpu_vendor_equals(const cpuid_record* leaf0, const char* vendor);

/// The capabilities of the processor that answers as `cpuid` does, from its leaf 0, leaf 1 and, on AMD processors,
/// its extended leaves; null stands for one without the instruction.
cpu_flags cpu_flags_from_cpuid(cpuid_reader* cpuid);

/// This processor's capabilities. Does nothing for a null pointer.
void cpu_detect_flags(cpu_flags* flags);

/// For tests and measurements: from now on detection reports only capabilities within `allowed`, so the next binding
/// takes the kernels of a lesser processor. `CPU_HAS_BASELINE` leaves the plain ones; `CPU_HAS_ALL` lifts the limit.
/// Like the bindings, the limit is process-wide and unsynchronised.
void cpu_limit_flags(cpu_flags allowed);

/// True when any bit of the mask is set; false for null.
bool cpu_flags_test(const cpu_flags* flags, cpu_flags mask);
/// True for equal words, and for two null pointers.
bool cpu_flags_equal(const cpu_flags* a, const cpu_flags* b);
/// True when `have` holds every bit of `need`, and when either is null.
bool cpu_flags_subset(const cpu_flags* need, const cpu_flags* have);
// These three give false for a null pointer.
bool cpu_flags_greater(const cpu_flags* a, const cpu_flags* b);
bool cpu_flags_clear(cpu_flags* flags);
bool cpu_flags_copy(const cpu_flags* from, cpu_flags* to);

void cpu_emms();
void cpu_emms_none();

/// MMX shares its registers with x87 arithmetic and no kernel cleans up after itself: call this between any kernel
/// and the next floating-point code, the caller's included.
inline void (*dsp_emms_hook)() = cpu_emms_none;
/// What the hook returns to on a processor without MMX.
inline void (*dsp_emms_none)() = cpu_emms_none;

/// Sets the hook to suit the processor. Returns true.
bool dsp_init_emms();

}  // namespace orbu
