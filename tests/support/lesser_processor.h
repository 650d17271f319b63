// Makes the libraries see a processor with fewer capabilities than the real one.
#pragma once

#include "h264/kernels/cpu.h"

/// While one lives, every binding, and so every encoder opened, takes only the kernels that `flags` allows.
class LesserProcessor {
public:
    static constexpr orbu::cpu_flags kPlainOnly = orbu::CPU_HAS_BASELINE;
    /// 0x4F: runs the MMX members, but none that needs the MMX extensions.
    static constexpr orbu::cpu_flags kSseWithoutSse2 =
        kPlainOnly | orbu::CPU_HAS_MMX | orbu::CPU_HAS_CMOV | orbu::CPU_HAS_SSE;

    explicit LesserProcessor(orbu::cpu_flags flags) { orbu::cpu_limit_flags(flags); }
    ~LesserProcessor() { orbu::cpu_limit_flags(orbu::CPU_HAS_ALL); }
    LesserProcessor(const LesserProcessor&) = delete;
    LesserProcessor& operator=(const LesserProcessor&) = delete;
};
