#include "h264/kernels/residual.h"

#include <cstdlib>

#include "h264/kernels/inter_prediction.h"
#include "h264/kernels/quantiser.h"
#include "h264/kernels/transform.h"

namespace orbu {
namespace {

constexpr int16_t to_16_bits(int value) { return static_cast<int16_t>(value); }

/// Where a 4x4 block of an area lies, from its raster position in rows of `columns` blocks.
struct block_offset {
    int x, y;
};
constexpr block_offset offset_of(int raster, int columns) { return {4 * (raster % columns), 4 * (raster / columns)}; }

/// The walk of a DC list from its last scan position down: the level code and run of each non-zero level.
struct dc_lister {
    int16_t* levels;
    uint8_t* runs;
    int count = 0;
    int run = 0;

    /// Notes the level of the next position down.
    void add(int level) {
        if (level == 0) {
            ++run;
            return;
        }
        levels[count] = make_level_code(std::abs(level), level < 0);
        runs[count] = static_cast<uint8_t>(run);
        ++count;
        run = 0;
    }
};

int signed_level(int value, int64_t multiplier, int64_t rounding, int shift) {
    const int level = static_cast<int>((std::abs(value) * multiplier + rounding) >> shift);
    return value < 0 ? -level : level;
}

// The 1-D Hadamard transform; the same butterflies serve forward and inverse.
void hadamard_1d(int x0, int x1, int x2, int x3, int* out) {
    out[0] = x0 + x1 + x2 + x3;
    out[1] = (x0 + x1) - (x2 + x3);
    out[2] = (x0 - x1) - (x2 - x3);
    out[3] = (x0 - x1) + (x2 - x3);
}

/// Along every row, then along every column, of a 4x4 matrix stored row by row.
void hadamard_4x4(const int* in, int* out) {
    int rows[16];
    for (int r = 0; r < 4; ++r) hadamard_1d(in[4 * r], in[4 * r + 1], in[4 * r + 2], in[4 * r + 3], rows + 4 * r);
    for (int c = 0; c < 4; ++c) {
        int column[4];
        hadamard_1d(rows[c], rows[4 + c], rows[8 + c], rows[12 + c], column);
        for (int r = 0; r < 4; ++r) out[4 * r + c] = column[r];
    }
}

void encode_inter_blocks(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int qp, bool field,
                         int16_t* levels, uint8_t* runs, uint8_t* counts, uint8_t* rec, int rec_stride,
                         std::initializer_list<int> blocks) {
    for (const int b : blocks) {
        const block_offset at = offset_of(b, 2);
        block4x4_encode_inter(src + at.y * src_stride + at.x, src_stride, pred + at.y * pred_stride + at.x, pred_stride,
                              qp, field, levels + BLOCK_COEFS * b, runs + BLOCK_COEFS * b, counts + b,
                              rec + at.y * rec_stride + at.x, rec_stride);
    }
}

/// Transforms the 4x4 blocks of an area, `columns` blocks wide, into consecutive coefficient blocks.
void transform_blocks(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int columns, int count,
                      int16_t* blocks) {
    for (int b = 0; b < count; ++b) {
        const block_offset at = offset_of(b, columns);
        dct4x4_residual(src + at.y * src_stride + at.x, src_stride, pred + at.y * pred_stride + at.x, pred_stride,
                        blocks + BLOCK_COEFS * b);
    }
}

bool all_zero(const int16_t* coefs) {
    int any = 0;
    for (int index = 0; index < BLOCK_COEFS; ++index) any |= coefs[index];
    return any == 0;
}

// A block without coefficients reconstructs as its prediction.
void reconstruct_blocks(const int16_t* blocks, const uint8_t* pred, int pred_stride, int columns, int count,
                        uint8_t* rec, int rec_stride) {
    for (int b = 0; b < count; ++b) {
        const block_offset at = offset_of(b, columns);
        const int16_t* coefs = blocks + BLOCK_COEFS * b;
        if (all_zero(coefs)) {
            copy_4x4(pred + at.y * pred_stride + at.x, pred_stride, rec + at.y * rec_stride + at.x, rec_stride);
        } else {
            idct4x4_add(pred + at.y * pred_stride + at.x, pred_stride, coefs, rec + at.y * rec_stride + at.x,
                        rec_stride);
        }
    }
}

}  // namespace

void partition_encode_pair_h(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int qp,
                             bool field, int16_t* levels, uint8_t* runs, uint8_t* counts, uint8_t* rec,
                             int rec_stride) {
    encode_inter_blocks(src, src_stride, pred, pred_stride, qp, field, levels, runs, counts, rec, rec_stride, {0, 1});
}

void partition_encode_pair_v(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int qp,
                             bool field, int16_t* levels, uint8_t* runs, uint8_t* counts, uint8_t* rec,
                             int rec_stride) {
    encode_inter_blocks(src, src_stride, pred, pred_stride, qp, field, levels, runs, counts, rec, rec_stride, {0, 2});
}

void partition_encode_8x8(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int qp, bool field,
                          int16_t* levels, uint8_t* runs, uint8_t* counts, uint8_t* rec, int rec_stride) {
    encode_inter_blocks(src, src_stride, pred, pred_stride, qp, field, levels, runs, counts, rec, rec_stride,
                        {0, 1, 2, 3});
}

void recon_copy_8x8(const uint8_t* pred, int pred_stride, uint8_t* rec, int rec_stride, uint8_t* counts) {
    copy_8x8(pred, pred_stride, rec, rec_stride);
    for (int b = 0; b < 4; ++b) counts[b] = 0;
}

void chroma_dc_transform_quant(int16_t* blocks, int chroma_qp, bool inter, int16_t* dc_levels, uint8_t* dc_runs,
                               uint8_t* dc_count) {
    int16_t* dc[4] = {blocks, blocks + BLOCK_COEFS, blocks + 2 * BLOCK_COEFS, blocks + 3 * BLOCK_COEFS};
    const int c0 = *dc[0], c1 = *dc[1], c2 = *dc[2], c3 = *dc[3];
    // 8.5.11.1: d1 is the horizontal difference and d2 the vertical one.
    const int d[4] = {to_16_bits(c0 + c1 + c2 + c3), to_16_bits(c0 - c1 + c2 - c3), to_16_bits(c0 + c1 - c2 - c3),
                      to_16_bits(c0 - c1 - c2 + c3)};

    // One bit more of shift than a 4x4 block, so the rounding comes from the row six qp further on.
    const int multiplier = quant_mf_tab[chroma_qp][0];
    const int rounding = inter ? quant_round_inter_tab[chroma_qp + 6][0] : quant_round_intra_tab[chroma_qp + 6][0];
    const int shift = quant_qbits_tab[chroma_qp] + 1;
    dc_lister list = {dc_levels, dc_runs};
    int level[4];
    for (int k = 3; k >= 0; --k) {
        level[k] = signed_level(d[k], multiplier, rounding, shift);
        list.add(level[k]);
    }
    *dc_count = static_cast<uint8_t>(list.count);
    if (list.count == 0) {
        for (int16_t* value : dc) *value = 0;
        return;
    }

    // 8.5.11.2 with flat weighting.
    const int f[4] = {(level[0] + level[1]) + (level[2] + level[3]), (level[0] - level[1]) + (level[2] - level[3]),
                      (level[0] + level[1]) - (level[2] + level[3]), (level[0] - level[1]) - (level[2] - level[3])};
    const int scale = dequant_base_tab[chroma_qp][0];
    for (int b = 0; b < 4; ++b) {
        *dc[b] = to_16_bits(chroma_qp >= 6 ? (f[b] * scale) << (chroma_qp / 6 - 1) : (f[b] * scale) >> 1);
    }
}

void luma_dc_hadamard_quant(int16_t* blocks, int qp, bool field, int16_t* dc_levels, uint8_t* dc_runs,
                            uint8_t* dc_count) {
    int dc[16];  // by block row and column, then transformed in place
    for (int b = 0; b < 16; ++b) dc[b] = blocks[BLOCK_COEFS * b];
    int transformed[16];  // 4v + u; not halved, for the shift is two bits larger than a 4x4 block's
    hadamard_4x4(dc, transformed);

    const int multiplier = quant_mf_tab[qp][0];
    const int rounding = quant_round_intra_tab[qp + 12][0];
    const int shift = quant_qbits_tab[qp] + 2;
    const scan4x4_table& scan = field ? scan4x4_field_tab : scan4x4_zigzag_tab;
    dc_lister list = {dc_levels, dc_runs};
    int levels[16];
    for (int k = BLOCK_COEFS - 1; k >= 0; --k) {
        const int p = scan[k];
        levels[p] = signed_level(transformed[p], multiplier, rounding, shift);
        list.add(levels[p]);
    }
    *dc_count = static_cast<uint8_t>(list.count);
    if (list.count == 0) {
        for (int b = 0; b < 16; ++b) blocks[BLOCK_COEFS * b] = 0;
        return;
    }

    // 8.5.10 with flat weighting.
    int inverse[16];
    hadamard_4x4(levels, inverse);
    const int scale = dequant_base_tab[qp][0];
    for (int b = 0; b < 16; ++b) {
        const int product = inverse[b] * scale;
        blocks[BLOCK_COEFS * b] = qp >= 12 ? to_16_bits(product << (qp / 6 - 2))
                                           : to_16_bits((product + (1 << (1 - qp / 6))) >> (2 - qp / 6));
    }
}

void chroma_encode(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int chroma_qp, bool inter,
                   bool field, int16_t* dc_levels, uint8_t* dc_runs, uint8_t* dc_count, int16_t* ac_levels,
                   uint8_t* ac_runs, uint8_t* ac_counts, uint8_t* rec, int rec_stride) {
    int16_t blocks[4 * BLOCK_COEFS];
    transform_blocks(src, src_stride, pred, pred_stride, 2, 4, blocks);
    chroma_dc_transform_quant(blocks, chroma_qp, inter, dc_levels, dc_runs, dc_count);
    for (int b = 0; b < 4; ++b) {
        ac_counts[b] = static_cast<uint8_t>(quantise_block_ac(blocks + BLOCK_COEFS * b, chroma_qp, inter, field,
                                                              ac_levels + BLOCK_COEFS * b, ac_runs + BLOCK_COEFS * b));
    }
    // Every block, since a DC term alone changes it.
    reconstruct_blocks(blocks, pred, pred_stride, 2, 4, rec, rec_stride);
}

void luma16x16_encode_dc(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int qp, bool field,
                         int16_t* dc_levels, uint8_t* dc_runs, uint8_t* dc_count, int16_t* ac_levels, uint8_t* ac_runs,
                         uint8_t* ac_counts, uint8_t* rec, int rec_stride) {
    int16_t blocks[16 * BLOCK_COEFS];  // in raster order of the blocks
    transform_blocks(src, src_stride, pred, pred_stride, 4, 16, blocks);
    luma_dc_hadamard_quant(blocks, qp, field, dc_levels, dc_runs, dc_count);
    for (int b = 0; b < 16; ++b) {
        int16_t* block = blocks + BLOCK_COEFS * blk4x4_index_tab[b];
        int16_t* levels = ac_levels + BLOCK_COEFS * b;
        uint8_t* runs = ac_runs + BLOCK_COEFS * b;
        // The DC term takes part in the block's inverse transform, so the AC levels give way around it.
        const int count = quantise_block_ac(block, qp, false, field, levels, runs);
        ac_counts[b] = static_cast<uint8_t>(keep_inverse_within_16_bits(block, qp, field, levels, runs, count));
    }
    reconstruct_blocks(blocks, pred, pred_stride, 4, 16, rec, rec_stride);
}

}  // namespace orbu
