/*
 * Codes the macroblocks of cur_picture and settles what depends on the finished picture.
 * picture_setup fixes numbers, QP, deblocking and reference lists; slice_data_encode then fills
 * one slice, from first_mb until a limit or the end of the picture is reached. picture_end
 * finishes deblocking, closes rate control, updates the reference window and queues the B pictures
 * that waited. picture_retry_setup prepares a repeated attempt with the QP that rate control then
 * gives. enc.slice and pic_flags carry the decisions between these steps.
 */
#include "h264/core/picture/picture_output.h"

#include <algorithm>
#include <cstdlib>

#include "h264/core/bitstream/mb_writer.h"
#include "h264/core/macroblock/mb_decide.h"
#include "h264/core/macroblock/mb_encode.h"
#include "h264/core/macroblock/mb_output.h"
#include "h264/core/picture/nal_queue.h"
#include "h264/core/prediction/field_coding.h"
#include "h264/core/prediction/reference_planes.h"
#include "h264/core/ratecontrol/rate_controller.h"
#include "h264/core/records/enc_context.h"
#include "h264/core/records/param_forms.h"
#include "h264/core/records/qp_tables.h"
#include "h264/kernels/cpu.h"

namespace orbu {

namespace {

// Added to the strength at each QP when deblocking adapts to it; the same for both offsets and every slice type.
constexpr int8_t kAdaptiveStrength[MAX_QP + 1] = {
    -6, -6, -6, -6, -6, -6, -6, -6, -6, -6, -6, -6, -6, -6, -6, -6, -6, -6, -6, -6, -6, -6, -6, -6, -6, -5,
    -5, -4, -4, -3, -3, -3, -2, -2, -2, -1, -1, -1, -1, -1, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  1,  1};

// Below this sum of QP and offset no edge of the picture would be filtered (Table 8-16 gives alpha 0).
constexpr int kLowestFilteredQp = 13;

// ctxIdx of mb_skip_flag (Table 9-34), before the neighbours' increments.
constexpr int kSkipFlagContext[2] = {11, 24};

// The bits a macroblock can take on top of its macroblock_layer: its skip run or flag, and the end of the slice.
constexpr int kSliceEndBits = 64;

int picture_qp(const picture& pic) { return pic.rc_info ? pic.rc_info->qp : 0; }

void set_deblocking(enc_context& enc) {
    picture& pic = *enc.cur_picture;
    slice_state& slice = enc.slice;
    // The offsets are twice the strength because the slice header carries half of them, in -6 to
    // 6. At QP 20 with strength 0 the adaptive part is -6, the offset -12 and the sum 8, below 13,
    // so the filter is switched off.
    const int strength = deblocking_strength(enc.params);
    const int adapt = enc.params.isAdaptiveDeblocking ? kAdaptiveStrength[std::clamp(slice.qp, 0, MAX_QP)] : 0;
    slice.deblocking = pic.is(PIC_DEBLOCKING);
    slice.filter_offset_a = std::clamp(2 * (strength + adapt), -12, 12);
    slice.filter_offset_b = std::clamp(2 * (strength + adapt), -12, 12);
    if (slice.qp + std::max(slice.filter_offset_a, slice.filter_offset_b) < kLowestFilteredQp) {
        pic.pic_flags &= ~PIC_DEBLOCKING;
        slice.deblocking = false;
    }
}

void number_picture(enc_context& enc) {
    picture& pic = *enc.cur_picture;
    stream_state& stream = enc.stream;
    // A second field takes no new numbers.
    if (pic.is(PIC_SECOND_FIELD)) return;
    pic_set_field(pic, &picture::idr_count, pic.is(PIC_INTRA) ? 0 : stream.idr_count + 1);
    pic_set_field(pic, &picture::frame_num, pic.is(PIC_IDR) ? 0 : stream.last_reference_frame_num + 1);
    stream.idr_count = pic.idr_count;
    // Only a reference moves the count on: after a P picture with frame_num 4, two B pictures both
    // get 5, and so does the next P picture.
    if (pic.is(PIC_REFERENCE)) stream.last_reference_frame_num = pic.frame_num;
}

slice_kind slice_type_of(const picture& pic) { return pic.is(PIC_I) ? SLICE_I : pic.is(PIC_P) ? SLICE_P : SLICE_B; }

// The whole-picture verdict of rate control: every macroblock as cheap as it can be.
void decide_skipped_mb(enc_context& enc) {
    mb_record& rec = *enc.mb.record;
    if (enc.slice.slice_type == SLICE_I) {
        rec.mb_type = MB_I16X16;
        // Vertical prediction needs the row above; DC works without any neighbour.
        rec.intra16x16_mode = (enc.mb.intra_avail & AVAIL_TOP) ? I16X16_VERTICAL : I16X16_DC;
        rec.chroma_mode = CHROMA_DC;
    } else {
        rec.mb_type = MB_SKIP;
    }
}

int skip_flag_context(const enc_context& enc) {
    const mb_neighbours& n = enc.mb.neighbours;
    // A B slice with a coded left neighbour and none above gives 24 + 1 = 25.
    const int base = kSkipFlagContext[enc.slice.slice_type == SLICE_B];
    return base + (n.left && !n.left->is(MB_FLAG_SKIPPED)) + (n.top && !n.top->is(MB_FLAG_SKIPPED));
}

// The most a macroblock may add to the slice: its layer, the emulation-prevention bytes that it can cause, what
// CABAC holds back, and what precedes it and ends the slice.
int guard_bits(const enc_context& enc) {
    const int cabac_held = enc.cur_picture->is(PIC_CABAC) ? cabac_pending_bits(enc.cabac) : 0;
    // Emulation prevention adds at most one byte to two, hence the factor 3 / 2: 1000 bits become
    // 1500, and 1564 with the reserve.
    return (MB_MAX_BITS + cabac_held) * 3 / 2 + kSliceEndBits;
}

void code_mb(enc_context& enc, bs_writer& w, int address, int& skip_run) {
    const bool cabac = enc.cur_picture->is(PIC_CABAC);
    const bool inter_slice = enc.slice.slice_type != SLICE_I;
    mb_setup_context(enc, address);
    if (enc.cur_picture->is(PIC_ALL_SKIPPED)) {
        decide_skipped_mb(enc);
    } else if (enc.speed_level() == ORBU_QUALITY_RANDOM) {
        mb_decide_random(enc);
    } else {
        mb_decide(enc);
    }
    mb_encode(enc);

    // Asked only after mb_encode has run. CABAC writes a flag for each macroblock of an inter
    // slice, while CAVLC counts skips and writes the run ahead of the next coded macroblock.
    if (enc.mb.record->is(MB_FLAG_SKIPPED)) {
        if (cabac) cabac_encode_decision(enc.cabac, skip_flag_context(enc), 1, w);
        ++skip_run;
        enc.mb.bits = {};
    } else {
        if (inter_slice && cabac) cabac_encode_decision(enc.cabac, skip_flag_context(enc), 0, w);
        if (inter_slice && !cabac) bs_put_ue(w, uint32_t(skip_run));
        skip_run = 0;
        mb_write(enc, w);
    }
    mb_finish(enc);
    bs_emulation_prevention(w);
}

}  // namespace

void picture_setup(enc_context& enc) {
    picture& pic = *enc.cur_picture;
    deblock_window_begin(enc);
    number_picture(enc);
    rc_picture_qp(enc.rate.controller, pic.rc_info);
    if (pic.rc_info->state == RC_STATE_SKIP) pic.pic_flags |= PIC_ALL_SKIPPED;

    slice_state& slice = enc.slice;
    slice = {};
    slice.index = -1;
    slice.qp = picture_qp(pic);
    slice.slice_type = slice_type_of(pic);
    slice.cabac_init_idc = slice.slice_type == SLICE_I ? CABAC_INIT_I_SLICE : 0;
    if (slice.slice_type != SLICE_I && enc.speed_level() == ORBU_QUALITY_RANDOM) slice.cabac_init_idc = std::rand() % 3;
    set_deblocking(enc);
    slice.direct_spatial_mv_pred_flag = enc.params.isSpatialPredictionMode || pic.is(PIC_SECOND_FIELD);
    if (slice.slice_type != SLICE_I) reflist_build(enc);
    pic.pic_flags |= PIC_SET_UP;
}

void slice_data_encode(enc_context& enc, bs_writer& w) {
    const picture& pic = *enc.cur_picture;
    slice_state& slice = enc.slice;
    const bool cabac = pic.is(PIC_CABAC);
    const int mb_limit = enc.params.nMaxNumMacroblocksPerSlice;
    // Bits already written count against both limits. The 64-bit product cannot overflow for a
    // large byte limit.
    const int64_t budget =
        std::min<int64_t>(8 * int64_t{enc.params.nMaxNumBytesPerSlice}, int64_t{w.bits_written} + w.bits_left);
    slice.mb_count = 0;
    if (cabac) cabac_init_contexts(enc.cabac, slice.cabac_init_idc, slice.qp, w);

    int skip_run = 0;
    for (int address = slice.first_mb; address < pic.mb_count; ++address) {
        // Tested ahead of the coding, since nothing here takes a macroblock back. mb_count stays 0
        // if not even the first one fits.
        if (slice.mb_count >= mb_limit || budget - w.bits_written < guard_bits(enc)) break;
        // Three macroblocks give the end flags 0, 0 and 1: the flag after a macroblock waits until
        // it is known whether another follows.
        if (cabac && slice.mb_count > 0) cabac_encode_terminate(enc.cabac, 0, w);
        code_mb(enc, w, address, skip_run);
        ++slice.mb_count;
    }
    // Skips at the end of the slice have no coded macroblock behind them to carry their run.
    if (!cabac && skip_run > 0) bs_put_ue(w, uint32_t(skip_run));
    if (cabac) cabac_encode_terminate(enc.cabac, 1, w);
    bs_emulation_prevention(w);
}

bool picture_end(enc_context& enc) {
    picture& pic = *enc.cur_picture;
    const bool first_field = pic.is(PIC_FIRST_FIELD);
    // Filtering has to finish before reference_prepare and the callback see the reconstruction.
    deblock_window_drain(enc);
    stats_picture_end(enc);

    if (!first_field) {
        // Filler tops the picture up to what constant bit rate needs, after all of its slices.
        int owed = std::max(0, pic.rc_info->filler_bytes - pic.slice_bytes);
        // Filler costs 2 bytes besides its payload, so a debt of 1 is raised to 2 with an empty
        // payload; 100 bytes take a payload of 98.
        if (owed == 1) owed = 2;
        pic.filler_bytes = owed;
        // A refusal returns before the picture is marked as coded or enters the reference window.
        if (!rate_picture_end(enc)) return false;
        if (owed > 0) nal_queue_filler(enc, &pic, std::max(owed - 2, 0));
        buffer_pool_give(enc.store.pools.analysis, pic.rc_info);
    }

    reference_prepare(enc, pic);
    // Precedes dpb_add_reference, or the IDR picture would be removed along with the older ones.
    if (pic.is(PIC_IDR)) dpb_remove_all(enc);
    pic.pic_flags |= PIC_CODED;
    if (!first_field) pic_set_flags(pic, PIC_CODED);
    if (pic.is(PIC_REFERENCE)) {
        colocated_convert(enc, pic);
        dpb_add_reference(enc);
    }

    if (!first_field) {
        picture& frame = *pic.frame;
        if (enc.params.pReconCallback) {
            const uint8_t* const planes[3] = {frame.rec_y, frame.rec_u, frame.rec_v};
            const uint8_t* const both[6] = {frame.src_y, frame.src_u, frame.src_v,
                                            frame.rec_y, frame.rec_u, frame.rec_v};
            // MMX registers overlap the x87 stack, so their use ends before foreign code runs.
            dsp_emms_hook();
            enc.params.pReconCallback(planes, enc.params.nWidth, enc.params.nHeight, frame.rec_stride, frame.pic_number,
                                      frame.timestamp, both, frame.src_stride, enc.params.pReconContext);
        }
        // Comes after the callback, which is still handed the source planes.
        buffer_pool_give(enc.store.pools.planes, frame.src_buffer);
        if (pic.is(PIC_REFERENCE)) {
            frame_store& store = enc.store;
            // The reference that the held pictures waited for is coded now; they follow in input
            // order.
            for (int i = 0; i < store.bqueue_count; ++i) nal_queue_picture(enc, store.bqueue[i]);
            store.bqueue_count = 0;
        }
    }
    return true;
}

// The slice writer puts the picture's slice bytes and the slice index back to their values before the slice.
void picture_retry_setup(enc_context& enc) {
    picture& pic = *enc.cur_picture;
    rc_frame_info& info = *pic.rc_info;
    rc_picture_qp(enc.rate.controller, &info);
    // Skipping covers a whole picture. Once the retry starts past the first macroblock, or in a
    // second field, the verdict turns into coding at the coarsest QP.
    if (info.state == RC_STATE_SKIP && (enc.slice.first_mb != 0 || pic.is(PIC_SECOND_FIELD))) {
        info.state = RC_STATE_CODE;
        info.qp = MAX_QP;
    }
    if (info.state == RC_STATE_SKIP) {
        pic.pic_flags |= PIC_ALL_SKIPPED;
    } else {
        pic.pic_flags &= ~PIC_ALL_SKIPPED;
    }
    // What the refused attempt left in the window is coded again from scratch.
    deblock_window_begin(enc);
    slice_state& slice = enc.slice;
    ++slice.retry_count;
    slice.mb_count = 0;
    slice.qp = picture_qp(pic);
    // set_deblocking may have cleared the flag at the former QP, so it is restored and the new QP
    // is judged afresh.
    if (enc.has(FEATURE_DEBLOCKING)) pic.pic_flags |= PIC_DEBLOCKING;
    set_deblocking(enc);
}

}  // namespace orbu
