// Intra blocks with a chosen mode: prediction into pred_buf, residual coding, reconstruction in place, and what the
// entropy writers and the neighbouring blocks read back.
#include "h264/core/prediction/intra_coding.h"

#include "h264/core/prediction/intra_predictors.h"
#include "h264/core/records/qp_tables.h"
#include "h264/kernels/residual.h"
#include "h264/kernels/transform.h"

namespace orbu {
namespace {

constexpr int kIntra16x16HeaderBits = 9;  // what mb_type and the chroma mode cost a SAD score

// The length of ue(v) of each intra_chroma_pred_mode.
constexpr int kChromaModeBits[CHROMA_MODES] = {1, 3, 3, 5};

int chroma_stride(int luma_stride) { return luma_stride / 2; }

}  // namespace

// Predicts from the samples around rec and reconstructs into that same place, so the next block
// finds finished samples beside it. Availability comes from the block, not from the macroblock.
void intra_encode_4x4(mb_context& mb, int mode, int block) {
    mb_block_desc& desc = mb.blocks[block];
    mb_record& record = *mb.record;
    uint8_t* rec = mb.rec_block(block);
    intra4x4_pred_tab[desc.intra_avail][mode](rec, mb.rec_stride, mb.pred_buf);
    block4x4_encode_intra(mb.src_block(block), mb.src_stride, mb.pred_buf, 4, record.qp.luma, mb.field_scan(),
                          mb.residual->levels[block], mb.residual->runs[block], &desc.entry->coeff_count, rec,
                          mb.rec_stride);

    record.mb_type = MB_I4X4;
    // A 4x4 macroblock has no luma DC block of its own, so a count left by intra16x16_encode must
    // go.
    record.dc_counts[PLANE_Y] = 0;
    // Block 0 starts the pattern afresh, so an earlier trial of this macroblock leaves nothing behind.
    if (block == 0) record.cbp = 0;
    // One bit stands for a whole quadrant, and a single block with coefficients sets it: quadrant
    // 2 gives 1 << 2 = 4.
    if (desc.entry->coeff_count != 0) record.cbp |= static_cast<uint8_t>(1 << quadrant_of(block));

    // Reads the modes that the blocks above and to the left hold now: 5 and 1 predict 1, and a
    // missing neighbour predicts DC.
    desc.entry->predicted_intra_mode = static_cast<uint8_t>(intra_pred_mode_predicted(desc));
    desc.entry->intra_mode = static_cast<uint8_t>(mode);
}

void intra16x16_encode(mb_context& mb, int mode) {
    mb_record& record = *mb.record;
    (*intra16x16_pred_tab[mb.intra_avail][mode])(mb.rec[PLANE_Y], mb.rec_stride, mb.pred_buf);
    // The kernel wants the counts side by side, while they are kept in separate block entries; the
    // loop below spreads them.
    uint8_t ac_counts[LUMA_BLOCKS];
    luma16x16_encode_dc(mb.src[PLANE_Y], mb.src_stride, mb.pred_buf, MB_SIZE, record.qp.luma, mb.field_scan(),
                        mb.residual->dc_levels[PLANE_Y], mb.residual->dc_runs[PLANE_Y], &record.dc_counts[PLANE_Y],
                        mb.residual->levels[0], mb.residual->runs[0], ac_counts, mb.rec[PLANE_Y], mb.rec_stride);

    record.mb_type = MB_I16X16;
    record.intra16x16_mode = mode;
    // Luma is all or nothing here: one AC coefficient in one block sets the whole of CBP_LUMA.
    bool any_ac = false;
    for (int block = 0; block < LUMA_BLOCKS; ++block) {
        mb.blocks[block].entry->coeff_count = ac_counts[block];
        any_ac |= ac_counts[block] != 0;
    }
    // The chroma bits go too; the chroma coder sets them again.
    record.cbp = any_ac ? CBP_LUMA : 0;
}

void intra_chroma_encode(mb_context& mb, int mode) {
    mb_record& record = *mb.record;
    const int src_stride = chroma_stride(mb.src_stride);
    const int rec_stride = chroma_stride(mb.rec_stride);
    bool any_dc = false;
    bool any_ac = false;
    for (int plane = PLANE_CB; plane <= PLANE_CR; ++plane) {
        // Both planes use the start of pred_buf, so Cb must be coded before Cr is predicted.
        intra_chroma_pred_tab[mb.intra_avail][mode](mb.rec[plane], rec_stride, mb.pred_buf);
        const int first = first_chroma_block(plane);
        uint8_t ac_counts[CHROMA_BLOCKS];
        chroma_encode(mb.src[plane], src_stride, mb.pred_buf, CHROMA_MB_SIZE, record.qp.chroma, /*inter=*/false,
                      mb.field_scan(), mb.residual->dc_levels[plane], mb.residual->dc_runs[plane],
                      &record.dc_counts[plane], mb.residual->levels[first], mb.residual->runs[first], ac_counts,
                      mb.rec[plane], rec_stride);
        any_dc |= record.dc_counts[plane] != 0;
        for (int block = 0; block < CHROMA_BLOCKS; ++block) {
            mb.blocks[first + block].entry->coeff_count = ac_counts[block];
            any_ac |= ac_counts[block] != 0;
        }
    }
    record.chroma_mode = mode;
    // One value covers both planes, and AC outranks DC: DC in Cb with AC in Cr gives
    // CBP_CHROMA_AC. The luma bits stay.
    record.cbp = static_cast<uint8_t>((record.cbp & ~CBP_CHROMA) | (any_ac   ? CBP_CHROMA_AC
                                                                    : any_dc ? CBP_CHROMA_DC
                                                                             : 0));
}

int intra16x16_sad_cost(const mb_context& mb, int mode) {
    // The slot is the address of a kernel pointer, hence the double dereference in the call; null
    // marks an unavailable mode.
    const intra_cost* slot = intra16x16_cost_tab[mb.intra_avail][mode];
    if (!slot) return MAX_COST;
    return (*slot)(mb.src[PLANE_Y], mb.src_stride, mb.rec[PLANE_Y], mb.rec_stride) +
           kIntra16x16HeaderBits * mb.lambda_sad;
}

// Weighed by the chroma QP's lambda, unlike the luma costs.
int intra_chroma_sad_cost(const mb_context& mb, int mode) {
    const intra_cost cost = intra_chroma_cost_tab[mb.intra_avail][mode];
    if (!cost) return MAX_COST;
    const int src_stride = chroma_stride(mb.src_stride);
    const int rec_stride = chroma_stride(mb.rec_stride);
    // One mode serves both planes, so their SADs add up. With a lambda of 4, mode 3 adds 20 and
    // mode 0 adds 4.
    return cost(mb.src[PLANE_CR], src_stride, mb.rec[PLANE_CR], rec_stride) +
           cost(mb.src[PLANE_CB], src_stride, mb.rec[PLANE_CB], rec_stride) +
           lambda_sad_tab[mb.record->qp.chroma] * kChromaModeBits[mode];
}

}  // namespace orbu
