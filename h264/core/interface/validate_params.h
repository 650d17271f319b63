// Checks and completes an encoder's copy of the parameter block.
#pragma once

#include "h264/orbu.h"

namespace orbu {

// Works in place and leaves the block in its internal form (param_forms.h), in which nDeblockingStrength is one less
// and nChromaQuantizationDelta one more than the caller's. A refused block may be partly corrected.
// Returns ORBU_OK, ORBU_ERR_BAD_SIZE or ORBU_ERR_BAD_PARAMETER.
int orbu_validate_params(orbu_params& params);

// Undoes the internal form: for the caller, or before the block is validated again.
void params_to_external_form(orbu_params& params);

}  // namespace orbu
