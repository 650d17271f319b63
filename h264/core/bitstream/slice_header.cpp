/*
 * Writes the syntax elements of a slice header in the fixed order a decoder parses them. Many are
 * conditional on the sequence and picture parameter sets or on the slice type, so each condition
 * here has to match what those sets announced; one bit too many or too few shifts everything
 * behind it. Values come from the current picture, the slice state and the reference lists, and
 * the QP of rate control is put into the slice state on the way.
 */
#include "h264/core/bitstream/slice_header.h"

#include "h264/core/bitstream/nal_writers.h"
#include "h264/core/records/enc_context.h"

namespace orbu {

namespace {

uint32_t u(int value) { return static_cast<uint32_t>(value); }
// Keeps the low bits, also of a negative value: with 4 bits, 18 gives 2 and -2 gives 14. bits must
// stay below 32 for the shift to be defined.
uint32_t modulo_bits(int value, int bits) { return static_cast<uint32_t>(value) & ((1u << bits) - 1); }

// The smallest log2_weight_denom that holds both weights, which are on a denominator of 64.
int common_denominator(int a, int b) {
    // Halves both weights while both are even. A weight of 48/64 goes 48, 24, 12, 6, 3 and leaves
    // denominator 2, as 3/4 is the same factor.
    int denominator = WEIGHT_LOG2_DENOMINATOR;
    while (denominator > 0 && ((a | b) & 1) == 0) a /= 2, b /= 2, --denominator;
    return denominator;
}

// One explicit weight set, for reference index 0 of list 0.
void put_pred_weight_table(const enc_context& enc, bs_writer& w) {
    const explicit_weights& weights = enc.reference(LIST_0, 0).weights;
    const plane_weighting& y = weights.planes[PLANE_Y];
    const plane_weighting& cb = weights.planes[PLANE_CB];
    const plane_weighting& cr = weights.planes[PLANE_CR];
    const int luma_denominator = common_denominator(y.weight, y.weight);
    const int chroma_denominator = common_denominator(cb.weight, cr.weight);
    const int luma_shift = WEIGHT_LOG2_DENOMINATOR - luma_denominator;
    const int chroma_shift = WEIGHT_LOG2_DENOMINATOR - chroma_denominator;
    bs_put_ue(w, u(luma_denominator));
    bs_put_ue(w, u(chroma_denominator));
    const plane_weighting unit{};
    const bool luma = !(y == unit);
    bs_put_bit(w, luma);
    if (luma) bs_put_se(w, y.weight >> luma_shift), bs_put_se(w, y.offset);
    // Cb and Cr share one flag, so a weight on either sends both.
    const bool chroma = !(cb == unit && cr == unit);
    bs_put_bit(w, chroma);
    if (chroma) {
        bs_put_se(w, cb.weight >> chroma_shift);
        bs_put_se(w, cb.offset);
        bs_put_se(w, cr.weight >> chroma_shift);
        bs_put_se(w, cr.offset);
    }
    // Further references get a zero luma flag and a zero chroma flag, hence no explicit weights.
    for (int ref = 1; ref < enc.lists.num_ref_idx_l0_active; ++ref) bs_put_bits(w, 0, 2);
}

}  // namespace

int slice_nal_ref_idc(const picture& pic) {
    if (pic.is(PIC_IDR)) return NAL_REF_IDC_IDR;
    return pic.is(PIC_REFERENCE) ? NAL_REF_IDC_REFERENCE : 0;
}

void slice_header_write(enc_context& enc, bs_writer& w, int nal_ref_idc) {
    const picture& pic = *enc.cur_picture;
    const sequence_values& sps = enc.sps;
    slice_state& slice = enc.slice;
    const slice_kind type = slice.slice_type;
    const bool idr = enc.output.entry.code == ORBU_CODE_IDR_SLICE;

    // With macroblock-adaptive coding the address counts macroblock pairs: first_mb 90 is sent as
    // 45.
    bs_put_ue(w, u(pic.is(PIC_MB_ADAPTIVE) ? slice.first_mb / 2 : slice.first_mb));
    constexpr int kSliceTypeAll = 5;  // all slices of the picture have this type
    bs_put_ue(w, u(type + kSliceTypeAll));
    bs_put_ue(w, 0);  // pic_parameter_set_id
    bs_put_bits(w, modulo_bits(pic.frame_num, sps.log2_max_frame_num), sps.log2_max_frame_num);
    if (!sps.frame_mbs_only_flag) {
        bs_put_bit(w, pic.is(PIC_FIELD));
        if (pic.is(PIC_FIELD)) bs_put_bit(w, pic.is(PIC_BOTTOM_FIELD));
    }
    if (idr) bs_put_ue(w, u(pic.idr_pic_id & 0xFFFF));
    if (sps.pic_order_cnt_type == 0) {
        bs_put_bits(w, modulo_bits(pic.poc - 2 * pic.poc_base, sps.log2_max_pic_order_cnt_lsb),
                    sps.log2_max_pic_order_cnt_lsb);
    }
    if (type == SLICE_B) bs_put_bit(w, slice.direct_spatial_mv_pred_flag);
    if (type != SLICE_I) {
        const int l0 = enc.lists.num_ref_idx_l0_active;
        const int l1 = enc.lists.num_ref_idx_l1_active;
        const int fallback = enc.pps.num_ref_idx_default > 1 ? enc.pps.num_ref_idx_default : 1;
        // The counts are sent when they differ from what the decoder would assume from the picture
        // parameter set.
        const bool override = l0 != fallback || (type == SLICE_B && l1 != fallback);
        bs_put_bit(w, override);
        if (override) {
            bs_put_ue(w, u(l0 - 1));
            if (type == SLICE_B) bs_put_ue(w, u(l1 - 1));
        }
        bs_put_bit(w, 0);                       // ref_pic_list_reordering_flag_l0
        if (type == SLICE_B) bs_put_bit(w, 0);  // ref_pic_list_reordering_flag_l1
    }
    if (type == SLICE_P && enc.pps.weighted_pred_flag) put_pred_weight_table(enc, w);
    // Every picture with a reference flag in its NAL header carries the marking, IDR pictures of an all-intra stream
    // included.
    if (nal_ref_idc != 0) {
        if (idr) {
            bs_put_bit(w, 0);  // no_output_of_prior_pics_flag
            bs_put_bit(w, 0);  // long_term_reference_flag
        } else {
            bs_put_bit(w, 0);  // adaptive_ref_pic_marking_mode_flag
        }
    }
    if (enc.pps.entropy_coding_mode_flag && type != SLICE_I) bs_put_ue(w, u(slice.cabac_init_idc));
    // Must precede the delta below, so that the header and the slice state agree on the QP.
    if (pic.rc_info) slice.qp = pic.rc_info->qp;
    bs_put_se(w, slice.qp - enc.pps.pic_init_qp);
    bs_put_ue(w, slice.deblocking ? 0 : 1);
    if (slice.deblocking) {
        // The stream carries half of each offset: 4 is sent as 2.
        bs_put_se(w, slice.filter_offset_a >> 1);
        bs_put_se(w, slice.filter_offset_b >> 1);
    }
}

}  // namespace orbu
