// Intra mode decisions. Every candidate is scored by SAD; the rate-distortion cost, which codes a whole block, runs
// only for the candidates close to the best score, for all of them at speed level 7, and for the winner alone at 4.
#include "h264/analysis/intra_decision.h"

#include "h264/analysis/rd_costs.h"
#include "h264/analysis/speed_levels.h"
#include "h264/core/bitstream/cavlc_residual.h"
#include "h264/core/prediction/intra_coding.h"
#include "h264/core/prediction/intra_predictors.h"
#include "h264/core/records/enc_context.h"
#include "h264/core/records/qp_tables.h"
#include "h264/kernels/distortion.h"
#include "h264/kernels/quantiser.h"
#include "h264/kernels/residual.h"
#include "h264/kernels/transform.h"

namespace orbu {
namespace {

constexpr int kModesFromSpeed = 3;   // Intra 16x16 and chroma choose among their modes
// This must stay above RD_FROM_SPEED: the deciders test it first and give that one level a branch
// of its own, where the SAD winner alone is re-costed.
constexpr int kRefineFromSpeed = 5;  // several candidates re-scored by their RD cost; from EXHAUSTIVE_SPEED all of them

constexpr int kPredictedModeBits = 1;  // prev_intra4x4_pred_mode_flag
constexpr int kOtherModeBits = 4;      // the flag and rem_intra4x4_pred_mode
constexpr int kHeaderBitsWithoutResidual = 5;
constexpr int kHeaderBitsWithResidual = 9;

int mode_bits(int mode, int predicted) { return mode == predicted ? kPredictedModeBits : kOtherModeBits; }

// Within 1.5 times the best SAD score, in 1024ths.
bool close_to_best(int score, int best) { return int64_t{score} * 1024 <= int64_t{best} * 1536; }

// Tells which unit the block costs are in: SSD plus lambda_rd bits from this level up, SAD plus
// lambda_sad bits below. Bits added later have to use the matching lambda.
bool rd_domain(const enc_context& enc) { return enc.speed_level() >= RD_FROM_SPEED; }

// The lowest cost among the candidates that `picked` admits, each costed by `cost`; ties keep the lower mode.
template <int Modes, typename Picked, typename Cost>
int rd_rescore(const int (&scores)[Modes], int best_mode, Picked picked, Cost cost, int& best_cost) {
    // The incoming value is a SAD score, which can't be compared with RD costs, so the minimum
    // starts afresh. If no candidate costs less than MAX_COST, best_mode is returned with
    // MAX_COST.
    best_cost = MAX_COST;
    int chosen = best_mode;
    for (int mode = 0; mode < Modes; ++mode) {
        // The MAX_COST test comes first because `picked` may admit everything, while an
        // unavailable mode has no prediction to cost.
        if (scores[mode] == MAX_COST || !picked(mode)) continue;
        const int c = cost(mode);
        if (c < best_cost) {
            best_cost = c;
            chosen = mode;
        }
    }
    return chosen;
}

// Index of the smallest score. The comparison is strict, so the lower mode wins a tie, and mode 0
// is returned if all scores are MAX_COST.
template <int Modes>
int lowest(const int (&scores)[Modes]) {
    int best = 0;
    for (int mode = 1; mode < Modes; ++mode) {
        if (scores[mode] < scores[best]) best = mode;
    }
    return best;
}

// Predicts a 4x4 block in every mode its neighbours admit, mode m into slot m of pred_buf, and scores each by SAD and
// its mode bits; MAX_COST for the others.
void score_4x4_modes(mb_context& mb, int block, int predicted, int (&scores)[I4X4_MODES]) {
    const mb_block_desc& desc = mb.blocks[block];
    const uint8_t* rec = mb.rec_block(block);
    const uint8_t* src = mb.src_block(block);
    for (int mode = 0; mode < I4X4_MODES; ++mode) {
        const intra_predictor predict = intra4x4_pred_tab[desc.intra_avail][mode];
        if (!predict) {
            scores[mode] = MAX_COST;
            continue;
        }
        // One slot per mode keeps all predictions alive for the RD pass, which reads them back
        // without predicting again. With 16 samples to a slot, mode 3 starts at byte 48.
        uint8_t* slot = mb.pred_buf + BLOCK_COEFS * mode;
        predict(rec, mb.rec_stride, slot);
        scores[mode] = sad_4x4(src, mb.src_stride, slot, 4) + mb.lambda_sad * mode_bits(mode, predicted);
    }
}

}  // namespace

// Trial-codes the block from a prediction packed at stride 4. The block's levels and runs serve as
// scratch space, so each call overwrites those of the candidate before it.
int rd_intra4x4_block_cost(enc_context& enc, int block, const uint8_t* pred, int mode) {
    mb_context& mb = enc.mb;
    const mb_block_desc& desc = mb.blocks[block];
    // The coefficient-count context comes from neighbouring blocks, so the blocks coded earlier
    // must already hold their final counts.
    const int nc = cavlc_nc_predict(desc);
    uint8_t count = 0;
    const uint32_t ssd =
        block4x4_encode_ssd_intra(mb.src_block(block), mb.src_stride, pred, 4, mb.record->qp.luma, mb.field_scan(),
                                  mb.residual->levels[block], mb.residual->runs[block], &count);
    const int bits = cavlc_block_bits(nc, mb.residual->levels[block], mb.residual->runs[block], count, BLOCK_COEFS) +
                     mode_bits(mode, intra_pred_mode_predicted(desc));
    return saturate_cost(int64_t{ssd} + int64_t{mb.lambda_rd} * bits);
}

void rd_intra4x4_decide(enc_context& enc, int (&modes)[16], int& cost) {
    mb_context& mb = enc.mb;
    const int speed = enc.speed_level();
    // Sixteen block costs, each possibly saturated, could overflow an int, so the sum is 64-bit
    // and is saturated once at the end.
    int64_t total = 0;
    for (int block = 0; block < LUMA_BLOCKS; ++block) {
        mb_block_desc& desc = mb.blocks[block];
        const int predicted = intra_pred_mode_predicted(desc);
        desc.entry->predicted_intra_mode = static_cast<uint8_t>(predicted);
        int scores[I4X4_MODES];
        score_4x4_modes(mb, block, predicted, scores);
        int chosen = lowest(scores);
        int chosen_cost = scores[chosen];
        const auto rd_cost = [&](int mode) {
            return rd_intra4x4_block_cost(enc, block, mb.pred_buf + BLOCK_COEFS * mode, mode);
        };
        if (speed >= kRefineFromSpeed) {
            // Copied before the call because rd_rescore resets chosen_cost through its reference
            // while the filter is still comparing against this score. With a best score of 200,
            // modes scoring up to 300 are re-costed and 301 is not. The best mode always passes
            // its own filter.
            const int best_score = scores[chosen];
            chosen = rd_rescore(
                scores, chosen,
                [&](int mode) { return speed >= EXHAUSTIVE_SPEED || close_to_best(scores[mode], best_score); }, rd_cost,
                chosen_cost);
        } else if (speed == RD_FROM_SPEED) {
            chosen_cost = rd_cost(chosen);
        }
        // Encodes the winner after the last trial and before the next block, whose prediction
        // reads the reconstruction around it and whose mode bits depend on its neighbours' modes.
        intra_encode_4x4(mb, chosen, block);
        modes[block] = chosen;
        total += chosen_cost;
    }
    // The header bits are charged with the lambda of the domain the block costs were summed in.
    const int lambda = rd_domain(enc) ? mb.lambda_rd : mb.lambda_sad;
    const bool any_coefficient = (mb.record->cbp & CBP_LUMA) != 0;
    total += int64_t{lambda} * (any_coefficient ? kHeaderBitsWithResidual : kHeaderBitsWithoutResidual);
    cost = saturate_cost(total);
}

// Overwrites pred_buf, the levels and runs, and the coefficient counts of the blocks' entries.
// After several calls these belong to the mode costed last, not necessarily to the cheapest.
int rd_intra16x16_cost(enc_context& enc, int mode) {
    mb_context& mb = enc.mb;
    const intra_predictor* slot = intra16x16_pred_tab[mb.intra_avail][mode];
    if (!slot) return MAX_COST;
    (*slot)(mb.rec[PLANE_Y], mb.rec_stride, mb.pred_buf);

    // Blocks in raster order, as the DC transform takes them.
    alignas(16) int16_t coefs[LUMA_BLOCKS][BLOCK_COEFS];
    // Maps coding order to raster order: a block at x = 4, y = 8 gets index 8 + 1 = 9.
    const auto raster = [](int block) { return block_y(block) + block_x(block) / 4; };
    const auto pred_of = [&](int block) { return mb.pred_buf + block_y(block) * MB_SIZE + block_x(block); };
    for (int block = 0; block < LUMA_BLOCKS; ++block) {
        dct4x4_residual(mb.src_block(block), mb.src_stride, pred_of(block), MB_SIZE, coefs[raster(block)]);
    }
    const int qp = mb.record->qp.luma;
    int16_t dc_levels[BLOCK_COEFS];
    uint8_t dc_runs[BLOCK_COEFS];
    uint8_t dc_count = 0;
    // Takes the DC coefficients of all sixteen blocks at once, so it must run before the loop
    // below quantises and inverse-transforms the same array.
    luma_dc_hadamard_quant(coefs[0], qp, mb.field_scan(), dc_levels, dc_runs, &dc_count);
    // The DC block has no position of its own; its context is that of block 0.
    int bits = cavlc_block_bits(cavlc_nc_predict(mb.blocks[0]), dc_levels, dc_runs, dc_count, BLOCK_COEFS);

    int64_t ssd = 0;
    bool any_ac = false;
    for (int block = 0; block < LUMA_BLOCKS; ++block) {
        const mb_block_desc& desc = mb.blocks[block];
        const int nc = cavlc_nc_predict(desc);
        int16_t* c = coefs[raster(block)];
        const int count = quantise_block_ac(c, qp, /*inter=*/false, mb.field_scan(), mb.residual->levels[block],
                                            mb.residual->runs[block]);
        // Stored at once because the contexts of later blocks in this macroblock are predicted
        // from it.
        desc.entry->coeff_count = static_cast<uint8_t>(count);
        any_ac |= count != 0;
        // The DC is coded separately, which leaves at most 15 coefficients here.
        bits += cavlc_block_bits(nc, mb.residual->levels[block], mb.residual->runs[block], count, BLOCK_COEFS - 1);
        ssd += idct4x4_add_ssd(mb.src_block(block), mb.src_stride, pred_of(block), MB_SIZE, c);
    }
    bits += any_ac ? kHeaderBitsWithResidual : kHeaderBitsWithoutResidual;
    return saturate_cost(ssd + int64_t{mb.lambda_rd} * bits);
}

void rd_intra16x16_decide(enc_context& enc, int& mode, int& cost) {
    mb_context& mb = enc.mb;
    const int speed = enc.speed_level();
    if (speed >= kRefineFromSpeed) {
        int costs[I16X16_MODES];
        // Unlike the 4x4 decision, this has no SAD filter: each mode is fully costed, and an
        // unavailable one returns MAX_COST, so it loses to any cheaper mode.
        for (int m = 0; m < I16X16_MODES; ++m) costs[m] = rd_intra16x16_cost(enc, m);
        mode = lowest(costs);
        cost = costs[mode];
        return;
    }
    if (speed >= kModesFromSpeed) {
        int scores[I16X16_MODES];
        for (int m = 0; m < I16X16_MODES; ++m) scores[m] = intra16x16_sad_cost(mb, m);
        mode = lowest(scores);
        // Speed 3 keeps the SAD score as its cost; at RD_FROM_SPEED the winner is costed again so
        // that the result is in RD units.
        cost = speed == RD_FROM_SPEED ? rd_intra16x16_cost(enc, mode) : scores[mode];
        return;
    }
    // DC is the one 16x16 mode that H.264 allows whatever neighbours are available.
    mode = I16X16_DC;
    cost = intra16x16_sad_cost(mb, I16X16_DC);
}

int rd_chroma_intra_cost(enc_context& enc, int mode) {
    mb_context& mb = enc.mb;
    const intra_predictor predict = intra_chroma_pred_tab[mb.intra_avail][mode];
    if (!predict) return MAX_COST;
    constexpr int kPlaneBytes = CHROMA_MB_SIZE * CHROMA_MB_SIZE;
    uint8_t* u_pred = mb.pred_buf;
    // Both planes share pred_buf, with Cr directly after the 64 bytes of Cb, since rd_chroma_ssd
    // takes the two together.
    uint8_t* v_pred = mb.pred_buf + kPlaneBytes;
    predict(mb.rec[PLANE_CB], mb.rec_stride / 2, u_pred);
    predict(mb.rec[PLANE_CR], mb.rec_stride / 2, v_pred);
    return rd_chroma_ssd(enc, u_pred, v_pred, CHROMA_MB_SIZE, quantiser_kind::intra);
}

void rd_chroma_decide(enc_context& enc, int& mode, int& cost) {
    mb_context& mb = enc.mb;
    const int speed = enc.speed_level();
    // Monochrome input skips the mode choice at every speed, but its cost still switches to RD
    // units from RD_FROM_SPEED.
    if (enc.params.isBlackAndWhite || speed < kModesFromSpeed) {
        mode = CHROMA_DC;
        cost = enc.params.isBlackAndWhite && speed >= RD_FROM_SPEED ? rd_chroma_intra_cost(enc, CHROMA_DC)
                                                                    : intra_chroma_sad_cost(mb, CHROMA_DC);
        return;
    }
    int scores[CHROMA_MODES];
    for (int m = 0; m < CHROMA_MODES; ++m) scores[m] = intra_chroma_sad_cost(mb, m);
    mode = lowest(scores);
    cost = scores[mode];
    if (speed >= kRefineFromSpeed) {
        // A copy is needed here too: `cost` is the output that rd_rescore resets while the filter
        // runs.
        const int best_score = scores[mode];
        mode = rd_rescore(
            scores, mode, [&](int m) { return speed >= EXHAUSTIVE_SPEED || close_to_best(scores[m], best_score); },
            [&](int m) { return rd_chroma_intra_cost(enc, m); }, cost);
    } else if (speed == RD_FROM_SPEED) {
        cost = rd_chroma_intra_cost(enc, mode);
    }
}

}  // namespace orbu
