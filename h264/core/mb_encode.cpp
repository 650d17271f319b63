// The encoders of the macroblock types: each predicts its macroblock as decided, codes and reconstructs the residual,
// and completes the record for the writers, the deblocking filter and the macroblocks that follow.
#include "h264/core/mb_encode.h"

#include "h264/core/deblock_window.h"
#include "h264/core/deblocking.h"
#include "h264/core/enc_context.h"
#include "h264/core/prediction/intra_coding.h"
#include "h264/core/qp_tables.h"
#include "h264/kernels/integer_math.h"

namespace orbu {
namespace {

using mb_encoder = void (*)(enc_context& enc);

// Coefficient counts that make an I_PCM macroblock a full neighbour for nC and the coded_block_flag contexts.
constexpr uint8_t kPcmBlockCount = 16;
constexpr uint8_t kPcmChromaDcCount = 4;
constexpr uint8_t kPcmCbp = CBP_LUMA | CBP_CHROMA_AC;

void set_type(mb_record& record, mb_code type, uint32_t type_flags) {
    record.mb_type = type;
    record.flags = (record.flags & ~MB_FLAGS_OF_TYPE) | type_flags;
}

void clear_sub_types(mb_record& record) {
    for (mb_code& sub_type : record.sub_types) sub_type = MB_NONE;
}

// An intra block has no motion, and to the Intra 4x4 blocks around it counts as DC.
void clear_motion(mv_entry& block, bool keep_intra_mode) {
    for (list_motion& motion : block.motion) motion = {{}, {}, NO_REFERENCE, 0};
    if (!keep_intra_mode) {
        block.intra_mode = I4X4_DC;
        block.predicted_intra_mode = I4X4_DC;
    }
}

// A macroblock that sends no mb_qp_delta has the predictor's QP, which is what a decoder and its deblocking filter see.
void settle_qp(enc_context& enc) {
    mb_record& record = *enc.mb.record;
    if (record.cbp != 0 || record.mb_type == MB_I16X16) {
        enc.slice.qp = record.qp.luma;
        return;
    }
    record.qp.luma = static_cast<uint8_t>(enc.slice.qp);
    record.qp.chroma = static_cast<uint8_t>(chroma_qp_for(enc.slice.qp, enc.params.nChromaQuantizationDelta));
    record.qp_delta = 0;
}

void mb_encode_i16x16(enc_context& enc) {
    mb_context& mb = enc.mb;
    mb_record& record = *mb.record;
    set_type(record, MB_I16X16, MB_FLAG_I | MB_FLAG_INTRA);
    intra16x16_encode(mb, record.intra16x16_mode);
    intra_chroma_encode(mb, record.chroma_mode);
    deblock_bs_intra(enc);
    for (int block = 0; block < LUMA_BLOCKS; ++block) clear_motion(*mb.blocks[block].entry, false);
    clear_sub_types(record);
    enc.slice.qp = record.qp.luma;  // Intra 16x16 always sends mb_qp_delta
}

void mb_encode_i4x4(enc_context& enc) {
    mb_context& mb = enc.mb;
    mb_record& record = *mb.record;
    set_type(record, MB_I4X4, MB_FLAG_I | MB_FLAG_INTRA);
    for (int block = 0; block < LUMA_BLOCKS; ++block) {
        mv_entry& entry = *mb.blocks[block].entry;
        clear_motion(entry, true);
        intra_encode_4x4(mb, entry.intra_mode, block);
    }
    intra_chroma_encode(mb, record.chroma_mode);
    deblock_bs_intra(enc);
    clear_sub_types(record);
    settle_qp(enc);
}

// The writer sends the samples and stores them in the reconstruction.
void mb_encode_pcm(enc_context& enc) {
    mb_context& mb = enc.mb;
    mb_record& record = *mb.record;
    set_type(record, MB_PCM, MB_FLAG_I | MB_FLAG_PCM | MB_FLAG_INTRA);
    record.dc_counts[PLANE_Y] = kPcmBlockCount;
    record.dc_counts[PLANE_CB] = kPcmChromaDcCount;
    record.dc_counts[PLANE_CR] = kPcmChromaDcCount;
    for (mv_entry& block : record.blocks) {
        clear_motion(block, false);
        block.coeff_count = kPcmBlockCount;
    }
    deblock_bs_intra(enc);
    record.cbp = kPcmCbp;
    // The deblocking filter takes an I_PCM macroblock's QP as 0 (8.7.2.2); the predictor stays where it was.
    record.qp.luma = 0;
    record.qp.chroma = static_cast<uint8_t>(chroma_qp_for(0, enc.params.nChromaQuantizationDelta));
    record.qp_delta = 0;
    record.intra16x16_mode = I16X16_DC;
    record.chroma_mode = CHROMA_DC;
    clear_sub_types(record);
}

// The inter types join this table with their prediction.
constexpr mb_encoder kEncoders[MB_CODE_COUNT] = {mb_encode_i16x16, mb_encode_i4x4, mb_encode_pcm};

// colZeroFlag of 8.4.1.2.2 for a block of one list: reference index 0 and a vector within one quarter sample.
bool moves_at_most_a_quarter(const mv_entry& block) {
    const bool l0 = block.motion[LIST_0].ref >= 0;
    const bool l1 = block.motion[LIST_1].ref >= 0;
    if (l0 == l1) return false;
    const list_motion& motion = block.motion[l0 ? LIST_0 : LIST_1];
    return motion.ref == 0 && enc_abs(motion.mv.x) <= 1 && enc_abs(motion.mv.y) <= 1;
}

void store_colocated(enc_context& enc) {
    const mb_record& record = *enc.mb.record;
    mb_info& info = *enc.mb.info;
    info.zero_motion_mask = 0;
    for (int block = 0; block < LUMA_BLOCKS; ++block) {
        if (moves_at_most_a_quarter(record.blocks[block])) info.zero_motion_mask |= static_cast<uint16_t>(1 << block);
    }
    constexpr int kCorners[QUADRANTS] = {0, 5, 10, 15};
    for (int quadrant = 0; quadrant < QUADRANTS; ++quadrant) {
        const list_motion& motion = record.blocks[kCorners[quadrant]].motion[LIST_0];
        info.corner_refs[quadrant] = motion.ref;
        info.corner_mvs[quadrant] = motion.mv;
    }
}

}  // namespace

void mb_encode(enc_context& enc) { kEncoders[enc.mb.record->mb_type](enc); }

void mb_recode_as_pcm(enc_context& enc) {
    const mb_record& record = *enc.mb.record;
    // Whether or not the macroblock sent mb_qp_delta, its QP less its delta is the predictor it started from.
    enc.slice.qp = record.qp.luma - record.qp_delta;
    mb_encode_pcm(enc);
}

void mb_finish(enc_context& enc) {
    deblock_window_advance(enc);
    store_colocated(enc);
    stats_count_mb(enc);
}

}  // namespace orbu
