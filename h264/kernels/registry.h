// Every kernel slot of the H.264 encoder, with its members.
#pragma once

#include "h264/kernels/dispatch.h"

namespace orbu {

/// The number of kernel slots.
inline constexpr int DSP_SLOT_COUNT = 99;

/// Null-terminated. Call `dsp_init_emms()` and `dsp_dispatch_init(dsp_registry)` before the first kernel.
extern dsp_dispatch_entry* const dsp_registry[];

}  // namespace orbu
