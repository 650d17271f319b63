// The choice of intra modes: SAD scores first, refined by rate-distortion costs from speed level 4 up. Costs are in
// the domain of the speed level: SAD with lambda_sad below 4, SSD of the reconstruction with lambda_rd from 4 up.
#pragma once

#include <cstdint>

namespace orbu {

struct enc_context;

// One 4x4 block predicted with `mode` from `pred` (stride 4).
int rd_intra4x4_block_cost(enc_context& enc, int block, const uint8_t* pred, int mode);

// Chooses the sixteen modes in block order, coding and reconstructing each block before the next predicts from it.
void rd_intra4x4_decide(enc_context& enc, int (&modes)[16], int& cost);

// MAX_COST for a mode that the neighbours do not admit.
int rd_intra16x16_cost(enc_context& enc, int mode);
void rd_intra16x16_decide(enc_context& enc, int& mode, int& cost);

int rd_chroma_intra_cost(enc_context& enc, int mode);
void rd_chroma_decide(enc_context& enc, int& mode, int& cost);

}  // namespace orbu
