// Predicts, codes and reconstructs intra blocks with a given mode, and gives the cheap costs by which modes are chosen.
#pragma once

#include <algorithm>

#include "h264/core/macroblock/mb_context.h"

namespace orbu {

// 8.3.1.1. Blocks outside Intra 4x4 macroblocks hold DC as their mode.
inline int intra_pred_mode_predicted(const mb_block_desc& block) {
    constexpr unsigned kBoth = AVAIL_TOP | AVAIL_LEFT;
    if ((block.intra_avail & kBoth) != kBoth) return I4X4_DC;
    return std::min(block.top->intra_mode, block.left->intra_mode);
}

// The mode must be available. 4x4 blocks are coded in their order, since each predicts from those before.
void intra_encode_4x4(mb_context& mb, int mode, int block);
void intra16x16_encode(mb_context& mb, int mode);
void intra_chroma_encode(mb_context& mb, int mode);

// MAX_COST for a mode that is not available.
int intra16x16_sad_cost(const mb_context& mb, int mode);
int intra_chroma_sad_cost(const mb_context& mb, int mode);

}  // namespace orbu
