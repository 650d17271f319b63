// Inter partitions and macroblocks with their decided motion: the final prediction, the luma residual of each
// quadrant, the reconstruction and the motion that the writers, the deblocking filter and later pictures read.
#include "h264/core/prediction/inter_coding.h"

#include <algorithm>

#include "h264/analysis/mv_prediction.h"
#include "h264/core/prediction/motion_compensation.h"
#include "h264/core/records/enc_context.h"
#include "h264/kernels/residual.h"
#include "h264/kernels/transform.h"

namespace orbu {
namespace {

// Where in pred_buf the two lists of a bi-predicted partition go before they are combined, and where chroma goes.
constexpr int kListScratch[LIST_COUNT] = {256, 512};
// Cb and Cr take 64 bytes each, from 64 and from 128. A luma prediction wider or taller than 8x8
// reaches past byte 64, so chroma may be predicted only once the luma of the macroblock has been
// coded. The direct path keeps to 8x8 luma at stride 8, which ends at byte 63.
constexpr int kCbPrediction = 64;
constexpr int kCrPrediction = 128;

// The luma pattern has one bit for each quadrant, not for each block: any of blocks 4 to 7 gives
// 2, so one nonzero block marks all four as coded.
constexpr uint8_t pattern_bit(int block) { return static_cast<uint8_t>(1 << quadrant_of(block)); }

// The quadrants that a partition covers, by the first block of each and its offset in the prediction.
struct quadrant_part {
    int block;
    int x;
    int y;
};

// Blocks are numbered quadrant by quadrant, so the quadrant to the right is `block + 4` and the
// one below is `block + 8`. The offsets count from the partition's own corner, not the
// macroblock's: the lower 16x8 half, block 8, gives blocks 8 and 12 at (0, 0) and (8, 0).
template <int Width, int Height>
constexpr int quadrant_parts(int block, quadrant_part (&parts)[QUADRANTS]) {
    if constexpr (Width == 16 && Height == 16) {
        for (int q = 0; q < QUADRANTS; ++q) parts[q] = {first_block_of(q), 8 * (q & 1), 8 * (q >> 1)};
        return 4;
    } else if constexpr (Width == 16 && Height == 8) {
        parts[0] = {block, 0, 0};
        parts[1] = {block + 4, 8, 0};
        return 2;
    } else if constexpr (Width == 8 && Height == 16) {
        parts[0] = {block, 0, 0};
        parts[1] = {block + 8, 0, 8};
        return 2;
    } else if constexpr (Width == 8 && Height == 8) {
        parts[0] = {block, 0, 0};
        return 1;
    } else {
        // Partitions smaller than a quadrant have no whole quadrant to list. The caller's loop
        // then does nothing and the sizes are coded by its own branches.
        return 0;
    }
}

// Codes the luma residual of a partition predicted at pred_buf with stride Width; a quadrant marked SUB_NO_RESIDUAL
// keeps its prediction. Leaves each block's count in `counts`, by block number.
template <int Width, int Height>
void code_partition_luma(enc_context& enc, int block, uint8_t (&counts)[LUMA_BLOCKS]) {
    mb_context& mb = enc.mb;
    const mb_record& record = *mb.record;
    // The QP and the scan are read from the macroblock as they stand now, so both must be settled
    // before its first partition is coded.
    const int qp = record.qp.luma;
    const bool field = mb.field_scan();
    int16_t(&levels)[MB_BLOCKS][16] = mb.residual->levels;
    uint8_t(&runs)[MB_BLOCKS][16] = mb.residual->runs;
    const uint8_t* pred = mb.pred_buf;

    quadrant_part parts[QUADRANTS];
    const int count = quadrant_parts<Width, Height>(block, parts);
    for (int i = 0; i < count; ++i) {
        const quadrant_part& part = parts[i];
        const uint8_t* p = pred + part.y * Width + part.x;
        // This mark is read here and replaced by settle_quadrant afterwards, so the quadrant must
        // be coded before its type is settled.
        if (record.sub_types[quadrant_of(part.block)] == SUB_NO_RESIDUAL) {
            recon_copy_8x8(p, Width, mb.rec_block(part.block), mb.rec_stride, &counts[part.block]);
        } else {
            partition_encode_8x8(mb.src_block(part.block), mb.src_stride, p, Width, qp, field, levels[part.block],
                                 runs[part.block], &counts[part.block], mb.rec_block(part.block), mb.rec_stride);
        }
    }
    // At most one of these branches is compiled, and only for sizes where `count` is 0. They do
    // not look at SUB_NO_RESIDUAL: a partition below 8x8 always goes through the residual coder.
    if constexpr (Width == 8 && Height == 4) {
        partition_encode_pair_h(mb.src_block(block), mb.src_stride, pred, Width, qp, field, levels[block], runs[block],
                                &counts[block], mb.rec_block(block), mb.rec_stride);
    } else if constexpr (Width == 4 && Height == 8) {
        partition_encode_pair_v(mb.src_block(block), mb.src_stride, pred, Width, qp, field, levels[block], runs[block],
                                &counts[block], mb.rec_block(block), mb.rec_stride);
    } else if constexpr (Width == 4 && Height == 4) {
        block4x4_encode_inter(mb.src_block(block), mb.src_stride, pred, Width, qp, field, levels[block], runs[block],
                              &counts[block], mb.rec_block(block), mb.rec_stride);
    }
}

// The decision's trials and the coding of the macroblock all start from the same derivation.
const partition_motion (&direct_motion_of(enc_context& enc))[QUADRANTS] {
    direct_derivation& direct = enc.mb.direct;
    // The derivation is reused as long as `known` stands, so the flag has to be cleared for each
    // new macroblock or the previous one's motion would be taken for it.
    if (!direct.known) {
        mvp_direct_quadrants(enc, direct.quadrants);
        direct.known = true;
    }
    // This refers to the kept derivation itself. Callers copy the quadrants before they clip them,
    // so that the next caller still finds the vectors as derived.
    return direct.quadrants;
}

list_motion motion_of_list(const enc_context& enc, int list, int ref, motion_vector mv, motion_vector predictor) {
    // An unused list gets the same empty motion whatever vector was passed, so callers may hand
    // over a vector for a list without checking whether it is used.
    if (ref < 0) return {{}, {}, NO_REFERENCE, 0};
    list_motion motion{};
    motion.mv = mv;
    motion.predictor = predictor;
    motion.ref = static_cast<int8_t>(ref);
    motion.chroma_offset = static_cast<int8_t>(mv_field_chroma_offset(enc, list, ref));
    return motion;
}

// Stores the counts and the motion of both lists in the partition's blocks and adds their pattern.
template <int Width, int Height>
void store_partition(enc_context& enc, int block, const uint8_t (&counts)[LUMA_BLOCKS],
                     const list_motion (&motion)[2]) {
    mb_context& mb = enc.mb;
    mb_record& record = *mb.record;
    record.dc_counts[PLANE_Y] = 0;
    // The partition at block 0 starts the pattern and the others add to it, so it has to be coded
    // first. For 16x8 with coefficients only in block 9, block 0 leaves 0 and the partition at
    // block 8 then adds 4. The chroma bits are cleared here as well, which is why chroma is coded
    // after all luma partitions.
    if (block == 0) record.cbp = 0;
    uint8_t pattern = 0;
    for_each_block<Width, Height>(block, [&](int b) {
        mv_entry& entry = *mb.blocks[b].entry;
        entry.coeff_count = counts[b];
        if (counts[b] != 0) pattern |= pattern_bit(b);
        entry.motion[LIST_0] = motion[LIST_0];
        entry.motion[LIST_1] = motion[LIST_1];
    });
    record.cbp |= pattern;
}

// A quadrant coded as a whole 8x8 partition: what it is called in the macroblock type's syntax afterwards.
void settle_quadrant(mb_record& record, int block, sub_code kept_without_residual) {
    sub_code& sub_type = record.sub_types[quadrant_of(block)];
    // The order matters: the mark for no residual is replaced first, and in an MB_8X8 macroblock
    // whatever is not direct then becomes SUB_8X8. In other macroblock types only the mark is
    // replaced and any other value stays.
    if (sub_type == SUB_NO_RESIDUAL) sub_type = kept_without_residual;
    if (record.mb_type == MB_8X8 && sub_type != SUB_DIRECT) sub_type = SUB_8X8;
}

// All four quadrants have to agree: one that differs makes the kept samples useless for the whole
// macroblock.
bool holds_motion(const trial_samples& kept, const partition_motion (&quadrants)[QUADRANTS]) {
    bool same = true;
    for (int q = 0; q < QUADRANTS; ++q) same &= kept.motion[q] == quadrants[q];
    return same;
}

// Where a trial of this motion keeps its samples for the macroblock's coding; those of another motion are dropped.
trial_samples& samples_of(mb_context& mb, const partition_motion (&quadrants)[QUADRANTS]) {
    // Luma and chroma share one motion record, so a new motion drops both, even if only one of
    // them is about to be replaced. Trying luma and then chroma with the same motion leaves both
    // kept. The comparison knows nothing of the macroblock's position, so the flags must not
    // outlive the macroblock.
    trial_samples& kept = mb.trial;
    if (!holds_motion(kept, quadrants)) {
        kept.has_luma = false;
        kept.has_chroma = false;
        for (int q = 0; q < QUADRANTS; ++q) kept.motion[q] = quadrants[q];
    }
    return kept;
}

// The samples are copied, so the caller may overwrite its buffer with the next trial. Only the
// latest motion tried is held.
void keep_luma(mb_context& mb, const partition_motion (&quadrants)[QUADRANTS], const uint8_t* luma, int stride) {
    trial_samples& kept = samples_of(mb, quadrants);
    copy_16x16(luma, stride, kept.luma, MB_SIZE);
    kept.has_luma = true;
}

void keep_chroma(mb_context& mb, const partition_motion (&quadrants)[QUADRANTS], const uint8_t* cb, const uint8_t* cr,
                 int stride) {
    trial_samples& kept = samples_of(mb, quadrants);
    copy_8x8(cb, stride, kept.chroma[0], CHROMA_MB_SIZE);
    copy_8x8(cr, stride, kept.chroma[1], CHROMA_MB_SIZE);
    kept.has_chroma = true;
}

// The P_Skip motion, or any other single motion of the whole macroblock, as each quadrant holds it.
struct uniform_motion {
    partition_motion quadrants[QUADRANTS];

    // Spreading one motion over four quadrants lets a 16x16 trial be compared with a direct one. A
    // temporary of this type may be passed to the functions above, since it lives until the call
    // returns and samples_of copies what it keeps.
    explicit uniform_motion(const partition_motion& motion) : quadrants{motion, motion, motion, motion} {}
};

}  // namespace

// Predicts from one list, codes the residual and stores the result, in that order. The vector
// predictor depends on neighbouring motion, which includes partitions coded earlier in this
// macroblock, so partitions must be coded in their coding order.
template <int Width, int Height>
void mc_predict_partition(enc_context& enc, int list, int ref, int block, motion_vector mv) {
    mb_context& mb = enc.mb;
    const picture& reference = enc.reference(list, ref);
    mc_luma_single<Width, Height>(mb, reference, block, mv, mb.pred_buf, Width);
    uint8_t counts[LUMA_BLOCKS] = {};
    code_partition_luma<Width, Height>(enc, block, counts);
    const motion_vector predictor = mvp_partition<Width, Height>(mb, list, ref, block);
    if constexpr (Width == 8 && Height == 8) settle_quadrant(*mb.record, block, SUB_8X8);
    list_motion motion[LIST_COUNT] = {};
    motion[list] = motion_of_list(enc, list, ref, mv, predictor);
    // The other list is written as unused too, so that no motion from an earlier use of these
    // blocks remains in it.
    motion[1 - list] = motion_of_list(enc, 1 - list, NO_REFERENCE, {}, {});
    store_partition<Width, Height>(enc, block, counts, motion);
}

// `motion` must use at least one list. With only one, the single-list function does all the work,
// including the storing and the quadrant's type.
template <int Width, int Height>
void mc_predict_partition_bi(enc_context& enc, int block, const partition_motion& motion) {
    if (!motion.uses(LIST_0) || !motion.uses(LIST_1)) {
        const int list = motion.uses(LIST_0) ? LIST_0 : LIST_1;
        mc_predict_partition<Width, Height>(enc, list, motion.ref[list], block, motion.mv[list]);
        return;
    }
    mb_context& mb = enc.mb;
    const picture* refs[LIST_COUNT];
    for (int list = LIST_0; list < LIST_COUNT; ++list) {
        refs[list] = &enc.reference(list, motion.ref[list]);
        // Positions are in quarter samples from the picture's origin. With mb.x at 32, a block 8
        // samples to the right and a vector of 5, x_q is 4 * 40 + 5 = 165, which is luma column
        // 41.25.
        const int x_q = 4 * (mb.x + block_x(block)) + motion.mv[list].x;
        const int y_q = 4 * (mb.y + block_y(block)) + motion.mv[list].y;
        mc_luma_qpel<Width, Height>(refs[list]->luma_planes, x_q, y_q, mb.pred_buf + kListScratch[list], Width);
    }
    // Each list's prediction has its own 256 bytes of scratch, enough for 16x16, so neither they
    // nor the combined result at the start of pred_buf overlap.
    mc_combine<Width, Height>(mb.pred_buf + kListScratch[LIST_0], refs[LIST_0]->poc, mb.pred_buf + kListScratch[LIST_1],
                              refs[LIST_1]->poc, bipred_poc(enc), mb.pred_buf, Width);
    uint8_t counts[LUMA_BLOCKS] = {};
    code_partition_luma<Width, Height>(enc, block, counts);
    list_motion stored[LIST_COUNT];
    for (int list = LIST_0; list < LIST_COUNT; ++list) {
        const motion_vector predictor = mvp_partition<Width, Height>(mb, list, motion.ref[list], block);
        stored[list] = motion_of_list(enc, list, motion.ref[list], motion.mv[list], predictor);
    }
    // A quadrant without residual is called direct here, but this function does not compare its
    // motion with the derived one. mc_predict_bdirect8x8 makes that comparison and sets the type
    // itself after the call.
    if constexpr (Width == 8 && Height == 8) settle_quadrant(*mb.record, block, SUB_DIRECT);
    store_partition<Width, Height>(enc, block, counts, stored);
}

// The median predictor is itself the vector, on reference 0 of list 0. It depends on the
// neighbours' motion, so the quadrants before this one must already be stored.
void mc_predict_p8x8_mvp(enc_context& enc, int block) {
    const motion_vector mv = mvp_median(enc.mb, 8, LIST_0, block, 0);
    enc.mb.blocks[block].entry->motion[LIST_0].mv = mv;
    mc_predict_partition<8, 8>(enc, LIST_0, 0, block, mv);
}

void mc_predict_bdirect8x8(enc_context& enc, int block) {
    mb_context& mb = enc.mb;
    mb_record& record = *mb.record;
    const partition_motion derived = mvp_direct(enc, block);
    // The decided motion is held in the same entries that coding this quadrant overwrites, so it
    // is read before anything is predicted.
    const partition_motion decided = motion_of(*mb.blocks[block].entry);
    // A quadrant without residual is direct only where direct prediction gives exactly its motion, both lists'
    // references included: otherwise it is coded as the explicit prediction that was decided.
    if (record.sub_types[quadrant_of(block)] == SUB_NO_RESIDUAL && !(decided == derived)) {
        mc_predict_partition_bi<8, 8>(enc, block, decided);
        // The call may have settled the quadrant as SUB_DIRECT, which would make a decoder derive
        // a different motion from the decided one.
        record.sub_types[quadrant_of(block)] = SUB_8X8;
        return;
    }
    partition_motion clipped = derived;
    for (int list = LIST_0; list < LIST_COUNT; ++list) clipped.mv[list] = mv_clip(enc, derived.mv[list]);
    mc_predict_partition_bi<8, 8>(enc, block, clipped);
    // Set again after the call, because a derived motion that uses one list goes through the
    // single-list path, which settles the quadrant as SUB_8X8.
    record.sub_types[quadrant_of(block)] = SUB_DIRECT;
    // A decoder predicts from the derived vectors, not from those clipped for fetching samples.
    for_each_block<8, 8>(block, [&](int b) {
        mv_entry& entry = *mb.blocks[b].entry;
        for (int list = LIST_0; list < LIST_COUNT; ++list) {
            // Vector and predictor are the same, as direct prediction sends no vector difference.
            entry.motion[list] = motion_of_list(enc, list, derived.ref[list], derived.mv[list], derived.mv[list]);
        }
    });
}

namespace {

/// The direct motion of each quadrant as derived, and as clipped for fetching samples.
struct direct_quadrants {
    partition_motion derived[QUADRANTS];
    partition_motion clipped[QUADRANTS];
};

direct_quadrants derive_direct_quadrants(enc_context& enc) {
    direct_quadrants d;
    std::copy_n(direct_motion_of(enc), QUADRANTS, d.derived);
    for (int q = 0; q < QUADRANTS; ++q) {
        d.clipped[q] = d.derived[q];
        for (int list = LIST_0; list < LIST_COUNT; ++list) {
            // Only lists in use are clipped. The trials limit vectors to the search window
            // instead, so their samples are reused only where both limits lead to the same motion;
            // otherwise the quadrant is predicted again.
            if (d.clipped[q].uses(list)) d.clipped[q].mv[list] = mv_clip(enc, d.derived[q].mv[list]);
        }
    }
    return d;
}

/// Predicts each quadrant, or takes the decision's trial samples, codes its residual where `coded` and the quadrant
/// is not skipped, and stores its motion and counts.
void code_direct_luma(enc_context& enc, const direct_quadrants& d, bool tried, bool coded) {
    mb_context& mb = enc.mb;
    mb_record& record = *mb.record;
    const trial_samples& trial = mb.trial;
    uint8_t counts[LUMA_BLOCKS] = {};
    record.cbp = 0;
    for (int q = 0; q < QUADRANTS; ++q) {
        const int block = first_block_of(q);
        if (tried && trial.has_luma) {
            // The trial is a 16x16 block, from which each quadrant is copied to the 8x8 layout
            // that the coder reads. Quadrant 3 starts at 8 * 16 + 8 = 136.
            copy_8x8(trial.luma + 8 * (q >> 1) * MB_SIZE + 8 * (q & 1), MB_SIZE, mb.pred_buf, 8);
        } else {
            mc_luma<8, 8>(enc, block, d.clipped[q], mb.pred_buf, 8);
        }
        // `coded` is false for B_Skip, where no quadrant may have a residual. In B_Direct_16x16 a
        // single quadrant can still be left without one by its mark.
        if (coded && record.sub_types[q] != SUB_NO_RESIDUAL) {
            partition_encode_8x8(mb.src_block(block), mb.src_stride, mb.pred_buf, 8, record.qp.luma, mb.field_scan(),
                                 mb.residual->levels[block], mb.residual->runs[block], &counts[block],
                                 mb.rec_block(block), mb.rec_stride);
        } else {
            recon_copy_8x8(mb.pred_buf, 8, mb.rec_block(block), mb.rec_stride, &counts[block]);
        }
        list_motion stored[LIST_COUNT];
        for (int list = LIST_0; list < LIST_COUNT; ++list) {
            // The entries hold the clipped vector for now, with the derived one as predictor.
            // mc_predict_bdirect16x16 puts the derived vectors in place once chroma has been
            // predicted.
            stored[list] =
                motion_of_list(enc, list, d.clipped[q].ref[list], d.clipped[q].mv[list], d.derived[q].mv[list]);
        }
        for_each_block<8, 8>(block, [&](int b) {
            mv_entry& entry = *mb.blocks[b].entry;
            entry.coeff_count = counts[b];
            if (counts[b] != 0) record.cbp |= pattern_bit(b);
            entry.motion[LIST_0] = stored[LIST_0];
            entry.motion[LIST_1] = stored[LIST_1];
        });
    }
}

/// Codes both chroma components against their predictions, or without `coded` takes the predictions as they are.
/// Returns the chroma bits of the coded block pattern.
uint8_t code_chroma(enc_context& enc, uint8_t* const (&pred)[PLANE_COUNT], bool coded) {
    mb_context& mb = enc.mb;
    mb_record& record = *mb.record;
    // Chroma is 4:2:0, so its strides are half of those of luma.
    const int src_stride = mb.src_stride / 2;
    const int rec_stride = mb.rec_stride / 2;
    bool any_dc = false;
    bool any_ac = false;
    for (int plane = PLANE_CB; plane <= PLANE_CR; ++plane) {
        const int first = first_chroma_block(plane);
        // The counts start at zero for each component, so without `coded` the entries are cleared
        // instead of keeping the counts of an earlier coding.
        uint8_t ac_counts[CHROMA_BLOCKS] = {};
        if (coded) {
            // Inter chroma is quantised with the intra rounding, as intra chroma is.
            chroma_encode(mb.src[plane], src_stride, pred[plane], CHROMA_MB_SIZE, record.qp.chroma, /*inter=*/false,
                          mb.field_scan(), mb.residual->dc_levels[plane], mb.residual->dc_runs[plane],
                          &record.dc_counts[plane], mb.residual->levels[first], mb.residual->runs[first], ac_counts,
                          mb.rec[plane], rec_stride);
        } else {
            record.dc_counts[plane] = 0;
            copy_8x8(pred[plane], CHROMA_MB_SIZE, mb.rec[plane], rec_stride);
        }
        any_dc |= record.dc_counts[plane] != 0;
        for (int b = 0; b < CHROMA_BLOCKS; ++b) {
            mb.blocks[first + b].entry->coeff_count = ac_counts[b];
            any_ac |= ac_counts[b] != 0;
        }
    }
    // Both components share one value, and AC includes DC. If Cb has only DC levels and Cr a
    // single AC level, the result is CBP_CHROMA_AC for both.
    return any_ac ? CBP_CHROMA_AC : any_dc ? CBP_CHROMA_DC : 0;
}

}  // namespace

void mc_predict_bdirect16x16(enc_context& enc) {
    mb_context& mb = enc.mb;
    mb_record& record = *mb.record;
    // The macroblock type chooses between B_Direct_16x16, with residual, and B_Skip, so it must be
    // set before the call.
    const bool coded = record.mb_type == MB_DIRECT;
    const direct_quadrants d = derive_direct_quadrants(enc);
    // The mode decision may have predicted this motion already.
    const trial_samples& trial = mb.trial;
    // The comparison is with the clipped vectors, as those are the ones that samples are fetched
    // with.
    const bool tried = holds_motion(trial, d.clipped);
    code_direct_luma(enc, d, tried, coded);

    // This comes before code_chroma, which sets the chroma counts; after it, the counts just coded
    // would be lost.
    for (uint8_t& count : record.dc_counts) count = 0;
    uint8_t* const pred[PLANE_COUNT] = {nullptr, mb.pred_buf + kCbPrediction, mb.pred_buf + kCrPrediction};
    if (tried && trial.has_chroma) {
        copy_8x8(trial.chroma[0], CHROMA_MB_SIZE, pred[PLANE_CB], CHROMA_MB_SIZE);
        copy_8x8(trial.chroma[1], CHROMA_MB_SIZE, pred[PLANE_CR], CHROMA_MB_SIZE);
    } else {
        mc_chroma_mb(enc, pred[PLANE_CB], pred[PLANE_CR]);
    }
    // The luma pattern is complete by now, so the chroma bits are only added to it.
    record.cbp |= code_chroma(enc, pred, coded);
    // B_Skip keeps every quadrant's prediction without a residual; B_Direct_16x16 codes them as direct quadrants.
    for (sub_code& sub_type : record.sub_types) sub_type = coded ? SUB_DIRECT : SUB_NO_RESIDUAL;
    // From here on the entries hold the derived vectors, the ones a decoder arrives at, instead of
    // those clipped for fetching samples.
    for (int q = 0; q < QUADRANTS; ++q) {
        for_each_block<8, 8>(first_block_of(q), [&](int b) {
            for (int list = LIST_0; list < LIST_COUNT; ++list)
                mb.blocks[b].entry->motion[list].mv = d.derived[q].mv[list];
        });
    }
}

// P_Skip has no residual, so the prediction is written straight into the reconstruction. Samples
// are fetched with the clipped vector, while the entries store the unclipped one that a decoder
// derives.
void mc_predict_pskip(enc_context& enc) {
    mb_context& mb = enc.mb;
    mb_record& record = *mb.record;
    const picture& ref = enc.reference(LIST_0, 0);
    const motion_vector mv = mvp_pskip(mb);
    const motion_vector clipped = mv_clip(enc, mv);
    // The mode decision may have predicted this motion already.
    const trial_samples& trial = mb.trial;
    const bool tried = holds_motion(trial, uniform_motion(single_list_motion(LIST_0, 0, clipped)).quadrants);
    if (tried && trial.has_luma) {
        copy_16x16(trial.luma, MB_SIZE, mb.rec[PLANE_Y], mb.rec_stride);
    } else {
        mc_luma_single<16, 16>(mb, ref, 0, clipped, mb.rec[PLANE_Y], mb.rec_stride);
    }
    const int offset = mv_field_chroma_offset(enc, LIST_0, 0);
    const int chroma_stride = mb.rec_stride / 2;
    for (int plane = PLANE_CB; plane <= PLANE_CR; ++plane) {
        if (tried && trial.has_chroma) {
            copy_8x8(trial.chroma[plane - PLANE_CB], CHROMA_MB_SIZE, mb.rec[plane], chroma_stride);
            // Kept chroma is final as it stands; the weighting below is only for samples fetched
            // here.
            continue;
        }
        mc_chroma_bilinear<16, 16>({clipped.x, clipped.y + offset}, mb.ref_chroma(ref, plane), chroma_stride,
                                   mb.rec[plane], chroma_stride);
        // Weighting works in place on the reconstruction, after the fetch, since there is no
        // separate prediction buffer on this path.
        if (ref.weights.present) {
            const plane_weighting& w = ref.weights.planes[plane];
            weight_8x8(mb.rec[plane], chroma_stride, w.weight, w.offset, mb.rec[plane], chroma_stride);
        }
    }
    record.mb_type = MB_SKIP;
    record.cbp = 0;
    for (uint8_t& count : record.dc_counts) count = 0;
    // The vector is its own predictor, so its difference is zero.
    const list_motion l0 = motion_of_list(enc, LIST_0, 0, mv, mv);
    const list_motion l1 = motion_of_list(enc, LIST_1, NO_REFERENCE, {}, {});
    for (int b = 0; b < MB_BLOCKS; ++b) {
        mv_entry& entry = *mb.blocks[b].entry;
        entry.coeff_count = 0;
        // Chroma blocks have only a count to clear; motion is stored for the luma blocks alone.
        if (b >= LUMA_BLOCKS) continue;
        entry.motion[LIST_0] = l0;
        entry.motion[LIST_1] = l1;
    }
}

// The motion is read from the entries and the predictions overlay pred_buf, so all luma partitions
// must have been coded and stored before this.
void mc_predict_inter_chroma(enc_context& enc) {
    mb_context& mb = enc.mb;
    mb_record& record = *mb.record;
    uint8_t* const pred[PLANE_COUNT] = {nullptr, mb.pred_buf + kCbPrediction, mb.pred_buf + kCrPrediction};
    // The direct route by partition is for the four P types from MB_16X16 to MB_8X8. B macroblocks
    // and the other types are left to mc_chroma_mb.
    if (record.is(MB_FLAG_B) || record.mb_type < MB_16X16 || record.mb_type > MB_8X8) {
        mc_chroma_mb(enc, pred[PLANE_CB], pred[PLANE_CR]);
    } else {
        // Both tables are indexed by the distance from MB_16X16, so they depend on the types
        // following in the order 16x16, 16x8, 8x16, 8x8. Each row holds the first block of each
        // partition, and unused places are zero and not read.
        constexpr int kUnits[][QUADRANTS] = {{0}, {0, 8}, {0, 4}, {0, 4, 8, 12}};
        constexpr int kUnitCount[] = {1, 2, 2, 4};
        const int shape = record.mb_type - MB_16X16;
        for (int i = 0; i < kUnitCount[shape]; ++i) {
            const int block = kUnits[shape][i];
            const partition_motion motion = motion_of(*mb.blocks[block].entry);
            // Luma positions are halved for chroma, and a row is 8 bytes, so y / 2 * 8 becomes y *
            // 4. Block 12, at (8, 8), gives 4 + 32 = 36.
            const ptrdiff_t offset = block_x(block) / 2 + block_y(block) * 4;
            uint8_t* cb = pred[PLANE_CB] + offset;
            uint8_t* cr = pred[PLANE_CR] + offset;
            switch (record.mb_type) {
                case MB_16X16: mc_chroma<16, 16>(enc, block, motion, cb, cr, CHROMA_MB_SIZE); break;
                case MB_16X8: mc_chroma<16, 8>(enc, block, motion, cb, cr, CHROMA_MB_SIZE); break;
                case MB_8X16: mc_chroma<8, 16>(enc, block, motion, cb, cr, CHROMA_MB_SIZE); break;
                default: mc_chroma<8, 8>(enc, block, motion, cb, cr, CHROMA_MB_SIZE); break;
            }
        }
    }

    // Only the chroma bits are replaced; the luma pattern gathered by store_partition stays.
    record.cbp = static_cast<uint8_t>((record.cbp & ~CBP_CHROMA) | code_chroma(enc, pred, /*coded=*/true));
}

namespace {

// Direct motion kept within the macroblock's search window, for a trial prediction.
partition_motion within_window(const enc_context& enc, partition_motion motion) {
    const mv_search_window& w = enc.mb.window;
    for (motion_vector& mv : motion.mv) {
        // The window is in whole samples and vectors are in quarters, hence the factor of 4. With
        // min_x at -16 the limit is -64, so a component of -70 becomes -64.
        mv = {std::clamp(mv.x, 4 * w.min_x, 4 * w.max_x), std::clamp(mv.y, 4 * w.min_y, 4 * w.max_y)};
    }
    return motion;
}

// The direct motion of the four quadrants, kept within the window, and whether they share it. Samples depend on the
// motion alone, so a shared motion predicts the macroblock as one partition.
struct direct_trial {
    partition_motion quadrants[QUADRANTS];
    bool uniform;
};

direct_trial direct_trial_of(enc_context& enc) {
    direct_trial trial{};
    std::copy_n(direct_motion_of(enc), QUADRANTS, trial.quadrants);
    trial.uniform = true;
    for (partition_motion& motion : trial.quadrants) {
        motion = within_window(enc, motion);
        // The first quadrant is already limited when it is compared with itself, and so is each
        // later one. Vectors that differ only beyond the window therefore count as shared: with
        // max_x at 16, 70 and 80 both become 64.
        trial.uniform &= motion == trial.quadrants[0];
    }
    return trial;
}

}  // namespace

// The block's motion is derived anew on each call instead of being taken from the kept derivation,
// and the samples are not kept for the final coding.
void mc_predict_direct8x8_luma(const enc_context& enc, int block, uint8_t* dst, int stride) {
    mc_luma<8, 8>(enc, block, within_window(enc, mvp_direct(enc, block)), dst, stride);
}

void mc_predict_direct8x8_chroma(const enc_context& enc, int block, uint8_t* cb, uint8_t* cr, int stride) {
    mc_chroma<8, 8>(enc, block, within_window(enc, mvp_direct(enc, block)), cb, cr, stride);
}

// Besides filling `dst`, this keeps the samples under their limited motion, so that
// mc_predict_bdirect16x16 can skip the prediction when its clipped motion is the same.
void mc_predict_direct16x16_luma(enc_context& enc, uint8_t* dst, int stride) {
    const direct_trial trial = direct_trial_of(enc);
    if (trial.uniform) {
        mc_luma<16, 16>(enc, 0, trial.quadrants[0], dst, stride);
    } else {
        for (int q = 0; q < QUADRANTS; ++q) {
            uint8_t* quadrant = dst + 8 * (q >> 1) * stride + 8 * (q & 1);
            mc_luma<8, 8>(enc, first_block_of(q), trial.quadrants[q], quadrant, stride);
        }
    }
    // The motion is recorded by quadrant even when it was predicted as one partition, because
    // later comparisons are made by quadrant.
    keep_luma(enc.mb, trial.quadrants, dst, stride);
}

void mc_predict_direct16x16_chroma(enc_context& enc, uint8_t* cb, uint8_t* cr, int stride) {
    const direct_trial trial = direct_trial_of(enc);
    if (trial.uniform) {
        mc_chroma<16, 16>(enc, 0, trial.quadrants[0], cb, cr, stride);
    } else {
        for (int q = 0; q < QUADRANTS; ++q) {
            // Chroma quadrants are 4x4: at a stride of 8, quadrant 3 starts at 4 * 8 + 4 = 36.
            const int offset = 4 * (q >> 1) * stride + 4 * (q & 1);
            mc_chroma<8, 8>(enc, first_block_of(q), trial.quadrants[q], cb + offset, cr + offset, stride);
        }
    }
    keep_chroma(enc.mb, trial.quadrants, cb, cr, stride);
}

// The motion is used as given, without limiting it to the window. Besides a direct macroblock,
// mc_predict_pskip can take over these samples if its clipped vector on reference 0 is the same.
void mc_predict_trial16x16_luma(enc_context& enc, const partition_motion& motion, uint8_t* dst, int stride) {
    mc_luma<16, 16>(enc, 0, motion, dst, stride);
    keep_luma(enc.mb, uniform_motion(motion).quadrants, dst, stride);
}

void mc_predict_trial16x16_chroma(enc_context& enc, const partition_motion& motion, uint8_t* cb, uint8_t* cr,
                                  int stride) {
    mc_chroma<16, 16>(enc, 0, motion, cb, cr, stride);
    keep_chroma(enc.mb, uniform_motion(motion).quadrants, cb, cr, stride);
}

// The partition templates are defined in this source file, so other files can link only against
// the sizes instantiated here. A new size needs an entry in this list as well as a branch in
// quadrant_parts or code_partition_luma, without which its luma would not be coded.
#define ORBU_PARTITION_SIZES(X) X(16, 16) X(16, 8) X(8, 16) X(8, 8) X(8, 4) X(4, 8) X(4, 4)
#define ORBU_PARTITION_INSTANCES(W, H)                                                    \
    template void mc_predict_partition<W, H>(enc_context&, int, int, int, motion_vector); \
    template void mc_predict_partition_bi<W, H>(enc_context&, int, const partition_motion&);
ORBU_PARTITION_SIZES(ORBU_PARTITION_INSTANCES)
#undef ORBU_PARTITION_INSTANCES
#undef ORBU_PARTITION_SIZES

}  // namespace orbu
