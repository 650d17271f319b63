// The encoders of the macroblock types: each predicts its macroblock as decided, codes and reconstructs the residual,
// and completes the record for the writers, the deblocking filter and the macroblocks that follow.
#include "h264/core/macroblock/mb_encode.h"

#include "h264/analysis/mv_prediction.h"
#include "h264/core/macroblock/deblock_window.h"
#include "h264/core/macroblock/deblocking.h"
#include "h264/core/prediction/inter_coding.h"
#include "h264/core/prediction/intra_coding.h"
#include "h264/core/records/enc_context.h"
#include "h264/core/records/param_forms.h"
#include "h264/core/records/qp_tables.h"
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
    for (sub_code& sub_type : record.sub_types) sub_type = SUB_NONE;
}

// An intra block has no motion, and to the Intra 4x4 blocks around it counts as DC.
enum class intra_mode { reset, keep };

void clear_motion(mv_entry& block, intra_mode mode) {
    for (list_motion& motion : block.motion) motion = {{}, {}, NO_REFERENCE, 0};
    if (mode == intra_mode::reset) {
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
    record.qp.chroma = static_cast<uint8_t>(chroma_qp_for(enc.slice.qp, chroma_qp_index_offset(enc.params)));
    record.qp_delta = 0;
}

void mb_encode_i16x16(enc_context& enc) {
    mb_context& mb = enc.mb;
    mb_record& record = *mb.record;
    set_type(record, MB_I16X16, MB_FLAG_I | MB_FLAG_INTRA);
    intra16x16_encode(mb, record.intra16x16_mode);
    intra_chroma_encode(mb, record.chroma_mode);
    deblock_bs_intra(enc);
    for (int block = 0; block < LUMA_BLOCKS; ++block) clear_motion(*mb.blocks[block].entry, intra_mode::reset);
    clear_sub_types(record);
    enc.slice.qp = record.qp.luma;  // Intra 16x16 always sends mb_qp_delta
}

void mb_encode_i4x4(enc_context& enc) {
    mb_context& mb = enc.mb;
    mb_record& record = *mb.record;
    set_type(record, MB_I4X4, MB_FLAG_I | MB_FLAG_INTRA);
    for (int block = 0; block < LUMA_BLOCKS; ++block) {
        mv_entry& entry = *mb.blocks[block].entry;
        clear_motion(entry, intra_mode::keep);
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
        clear_motion(block, intra_mode::reset);
        block.coeff_count = kPcmBlockCount;
    }
    deblock_bs_intra(enc);
    record.cbp = kPcmCbp;
    // The deblocking filter takes an I_PCM macroblock's QP as 0 (8.7.2.2); the predictor stays where it was.
    record.qp.luma = 0;
    record.qp.chroma = static_cast<uint8_t>(chroma_qp_for(0, chroma_qp_index_offset(enc.params)));
    record.qp_delta = 0;
    record.intra16x16_mode = I16X16_DC;
    record.chroma_mode = CHROMA_DC;
    clear_sub_types(record);
}

bool in_b_slice(const enc_context& enc) { return enc.slice.slice_type == SLICE_B; }

uint32_t inter_flags(const enc_context& enc) { return MB_FLAG_INTER | (in_b_slice(enc) ? MB_FLAG_B : MB_FLAG_P); }

partition_motion decided_motion(const enc_context& enc, int block) { return motion_of(*enc.mb.blocks[block].entry); }

// A P macroblock predicts from list 0 alone, whatever the decision left in list 1.
void drop_list1_in_p_slice(enc_context& enc) {
    if (in_b_slice(enc)) return;
    for (int block = 0; block < LUMA_BLOCKS; ++block) enc.mb.blocks[block].entry->motion[LIST_1].ref = NO_REFERENCE;
}

template <int Width, int Height>
void predict_partition(enc_context& enc, int block) {
    const partition_motion motion = decided_motion(enc, block);
    if (in_b_slice(enc)) {
        mc_predict_partition_bi<Width, Height>(enc, block, motion);
    } else {
        mc_predict_partition<Width, Height>(enc, LIST_0, motion.ref[LIST_0], block, motion.mv[LIST_0]);
    }
}

// The modes that the Intra 4x4 blocks around an inter macroblock predict from.
void set_inter_intra_modes(mb_context& mb) {
    for (int block = 0; block < LUMA_BLOCKS; ++block) {
        mb.blocks[block].entry->intra_mode = I4X4_DC;
        mb.blocks[block].entry->predicted_intra_mode = I4X4_DC;
    }
}

// The edge strengths of a coded inter macroblock, block by block, unless the picture goes unfiltered.
void set_inter_strengths(enc_context& enc) {
    if (!deblocking_applies(enc)) return;
    for (int block = 0; block < LUMA_BLOCKS; ++block) deblock_bs_block(enc, block);
}

// What the inter types do once their partitions are coded: the chroma and the modes that intra neighbours predict
// from. The edge strengths follow once the type is final.
void finish_inter(enc_context& enc) {
    mb_context& mb = enc.mb;
    mb_record& record = *mb.record;
    set_inter_intra_modes(mb);
    mc_predict_inter_chroma(enc);
    record.intra16x16_mode = I16X16_DC;
    record.chroma_mode = CHROMA_DC;
}

void mb_encode_skip(enc_context& enc) {
    mb_context& mb = enc.mb;
    mb_record& record = *mb.record;
    set_type(record, MB_SKIP, inter_flags(enc) | MB_FLAG_SKIPPED);
    if (in_b_slice(enc)) {
        mc_predict_bdirect16x16(enc);
    } else {
        mc_predict_pskip(enc);
        clear_sub_types(record);
    }
    set_inter_intra_modes(mb);
    if (deblocking_applies(enc)) deblock_bs_inter(enc);
    record.intra16x16_mode = I16X16_DC;
    record.chroma_mode = CHROMA_DC;
    settle_qp(enc);
}

void mb_encode_16x16(enc_context& enc) {
    mb_record& record = *enc.mb.record;
    set_type(record, MB_16X16, inter_flags(enc));
    drop_list1_in_p_slice(enc);
    const partition_motion motion = decided_motion(enc, 0);
    if (in_b_slice(enc)) {
        mc_predict_partition_bi<16, 16>(enc, 0, motion);
    } else {
        mc_predict_p16x16(enc, LIST_0, motion.ref[LIST_0], motion.mv[LIST_0]);
    }
    finish_inter(enc);
    clear_sub_types(record);
    // Coded as P_Skip, the macroblock says the same in fewer bits.
    if (!in_b_slice(enc) && record.cbp == 0 && mvp_is_pskip(enc.mb, motion.ref[LIST_0], LIST_0, motion.mv[LIST_0])) {
        mb_encode_skip(enc);
        return;
    }
    set_inter_strengths(enc);
    settle_qp(enc);
}

// 16x8 and 8x16: two partitions, the second starting at block `Second`.
template <int Width, int Height, mb_code Type, int Second>
void mb_encode_halves(enc_context& enc) {
    mb_record& record = *enc.mb.record;
    set_type(record, Type, inter_flags(enc));
    predict_partition<Width, Height>(enc, 0);
    predict_partition<Width, Height>(enc, Second);
    finish_inter(enc);
    clear_sub_types(record);
    set_inter_strengths(enc);
    settle_qp(enc);
}
constexpr auto mb_encode_16x8 = mb_encode_halves<16, 8, MB_16X8, 8>;
constexpr auto mb_encode_8x16 = mb_encode_halves<8, 16, MB_8X16, 4>;

bool is_direct_quadrant(sub_code sub_type) { return sub_type == SUB_NO_RESIDUAL || sub_type == SUB_DIRECT; }

void mb_encode_8x8(enc_context& enc) {
    mb_record& record = *enc.mb.record;
    set_type(record, MB_8X8, inter_flags(enc));
    drop_list1_in_p_slice(enc);
    for (int quadrant = 0; quadrant < QUADRANTS; ++quadrant) {
        const int block = first_block_of(quadrant);
        if (in_b_slice(enc) && is_direct_quadrant(record.sub_types[quadrant])) {
            mc_predict_bdirect8x8(enc, block);
        } else {
            predict_partition<8, 8>(enc, block);
        }
    }
    finish_inter(enc);
    set_inter_strengths(enc);
    settle_qp(enc);
}

void mb_encode_8x8_sub(enc_context& enc) {
    mb_record& record = *enc.mb.record;
    set_type(record, MB_8X8_SUB, inter_flags(enc));
    drop_list1_in_p_slice(enc);
    for (int block = 0; block < LUMA_BLOCKS; ++block) {
        const bool first = (block & 3) == 0;
        switch (record.sub_types[quadrant_of(block)]) {
            case SUB_8X8:
                if (first) predict_partition<8, 8>(enc, block);
                break;
            case SUB_8X4:
                if ((block & 1) == 0) predict_partition<8, 4>(enc, block);
                break;
            case SUB_4X8:
                if ((block & 2) == 0) predict_partition<4, 8>(enc, block);
                break;
            case SUB_4X4: predict_partition<4, 4>(enc, block); break;
            case SUB_NO_RESIDUAL:
                if (first && in_b_slice(enc)) mc_predict_bdirect8x8(enc, block);
                if (first && !in_b_slice(enc)) mc_predict_p8x8_mvp(enc, block);
                break;
            case SUB_DIRECT:
                if (first) mc_predict_bdirect8x8(enc, block);
                break;
            default: break;
        }
    }
    finish_inter(enc);
    set_inter_strengths(enc);
    settle_qp(enc);
}

void mb_encode_direct(enc_context& enc) {
    mb_context& mb = enc.mb;
    mb_record& record = *mb.record;
    set_type(record, MB_DIRECT, MB_FLAG_B | MB_FLAG_INTER);
    mc_predict_bdirect16x16(enc);
    set_inter_intra_modes(mb);
    record.intra16x16_mode = I16X16_DC;
    record.chroma_mode = CHROMA_DC;
    // Without a residual B_Skip says the same in fewer bits.
    if (record.cbp == 0) {
        mb_encode_skip(enc);
        return;
    }
    set_inter_strengths(enc);
    settle_qp(enc);
}

// Indexed by mb_type; the shapes below 8x8 exist only as sub-types.
constexpr mb_encoder kEncoders[MB_CODE_COUNT] = {mb_encode_i16x16, mb_encode_i4x4,    mb_encode_pcm,  mb_encode_16x16,
                                                 mb_encode_16x8,   mb_encode_8x16,    mb_encode_8x8,  nullptr,
                                                 nullptr,          mb_encode_8x8_sub, mb_encode_skip, mb_encode_direct};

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
