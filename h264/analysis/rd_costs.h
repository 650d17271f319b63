// What candidates cost: code lengths of the syntax elements, and distortion plus lambda times bits for inter
// predictions. Bits are counted with the CAVLC code lengths whatever the stream's entropy coder; nothing is written.
#pragma once

#include <cstdint>

#include "h264/core/macroblock/mb_context.h"
#include "h264/core/records/motion_vector.h"
#include "h264/core/records/qp_tables.h"

namespace orbu {

// Lengths of ue(v), se(v) and te(v) (9.1). te(v) takes the number of active references of its list.
constexpr int bits_ue(int value) {
    if (value < 1) return 1;
    int k = 0;
    for (uint32_t v = static_cast<uint32_t>(value) + 1; v > 1; v >>= 1) ++k;
    return 2 * k + 1;
}
constexpr int bits_se(int value) { return bits_ue(value > 0 ? 2 * value - 1 : -2 * value); }
constexpr int bits_te(int count, int value) { return count < 3 ? count - 1 : bits_ue(value); }

// The se(v) bits of both components of a vector difference.
constexpr int rd_vector_bits(motion_vector mv, motion_vector predictor) {
    return bits_se(mv.x - predictor.x) + bits_se(mv.y - predictor.y);
}

// The te(v) bits of a reference index of `list`.
int rd_reference_bits(const enc_context& enc, int list, int ref);

// A sum of costs held to MAX_COST.
constexpr int saturate_cost(int64_t cost) { return static_cast<int>(cost < MAX_COST ? cost : MAX_COST); }

// nC of a luma or chroma AC block from the counts of its neighbours A and B (9.2.1).
int cavlc_nc_predict(const mb_block_desc& block);

// Which 8x8 quadrants of an inter candidate keep their residual: bit q for quadrant q.
using inter_mask = uint8_t;
constexpr inter_mask ALL_QUADRANTS = 0xF;

// The first 4x4 block of partition n of a Width x Height shape: 16x8 0, 8; 8x16 0, 4; 8x8 0, 4, 8, 12.
template <int Width, int Height>
constexpr int partition_block(int n) {
    return Width == 16 ? 8 * n : 4 * n;
}

// The quadrants that the Width x Height partition from 4x4 block `block` covers.
template <int Width, int Height>
constexpr inter_mask quadrants_covered(int block) {
    constexpr unsigned kTopRow = Width == 16 ? 0x3 : 0x1;  // quadrants 0 and 1, or 0 alone
    constexpr unsigned kShape = Height == 16 ? kTopRow | kTopRow << 2 : kTopRow;
    return static_cast<inter_mask>(kShape << quadrant_of(block));
}

// The cost of a prediction of the whole macroblock, or of the partition whose first 4x4 block is `block`, with the
// residual of each quadrant kept only where it pays for its bits. The 16x16 cost sets `mask`; the partition costs add
// their quadrants' bits to it. They overwrite the coefficient counts of the blocks they code.
int rd_inter_cost_16x16(enc_context& enc, const uint8_t* pred, int stride, inter_mask& mask);
int rd_inter_cost_8x8(enc_context& enc, const uint8_t* pred, int stride, int block, inter_mask& mask);
int rd_inter_cost_16x8(enc_context& enc, const uint8_t* pred, int stride, int block, inter_mask& mask);
int rd_inter_cost_8x16(enc_context& enc, const uint8_t* pred, int stride, int block, inter_mask& mask);

// Whichever of those a partition of this size takes.
template <int Width, int Height>
int rd_inter_cost(enc_context& enc, const uint8_t* pred, int stride, int block, inter_mask& mask) {
    if constexpr (Width == 16 && Height == 16) return rd_inter_cost_16x16(enc, pred, stride, mask);
    if constexpr (Width == 16 && Height == 8) return rd_inter_cost_16x8(enc, pred, stride, block, mask);
    if constexpr (Width == 8 && Height == 16) return rd_inter_cost_8x16(enc, pred, stride, block, mask);
    if constexpr (Width == 8 && Height == 8) return rd_inter_cost_8x8(enc, pred, stride, block, mask);
}

// The same, charged also with the reference index and the vector difference from the predictor of the partition,
// which starts at `block` (0 for 16x16) and predicts from `ref` of `list`.
struct rd_motion {
    int list;
    int ref;
    motion_vector mv;
};
int rd_inter_cost_mvp_16x16(enc_context& enc, const uint8_t* pred, int stride, const rd_motion& motion,
                            inter_mask& mask);
int rd_inter_cost_mvp_8x8(enc_context& enc, const uint8_t* pred, int stride, int block, const rd_motion& motion,
                          inter_mask& mask);
int rd_inter_cost_mvp_16x8(enc_context& enc, const uint8_t* pred, int stride, int block, const rd_motion& motion,
                           inter_mask& mask);
int rd_inter_cost_mvp_8x16(enc_context& enc, const uint8_t* pred, int stride, int block, const rd_motion& motion,
                           inter_mask& mask);

// The bits of a partition's reference index and vector difference.
int rd_motion_bits(const enc_context& enc, const rd_motion& motion, motion_vector predictor);

// A single-list partition re-scored at its final vector: predicted into pred_buf, then costed by the rd_inter_cost_mvp
// operation of its size. Its kept-residual quadrants are OR-ed into `mask`.
template <int Width, int Height>
int rd_single_list_cost(enc_context& enc, int block, const rd_motion& motion, inter_mask& mask);

// The SSD of the reconstructed chroma of an inter prediction; chroma bits do not enter it. The residual is estimated
// with the inter quantiser, although the encoder codes it with the intra one.
int rd_chroma_inter_cost(const enc_context& enc, const uint8_t* u_pred, const uint8_t* v_pred, int stride);

// Which quantiser's rounding estimates a residual.
enum class quantiser_kind { intra, inter };

// The same for an intra chroma mode, with the quantiser the encoder uses.
int rd_chroma_ssd(const enc_context& enc, const uint8_t* u_pred, const uint8_t* v_pred, int stride,
                  quantiser_kind quantiser);

}  // namespace orbu
