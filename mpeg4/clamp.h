// Limits whose bounds may cross, which std::clamp does not allow.
#pragma once

#include <algorithm>
#include <cstdint>

#include "mpeg4/asp_params.h"

// v raised to lo, then limited to hi.
constexpr int32_t asp_clamp(int32_t lo, int32_t hi, int32_t v) { return std::min(std::max(v, lo), hi); }

constexpr int32_t asp_clamp_quant(int32_t q) { return asp_clamp(ASP_QUANT_MIN, ASP_QUANT_MAX, q); }
