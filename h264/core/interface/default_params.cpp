/*
 * Fills the caller's parameter block with the default preset; an unknown preset returns an error
 * and leaves the block zeroed.
 */
#include "h264/core/interface/default_params.h"

#include <cstring>

#include "h264/core/interface/caller_memory.h"

int orbu_get_default_params(int preset, orbu_params* params) {
    if (!orbu::is_writable(params)) return ORBU_ERR_BAD_POINTER;
    std::memset(params, 0, sizeof *params);
    if (preset != ORBU_PRESET_DEFAULT) return ORBU_ERR_BAD_PARAMETER;
    std::memcpy(params, &orbu::kDefaultParams, sizeof *params);
    return ORBU_OK;
}
