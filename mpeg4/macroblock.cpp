/*
 * Carries one macroblock between pixels and the coefficient blocks in mb_blocks, using the
 * current-macroblock fields of the encoder as shared state. For inter coding, asp_mb_residual
 * forms the prediction, subtracts it from the source and may reorder the luma into fields;
 * asp_mb_recon_inter later adds the blocks back onto that prediction. For intra coding,
 * asp_mb_load_intra fills the blocks with source samples and asp_mb_recon_intra writes them out.
 * The loading side picks the block layout in mb_field_dct, so that flag, and the prediction in the
 * output, must stay untouched until reconstruction.
 */
#include "mpeg4/macroblock.h"

#include <cstdlib>

#include "mpeg4/asp_encoder.h"
#include "mpeg4/pixel_kernels.h"
#include "mpeg4/quantise.h"
#include "mpeg4/rate_control.h"

namespace {

constexpr int LUMA_BLOCKS = 4;
constexpr int U_BLOCK = 4, V_BLOCK = 5;

// Rounding of the four-vector chroma sum by its sixteenths (ISO/IEC 14496-2 Table 7-9).
constexpr int32_t kSixteenths[16] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2};

bool quarter_pixel(const asp_rc_settings* settings) { return (settings->enc_flags & ASP_ENC_QUARTER_PIXEL) != 0; }
bool interlaced(const asp_rc_settings* settings) { return (settings->enc_flags & ASP_ENC_INTERLACED) != 0; }

// Chroma works in half samples: a quarter-sample luma component is first halved toward zero.
int32_t chroma_input(const asp_encoder* enc, int32_t v) { return quarter_pixel(enc) ? v / 2 : v; }

int border_of(const asp_encoder* enc) { return static_cast<int>(enc->mv_range_max); }

// Where luma block k lies in a macroblock of the given stride, in frame or field order, and the stride to use.
struct block_place {
    int offset, stride;
};
// Field order gives the even rows to blocks 0 and 1 and the odd rows to blocks 2 and 3, so the
// stride doubles and k >> 1 selects the starting row. With stride 720, block 3 starts at offset 8
// + 720 = 728 and steps 1440, taking rows 1, 3, ..., 15 of the right half.
block_place luma_place(int k, int stride, bool field) {
    if (!field) return {asp_block_offset(k, stride), stride};
    return {(k & 1) * 8 + (k >> 1) * stride, 2 * stride};
}

struct reference {
    const asp_vector* vectors;
    const uint8_t* const* planes;
    const uint8_t* const* ipol;
};

// Mode 9 forces the first reference whatever mb_use_a says. Vectors, planes and interpolated
// blocks are picked together so that they cannot come from different references.
reference chosen_reference(const asp_current_mb* mb) {
    if (mb->mb_use_a || mb->mb_mode == ASP_MB_FIRST_REFERENCE) return {mb->mb_vec_a, mb->ref_a, mb->ipol_a};
    return {mb->mb_vec_b, mb->ref_b, mb->ipol_b};
}

// Drops the fraction bits of the vector, one in half samples and two in quarter samples. The shift
// rounds down, not toward zero: a half-sample x of -3 gives -2, which with a border of 16 is
// column 14 of the padded plane. The border is added back because the plane address lies that far
// above and to the left of the macroblock.
const uint8_t* full_sample(const asp_encoder* enc, const uint8_t* plane, asp_vector v, int block_offset) {
    const int k = quarter_pixel(enc) ? 2 : 1;
    const int border = border_of(enc);
    return plane + block_offset + static_cast<ptrdiff_t>((v.y >> k) + border) * enc->ref_stride + (v.x >> k) + border;
}

// Each quarter-sample component is halved before summing, and the order matters: four components
// of 3 give 1 + 1 + 1 + 1 = 4, whereas halving their sum would give 6.
void chroma_of_four(asp_encoder* enc, const asp_vector* vectors, const uint8_t* const* planes, uint8_t* const out[2],
                    int out_stride, int rounding) {
    int32_t sx = 0, sy = 0;
    for (int k = 0; k < LUMA_BLOCKS; ++k) {
        sx += chroma_input(enc, vectors[k].x);
        sy += chroma_input(enc, vectors[k].y);
    }
    asp_mc_chroma(enc, out, out_stride, planes, enc->ref_stride / 2, border_of(enc), rounding, true, sx, sy);
}

// Reads rows + distance rows in total, so the two must not add up to more than 16 for a
// macroblock.
uint32_t row_activity(const uint8_t* p, int stride, int distance, int rows) {
    uint32_t sum = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < 16; ++x)
            sum += static_cast<uint32_t>(std::abs(p[y * stride + x] - p[(y + distance) * stride + x]));
    return sum;
}

void widen8(int16_t* block, const uint8_t* src, int stride) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) block[8 * y + x] = src[y * stride + x];
}

// True when any of these flags is set, whichever type the current picture has.
bool referred_to(const asp_encoder* enc) {
    return (enc->enc_flags & (ASP_ENC_B_VOP | ASP_ENC_P_VOP | ASP_ENC_GMC | ASP_ENC_RECONSTRUCT_ALL)) != 0;
}

}  // namespace

int32_t asp_chroma_vector(int32_t v) {
    const int32_t a = std::abs(v);
    // ORing in the low bit keeps an odd vector odd, so quarter positions of the chroma plane land
    // on a half sample: 5 gives 2 | 1 = 3, and 3 gives 1 | 1 = 1. Working on the magnitude makes
    // -5 give -3, the mirror image.
    const int32_t c = (a >> 1) | (a & 1);
    return v < 0 ? -c : c;
}

int32_t asp_chroma_vector_of_sum(int32_t sum) {
    const int32_t a = std::abs(sum);
    // Sixteen units of the sum make one whole chroma sample, which is two half samples; the first
    // term counts those and the table rounds the rest. A sum of 20 gives 2 + 1 = 3, and -14 gives
    // -(0 + 2) = -2.
    const int32_t c = ((a >> 3) & ~1) + kSixteenths[a & 15];
    return sum < 0 ? -c : c;
}

void asp_mc_chroma(const asp_current_mb* mb, uint8_t* const out[2], int out_stride, const uint8_t* const ref[3],
                   int ref_stride, int border, int rounding, bool four, int32_t vx, int32_t vy) {
    const int32_t cx = four ? asp_chroma_vector_of_sum(vx) : asp_chroma_vector(vx);
    const int32_t cy = four ? asp_chroma_vector_of_sum(vy) : asp_chroma_vector(vy);
    // The low bits choose the interpolation phase and the shifts below choose the whole sample.
    // They agree for negative vectors because the shift rounds down: -3 becomes sample -2 plus a
    // half, that is -1.5.
    const asp_chroma_kernel kernel = mb->chroma_kernels[(cy & 1) * 2 + (cx & 1)];
    const ptrdiff_t offset = static_cast<ptrdiff_t>((cy >> 1) + border / 2) * ref_stride + (cx >> 1) + border / 2;
    for (int plane = 0; plane < 2; ++plane)
        kernel(out[plane], out_stride, ref[plane + 1] + offset, ref_stride, rounding);
}

void asp_predict_1mv(asp_encoder* enc) {
    uint8_t* const chroma_out[2] = {enc->out_u, enc->out_v};
    const int chroma_stride = enc->out_stride / 2;
    if (enc->vop_type == ASP_VOP_S && enc->gmc_flag) {
        // The warp moves chroma as a decoder does, not by the macroblock's vector.
        asp_copy16(enc->out_y, enc->out_stride, enc->gmc_y, 16);
        asp_copy8(enc->out_u, chroma_stride, enc->gmc_u, 8);
        asp_copy8(enc->out_v, chroma_stride, enc->gmc_v, 8);
        return;
    }
    // Only the first slot is used here: one vector serves the whole macroblock, and a non-null
    // ipol[0] is read as a full 16x16 prediction. Without it the luma is copied from the
    // whole-sample position.
    const reference ref = chosen_reference(enc);
    const asp_vector v = ref.vectors[0];
    if (ref.ipol[0] != nullptr) {
        asp_copy16(enc->out_y, enc->out_stride, ref.ipol[0], ASP_WORK_STRIDE);
    } else {
        asp_copy16(enc->out_y, enc->out_stride, full_sample(enc, ref.planes[0], v, 0), enc->ref_stride);
    }
    // B-VOPs have no rounding control of their own, so a value left from another picture type must
    // not reach the chroma kernels.
    const int rounding = enc->vop_type == ASP_VOP_B ? 0 : enc->rounding_type;
    asp_mc_chroma(enc, chroma_out, chroma_stride, ref.planes, enc->ref_stride / 2, border_of(enc), rounding, false,
                  chroma_input(enc, v.x), chroma_input(enc, v.y));
}

// Uses the first reference only. Each block decides by itself between an interpolated buffer and a
// plain copy, so the two kinds may mix within one macroblock, while chroma gets a single vector
// from all four.
void asp_predict_4mv(asp_encoder* enc) {
    for (int k = 0; k < LUMA_BLOCKS; ++k) {
        uint8_t* dst = enc->out_y + asp_block_offset(k, enc->out_stride);
        if (enc->ipol_a[k] != nullptr) {
            asp_copy8(dst, enc->out_stride, enc->ipol_a[k], ASP_WORK_STRIDE);
        } else {
            const uint8_t* src =
                full_sample(enc, enc->ref_a[0], enc->mb_vec_a[k], asp_block_offset(k, enc->ref_stride));
            asp_copy8(dst, enc->out_stride, src, enc->ref_stride);
        }
    }
    uint8_t* const chroma_out[2] = {enc->out_u, enc->out_v};
    chroma_of_four(enc, enc->mb_vec_a, enc->ref_a, chroma_out, enc->out_stride / 2, enc->rounding_type);
}

// All four vector slots must be filled for both references, even when the macroblock has one
// vector per reference. Four equal vectors then give the same chroma vector as the single one
// would: 5 sums to 20, and both roundings yield 3. The mean goes to pred_u and pred_v, not to the
// output.
void asp_predict_bidir_chroma(asp_encoder* enc) {
    alignas(16) uint8_t first[2][64], second[2][64];
    uint8_t* const first_out[2] = {first[0], first[1]};
    uint8_t* const second_out[2] = {second[0], second[1]};
    chroma_of_four(enc, enc->mb_vec_a, enc->ref_a, first_out, 8, 0);
    chroma_of_four(enc, enc->mb_vec_b, enc->ref_b, second_out, 8, 0);
    asp_avg8(enc->pred_u, first[0], 8, second[0], 8);
    asp_avg8(enc->pred_v, first[1], 8, second[1], 8);
}

void asp_predict_zero(asp_encoder* enc) {
    const int border = border_of(enc);
    // Stride plus one, times the border, moves down and right by the border at once: with stride
    // 752 and border 16, 753 * 16 = 16 * 752 + 16. Chroma moves half as far.
    asp_copy16(enc->out_y, enc->out_stride, enc->ref_a[0] + static_cast<ptrdiff_t>(enc->ref_stride + 1) * border,
               enc->ref_stride);
    const int chroma_stride = enc->ref_stride / 2;
    const ptrdiff_t chroma_offset = static_cast<ptrdiff_t>(chroma_stride + 1) * border / 2;
    asp_copy8(enc->out_u, enc->out_stride / 2, enc->ref_a[1] + chroma_offset, chroma_stride);
    asp_copy8(enc->out_v, enc->out_stride / 2, enc->ref_a[2] + chroma_offset, chroma_stride);
}

// Copies without testing the picture type or gmc_flag, so the global-motion buffers must already
// hold this macroblock's prediction.
void asp_predict_gmc_copy(asp_encoder* enc) {
    asp_copy16(enc->out_y, enc->out_stride, enc->gmc_y, 16);
    asp_copy8(enc->out_u, enc->out_stride / 2, enc->gmc_u, 8);
    asp_copy8(enc->out_v, enc->out_stride / 2, enc->gmc_v, 8);
}

void asp_mb_residual(asp_encoder* enc) {
    const uint8_t *pred_y = enc->out_y, *pred_u = enc->out_u, *pred_v = enc->out_v;
    int luma_stride = enc->out_stride, chroma_stride = enc->out_stride / 2;
    switch (enc->mb_mode) {
        case ASP_MB_TWO_REFERENCES:
        case ASP_MB_TWO_REFERENCES_ALT:
            // The motion search leaves the mean of the two luma predictions in pred_y.
            asp_predict_bidir_chroma(enc);
            pred_y = enc->pred_y, pred_u = enc->pred_u, pred_v = enc->pred_v;
            luma_stride = 16, chroma_stride = 8;
            // The residual is taken from the pred buffers, so the output is filled only when the
            // picture will be reconstructed; asp_mb_recon_inter adds to the output and needs the
            // prediction there.
            if (enc->enc_flags & ASP_ENC_RECONSTRUCT_ALL) {
                asp_copy16(enc->out_y, enc->out_stride, enc->pred_y, 16);
                asp_copy8(enc->out_u, enc->out_stride / 2, enc->pred_u, 8);
                asp_copy8(enc->out_v, enc->out_stride / 2, enc->pred_v, 8);
            }
            break;
        case ASP_MB_FOUR_VECTORS: asp_predict_4mv(enc); break;
        default: asp_predict_1mv(enc); break;
    }
    asp_diff16(enc->mb_blocks[0], enc->src_y, enc->src_stride, pred_y, luma_stride);
    asp_diff8(enc->mb_blocks[U_BLOCK], enc->src_u, enc->src_stride / 2, pred_u, chroma_stride);
    asp_diff8(enc->mb_blocks[V_BLOCK], enc->src_v, enc->src_stride / 2, pred_v, chroma_stride);
    // Must follow the luma difference, since the decision measures the frame-order residual
    // already in mb_blocks.
    if (interlaced(enc)) asp_field_decision_inter(enc, pred_y, luma_stride);
}

int asp_field_decision_intra(const asp_encoder* enc) {
    // Fourteen rows keep y + 2 within the macroblock and give both sums the same 224 differences,
    // so they compare directly. Rows alternating between 10 and 50 give 0 for field and 8960 for
    // frame, hence field order; a tie stays in frame order.
    const uint32_t field = row_activity(enc->src_y, enc->src_stride, 2, 14);
    const uint32_t frame = row_activity(enc->src_y, enc->src_stride, 1, 14);
    return field < frame ? 1 : 0;
}

void asp_field_decision_inter(asp_encoder* enc, const uint8_t* prediction, int prediction_stride) {
    int64_t field = 0, frame = 0;
    for (int k = 0; k < LUMA_BLOCKS; ++k) {
        const int16_t* d = enc->mb_blocks[k];
        // Stopping at row 5 keeps y + 2 inside the 8-row block, and both sums cover the same
        // number of pairs.
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 8; ++x) {
                field += std::abs(d[8 * y + x] - d[8 * (y + 2) + x]);
                frame += std::abs(d[8 * y + x] - d[8 * (y + 1) + x]);
            }
        }
    }
    enc->mb_field_dct = field < frame ? 1 : 0;
    if (!enc->mb_field_dct) return;
    // The blocks hold frame-order rows, so the luma is subtracted again from source and prediction
    // with field placement. Chroma blocks keep their frame order.
    for (int k = 0; k < LUMA_BLOCKS; ++k) {
        const block_place src = luma_place(k, enc->src_stride, true);
        const block_place pred = luma_place(k, prediction_stride, true);
        asp_diff8(enc->mb_blocks[k], enc->src_y + src.offset, src.stride, prediction + pred.offset, pred.stride);
    }
}

void asp_mb_load_intra(asp_encoder* enc) {
    // Decided before loading because the placement below depends on it; progressive coding resets
    // the flag to 0.
    enc->mb_field_dct = interlaced(enc) && asp_field_decision_intra(enc) ? 1 : 0;
    for (int k = 0; k < LUMA_BLOCKS; ++k) {
        const block_place place = luma_place(k, enc->src_stride, enc->mb_field_dct != 0);
        widen8(enc->mb_blocks[k], enc->src_y + place.offset, place.stride);
    }
    widen8(enc->mb_blocks[U_BLOCK], enc->src_u, enc->src_stride / 2);
    widen8(enc->mb_blocks[V_BLOCK], enc->src_v, enc->src_stride / 2);
}

void asp_mb_recon_intra(asp_encoder* enc) {
    // Returning here also skips the activity statistics at the end.
    if (!referred_to(enc)) return;
    // Every intra block carries at least its DC, whatever its AC flag says, so every one is written.
    for (int k = 0; k < LUMA_BLOCKS; ++k) {
        const block_place place = luma_place(k, enc->out_stride, enc->mb_field_dct != 0);
        asp_put_block8(enc->out_y + place.offset, place.stride, enc->mb_blocks[k]);
    }
    asp_put_block8(enc->out_u, enc->out_stride / 2, enc->mb_blocks[U_BLOCK]);
    asp_put_block8(enc->out_v, enc->out_stride / 2, enc->mb_blocks[V_BLOCK]);
    const bool with_p_vops = asp_p_vops_on(enc) || enc->gop_max < 2;
    if (enc->vop_type == ASP_VOP_I && with_p_vops) {
        int32_t mean = 0;
        // Measures the reconstructed luma, so it has to come after the blocks are written.
        const uint32_t deviation = asp_mean_dev16(enc->out_y, enc->out_stride, &mean);
        enc->complexity_sum += static_cast<int32_t>(deviation);
        enc->activity_a += static_cast<int32_t>(deviation);
        enc->activity_b += mean;
    }
}

void asp_mb_recon_inter(asp_encoder* enc) {
    for (int k = 0; k < LUMA_BLOCKS; ++k) {
        // An uncoded block has no residual to add, and the prediction already in the output stands
        // as its reconstruction.
        if (!enc->mb_coded[k]) continue;
        const block_place place = luma_place(k, enc->out_stride, enc->mb_field_dct != 0);
        asp_add_block8(enc->out_y + place.offset, place.stride, enc->mb_blocks[k]);
    }
    if (enc->mb_coded[U_BLOCK]) asp_add_block8(enc->out_u, enc->out_stride / 2, enc->mb_blocks[U_BLOCK]);
    if (enc->mb_coded[V_BLOCK]) asp_add_block8(enc->out_v, enc->out_stride / 2, enc->mb_blocks[V_BLOCK]);
}

int asp_quant_intra_store(int16_t* levels, const int16_t* block, int16_t* dequant, int step, int threshold, int offset,
                          int reciprocal, int dq_offset, int16_t row[ASP_AC_STORE], int16_t column[ASP_AC_STORE]) {
    const int count = asp_quant_intra(levels, block, dequant, step, threshold, offset, reciprocal, dq_offset);
    // Slot 0 is a running count and has to start from zero. First-row levels 3, 0, -1 followed by
    // zeros leave row[0] = 2. The DC level at index 0 is not kept in either store.
    row[0] = column[0] = 0;
    for (int k = 1; k < ASP_AC_STORE; ++k) {
        row[k] = levels[k];
        column[k] = levels[8 * k];
        row[0] = static_cast<int16_t>(row[0] + (row[k] != 0));
        column[0] = static_cast<int16_t>(column[0] + (column[k] != 0));
    }
    return count;
}
