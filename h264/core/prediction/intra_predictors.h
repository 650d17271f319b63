// The intra sample predictors (8.3), in tables by neighbour availability and mode. A null entry is a mode that those
// neighbours do not admit.
#pragma once

#include <array>
#include <cstdint>

#include "h264/core/macroblock/mb_context.h"

namespace orbu {

// Predicts the block at `top_left` of the reconstruction from the samples around it. The stride of `dst` is the
// block's width.
using intra_predictor = void (*)(const uint8_t* top_left, int stride, uint8_t* dst);

// The SAD of the source against that prediction.
using intra_cost = int (*)(const uint8_t* src, int src_stride, const uint8_t* top_left, int stride);

template <typename Entry, int Modes>
using intra_table = std::array<std::array<Entry, Modes>, AVAIL_COMBINATIONS>;

extern const intra_table<intra_predictor, I4X4_MODES> intra4x4_pred_tab;
extern const intra_table<intra_cost, I4X4_MODES> intra4x4_cost_tab;
extern const intra_table<intra_predictor, CHROMA_MODES> intra_chroma_pred_tab;
extern const intra_table<intra_cost, CHROMA_MODES> intra_chroma_cost_tab;

// These two point to dispatch slots.
extern const intra_table<const intra_predictor*, I16X16_MODES> intra16x16_pred_tab;
extern const intra_table<const intra_cost*, I16X16_MODES> intra16x16_cost_tab;

}  // namespace orbu
