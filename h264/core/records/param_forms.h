// The two fields that an encoder's copy of the parameter block holds in an internal form, one step from the caller's:
// the deblocking strength one lower, the chroma QP offset one higher. Validation makes the internal form and
// orbu_get_params hands the caller's form back; the coding reads the copy through the names below.
#pragma once

#include "h264/orbu.h"

namespace orbu {

// What validation adds to the caller's value, before it clamps the sum to the range of the internal form.
constexpr int DEBLOCKING_STRENGTH_STEP = -1;
constexpr int CHROMA_OFFSET_STEP = 1;

// The bounds of both forms of each.
constexpr int DEBLOCKING_STRENGTH_LIMIT = 6;
constexpr int CHROMA_OFFSET_LIMIT = 12;

// The strength in the internal form; a slice's filter offsets are twice it, with the adaptive term added first.
inline int deblocking_strength(const orbu_params& params) { return params.nDeblockingStrength; }

// chroma_qp_index_offset (7.4.2.2): the chroma offset in the internal form, as the picture parameter set carries it.
inline int chroma_qp_index_offset(const orbu_params& params) { return params.nChromaQuantizationDelta; }

}  // namespace orbu
