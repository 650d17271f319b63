// Inter and chroma costs: the residual is coded as the encoder would code it, its CAVLC bits are counted, and the
// distortion is the SSD of the reconstruction, measured without writing one.
#include "h264/analysis/rd_costs.h"

#include "h264/analysis/mv_prediction.h"
#include "h264/core/bitstream/cavlc_residual.h"
#include "h264/core/prediction/motion_compensation.h"
#include "h264/core/records/enc_context.h"
#include "h264/core/records/qp_tables.h"
#include "h264/kernels/quantiser.h"
#include "h264/kernels/residual.h"
#include "h264/kernels/transform.h"

namespace orbu {
namespace {

// mb_type, coded_block_pattern and mb_qp_delta of an inter macroblock: without residual the pattern 0 alone (ue(0),
// one bit, beside what the partitions cost themselves); with it a longer pattern and mb_qp_delta.
constexpr int kHeaderBitsWithoutResidual = 5;
constexpr int kHeaderBitsWithResidual = 9;

// One coding pass yields both distortions, so a quadrant's residual can be kept or dropped
// afterwards without coding it again.
struct quadrant_trial {
    int64_t coded_ssd = 0;      // with its residual
    int64_t predicted_ssd = 0;  // with the prediction alone
    int bits = 0;
    bool has_coefficients = false;
};

// Codes the four blocks of a quadrant against the prediction of the partition that starts at `first`.
quadrant_trial trial_quadrant(enc_context& enc, const uint8_t* pred, int stride, int first, int quadrant) {
    mb_context& mb = enc.mb;
    quadrant_trial trial;
    // The four blocks of a quadrant are consecutive in coding order. The order matters: each block
    // writes its count into its entry, and the nC of a later block is read from such counts.
    for (int block = first_block_of(quadrant); block < first_block_of(quadrant) + 4; ++block) {
        const mb_block_desc& desc = mb.blocks[block];
        const int nc = cavlc_nc_predict(desc);
        // `pred` points at the partition's first sample, not the macroblock's, so positions are
        // taken relative to `first`. In the lower 16x8 half (`first` 8), block 12 lies at x 8, y 8
        // and block 8 at x 0, y 8, which gives an offset of 8 samples and no rows.
        const uint8_t* block_pred = pred + (block_y(block) - block_y(first)) * stride + block_x(block) - block_x(first);
        uint32_t coded = 0;
        uint32_t predicted = 0;
        block4x4_encode_ssd_inter(mb.src_block(block), mb.src_stride, block_pred, stride, mb.record->qp.luma,
                                  mb.field_scan(), mb.residual->levels[block], mb.residual->runs[block],
                                  &desc.entry->coeff_count, &coded, &predicted);
        // The encoding call above has just stored this count through its pointer argument, so it
        // must be read after the call.
        const int count = desc.entry->coeff_count;
        trial.coded_ssd += coded;
        trial.predicted_ssd += predicted;
        trial.has_coefficients |= count != 0;
        // Counted for blocks without coefficients too, because a coded quadrant sends a
        // coeff_token for each of its blocks.
        trial.bits += cavlc_block_bits(nc, mb.residual->levels[block], mb.residual->runs[block], count, BLOCK_COEFS);
    }
    return trial;
}

// A quadrant keeps its residual when that saves at least its bits' worth of distortion; ties keep it.
bool keeps_residual(const quadrant_trial& trial, int lambda) {
    // Without a coefficient there is nothing to keep, whatever the costs say. Otherwise, with
    // lambda 10, 30 bits and a coded SSD of 500, the left side is 800: a predicted SSD of 800
    // keeps the residual, 799 drops it.
    return trial.has_coefficients && int64_t{lambda} * trial.bits + trial.coded_ssd <= trial.predicted_ssd;
}

// Sums the cheaper alternative of each listed quadrant. Macroblock header bits are not charged
// here, unlike in the 16x16 cost, since a partition alone does not settle the coded block pattern.
template <int Count>
int partition_cost(enc_context& enc, const uint8_t* pred, int stride, int block, const int (&quadrants)[Count],
                   inter_mask& mask) {
    const int lambda = enc.mb.lambda_rd;
    int64_t cost = 0;
    for (const int quadrant : quadrants) {
        const quadrant_trial trial = trial_quadrant(enc, pred, stride, block, quadrant);
        if (keeps_residual(trial, lambda)) {
            cost += trial.coded_ssd + int64_t{lambda} * trial.bits;
            // Bits are only added, so partitions costed in turn can share one mask. The caller has
            // to clear it before the first.
            mask |= static_cast<inter_mask>(1 << quadrant);
        } else {
            cost += trial.predicted_ssd;
        }
    }
    return saturate_cost(cost);
}

}  // namespace

// A null neighbour is one that is not available. With both present the mean is rounded up, so
// counts 3 and 4 give 4; with one, its count is taken as it is; with none, nC is 0.
int cavlc_nc_predict(const mb_block_desc& block) {
    if (block.left && block.top) return (block.left->coeff_count + block.top->coeff_count + 1) >> 1;
    if (block.left) return block.left->coeff_count;
    if (block.top) return block.top->coeff_count;
    return 0;
}

// All four quadrants are tried before anything is decided, because the header's length depends on
// whether any residual remains. The entries keep the counts of these trials, even for quadrants
// whose residual is then dropped.
int rd_inter_cost_16x16(enc_context& enc, const uint8_t* pred, int stride, inter_mask& mask) {
    const int lambda = enc.mb.lambda_rd;
    quadrant_trial trials[QUADRANTS];
    int64_t predicted_total = 0;
    bool any_coefficient = false;
    for (int quadrant = 0; quadrant < QUADRANTS; ++quadrant) {
        trials[quadrant] = trial_quadrant(enc, pred, stride, 0, quadrant);
        predicted_total += trials[quadrant].predicted_ssd;
        any_coefficient |= trials[quadrant].has_coefficients;
    }
    const int64_t without_residual = predicted_total + int64_t{lambda} * kHeaderBitsWithoutResidual;
    // Cleared before the first return, so both ways out without residual report no kept quadrant.
    mask = 0;
    if (!any_coefficient) return saturate_cost(without_residual);

    int64_t distortion = 0;
    int64_t bits = kHeaderBitsWithResidual;
    inter_mask kept = 0;
    for (int quadrant = 0; quadrant < QUADRANTS; ++quadrant) {
        const quadrant_trial& trial = trials[quadrant];
        if (keeps_residual(trial, lambda)) {
            distortion += trial.coded_ssd;
            bits += trial.bits;
            kept |= static_cast<inter_mask>(1 << quadrant);
        } else {
            distortion += trial.predicted_ssd;
        }
    }
    // The two headers differ by 4 bits. With lambda 20 and a predicted total of 10000, going
    // without residual costs 10100. Kept residuals that lower the distortion to 9000 with 45 bits
    // cost 9000 + 20 * 54 = 10080 and stay; with 47 bits they cost 10120 and all are dropped. A
    // tie keeps them.
    const int64_t with_residual = distortion + lambda * bits;
    // The residuals together must also pay for the longer header.
    if (without_residual < with_residual) return saturate_cost(without_residual);
    mask = kept;
    return saturate_cost(with_residual);
}

int rd_inter_cost_8x8(enc_context& enc, const uint8_t* pred, int stride, int block, inter_mask& mask) {
    const int quadrants[1] = {quadrant_of(block)};
    return partition_cost(enc, pred, stride, block, quadrants, mask);
}

// The two quadrants lie side by side: block 0 gives 0 and 1, block 8 gives 2 and 3.
int rd_inter_cost_16x8(enc_context& enc, const uint8_t* pred, int stride, int block, inter_mask& mask) {
    const int quadrants[2] = {quadrant_of(block), quadrant_of(block) + 1};
    return partition_cost(enc, pred, stride, block, quadrants, mask);
}

// The two quadrants lie one above the other: block 0 gives 0 and 2, block 4 gives 1 and 3.
int rd_inter_cost_8x16(enc_context& enc, const uint8_t* pred, int stride, int block, inter_mask& mask) {
    const int quadrants[2] = {quadrant_of(block), quadrant_of(block) + 2};
    return partition_cost(enc, pred, stride, block, quadrants, mask);
}

// With one active reference the index costs nothing and with two it costs one bit. From three on
// it is a ue(v), so index 0 takes 1 bit and index 2 takes 3.
int rd_reference_bits(const enc_context& enc, int list, int ref) {
    return bits_te(enc.lists.num_ref_idx_active(list), ref);
}

// A vector difference of (3, -2) costs 5 + 5 bits, to which the reference index is added.
int rd_motion_bits(const enc_context& enc, const rd_motion& motion, motion_vector predictor) {
    return rd_reference_bits(enc, motion.list, motion.ref) + rd_vector_bits(motion.mv, predictor);
}

namespace {

// Adds in 64 bits and caps again, so a residual cost already held at MAX_COST stays there instead
// of growing past it.
int with_motion_bits(const enc_context& enc, int cost, const rd_motion& motion, motion_vector predictor) {
    return saturate_cost(int64_t{cost} + int64_t{enc.mb.lambda_rd} * rd_motion_bits(enc, motion, predictor));
}

}  // namespace

// The residual cost sets `mask`; the motion bits are charged afterwards and do not influence which
// quadrants keep their residual.
int rd_inter_cost_mvp_16x16(enc_context& enc, const uint8_t* pred, int stride, const rd_motion& motion,
                            inter_mask& mask) {
    const int cost = rd_inter_cost_16x16(enc, pred, stride, mask);
    return with_motion_bits(enc, cost, motion, mvp_median(enc.mb, 16, motion.list, 0, motion.ref));
}

int rd_inter_cost_mvp_8x8(enc_context& enc, const uint8_t* pred, int stride, int block, const rd_motion& motion,
                          inter_mask& mask) {
    const int cost = rd_inter_cost_8x8(enc, pred, stride, block, mask);
    return with_motion_bits(enc, cost, motion, mvp_median(enc.mb, 8, motion.list, block, motion.ref));
}

// H.264 gives the 16x8 and 8x16 halves a directional predictor before falling back to the median,
// so each shape needs its own function. The second half's predictor can depend on the first half's
// motion, which therefore has to be stored before the second is costed.
int rd_inter_cost_mvp_16x8(enc_context& enc, const uint8_t* pred, int stride, int block, const rd_motion& motion,
                           inter_mask& mask) {
    const int cost = rd_inter_cost_16x8(enc, pred, stride, block, mask);
    return with_motion_bits(enc, cost, motion, mvp_16x8(enc.mb, motion.list, motion.ref, block));
}

int rd_inter_cost_mvp_8x16(enc_context& enc, const uint8_t* pred, int stride, int block, const rd_motion& motion,
                           inter_mask& mask) {
    const int cost = rd_inter_cost_8x16(enc, pred, stride, block, mask);
    return with_motion_bits(enc, cost, motion, mvp_8x16(enc.mb, motion.list, motion.ref, block));
}

// The prediction is packed into pred_buf with the partition's width as its stride, and what the
// buffer held is lost. `mask` follows the cost function chosen: 16x16 sets it, the smaller shapes
// add to it. The last return serves 8x8; for the other sizes it is compiled but not reached.
template <int Width, int Height>
int rd_single_list_cost(enc_context& enc, int block, const rd_motion& motion, inter_mask& mask) {
    mb_context& mb = enc.mb;
    mc_luma_single<Width, Height>(mb, enc.reference(motion.list, motion.ref), block, motion.mv, mb.pred_buf, Width);
    if constexpr (Width == 16 && Height == 16) return rd_inter_cost_mvp_16x16(enc, mb.pred_buf, Width, motion, mask);
    if constexpr (Width == 16 && Height == 8)
        return rd_inter_cost_mvp_16x8(enc, mb.pred_buf, Width, block, motion, mask);
    if constexpr (Width == 8 && Height == 16)
        return rd_inter_cost_mvp_8x16(enc, mb.pred_buf, Width, block, motion, mask);
    return rd_inter_cost_mvp_8x8(enc, mb.pred_buf, Width, block, motion, mask);
}

// The header only declares the template, so a size used by another source file has to be
// instantiated here or the program will not link.
template int rd_single_list_cost<16, 16>(enc_context&, int, const rd_motion&, inter_mask&);
template int rd_single_list_cost<16, 8>(enc_context&, int, const rd_motion&, inter_mask&);
template int rd_single_list_cost<8, 16>(enc_context&, int, const rd_motion&, inter_mask&);
template int rd_single_list_cost<8, 8>(enc_context&, int, const rd_motion&, inter_mask&);

// Transforms, quantises and reconstructs both chroma planes, each as four 4x4 blocks whose DC
// coefficients are coded together, and sums the squared error against the source.
int rd_chroma_ssd(const enc_context& enc, const uint8_t* u_pred, const uint8_t* v_pred, int stride,
                  quantiser_kind quantiser) {
    const mb_context& mb = enc.mb;
    const bool inter = quantiser == quantiser_kind::inter;
    const int qp = mb.record->qp.chroma;
    // Chroma rows of the source lie half a luma stride apart.
    const int src_stride = mb.src_stride / 2;
    int64_t ssd = 0;
    for (int plane = PLANE_CB; plane <= PLANE_CR; ++plane) {
        const uint8_t* pred = plane == PLANE_CB ? u_pred : v_pred;
        const uint8_t* src = mb.src[plane];
        alignas(16) int16_t coefs[CHROMA_BLOCKS][BLOCK_COEFS];
        // Maps a block number to its place in the 8x8 plane: block 3 starts 4 rows down and 4
        // samples in.
        const auto offset = [](int block, int row_stride) { return 4 * (block >> 1) * row_stride + 4 * (block & 1); };
        // This loop must finish before any quantising, because the DC transform below combines one
        // coefficient from every block.
        for (int block = 0; block < CHROMA_BLOCKS; ++block) {
            dct4x4_residual(src + offset(block, src_stride), src_stride, pred + offset(block, stride), stride,
                            coefs[block]);
        }
        // Scratch space that each quantiser call may overwrite: no chroma bits are counted, so
        // levels and runs are not read here.
        int16_t levels[BLOCK_COEFS];
        uint8_t runs[BLOCK_COEFS];
        uint8_t count = 0;
        // Gets the address of the first block only and reaches the other three through the array,
        // so the blocks have to stay contiguous.
        chroma_dc_transform_quant(coefs[0], qp, inter, levels, runs, &count);
        for (int block = 0; block < CHROMA_BLOCKS; ++block) {
            quantise_block_ac(coefs[block], qp, inter, mb.field_scan(), levels, runs);
            ssd += idct4x4_add_ssd(src + offset(block, src_stride), src_stride, pred + offset(block, stride), stride,
                                   coefs[block]);
        }
    }
    return saturate_cost(ssd);
}

int rd_chroma_inter_cost(const enc_context& enc, const uint8_t* u_pred, const uint8_t* v_pred, int stride) {
    return rd_chroma_ssd(enc, u_pred, v_pred, stride, quantiser_kind::inter);
}

}  // namespace orbu
