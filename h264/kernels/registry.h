// Every kernel slot of the H.264 encoder, with its members.
#pragma once

#include "h264/kernels/dispatch.h"

namespace orbu {

/// Null-terminated. Call `dsp_init_emms()` and `dsp_dispatch_init(dsp_registry)` before the first kernel.
extern dsp_dispatch_entry* const dsp_registry[];

}  // namespace orbu
