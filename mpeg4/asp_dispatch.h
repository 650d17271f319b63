// The dispatch list of the MPEG-4 library: every kernel slot with its members, bound by the H.264 library's rule
// (of the members the processor can run, the one with the highest feature mask).
#pragma once

#include "h264/kernels/dispatch.h"
#include "mpeg4/asp_encoder.h"

inline constexpr int ASP_DISPATCH_SLOTS = 34;

// Null-terminated, in slot order.
extern orbu::dsp_dispatch_entry* const asp_dispatch_list[];

// Binds every slot for this processor and fills the encoder's chroma interpolation table. Call it before the first
// kernel; it may run again at any time.
void asp_kernels_init(asp_encoder* enc);
