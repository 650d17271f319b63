// The slice NAL unit: header, then the slice data, which are coded while the unit is written.
#include "h264/core/bitstream/slice_header.h"
#include "h264/core/picture/picture_output.h"
#include "h264/core/records/enc_context.h"

namespace orbu {

namespace {

uint32_t slice_category(const enc_context& enc, const picture& pic, int nal_ref_idc) {
    constexpr uint32_t kSliceTypes[] = {ORBU_NAL_P_SLICE, ORBU_NAL_B_SLICE, ORBU_NAL_I_SLICE};
    uint32_t category = ORBU_NAL_SLICE | kSliceTypes[enc.slice.slice_type];
    category |= pic.is(PIC_IDR) ? ORBU_NAL_IDR : ORBU_NAL_NON_IDR;
    category |= nal_ref_idc ? ORBU_NAL_REFERENCE : ORBU_NAL_NON_REFERENCE;
    category |= pic.is(PIC_FIELD) ? ORBU_NAL_FIELD : ORBU_NAL_FRAME;
    if (pic.is(PIC_ALL_SKIPPED)) category |= ORBU_NAL_ALL_SKIPPED;
    if (pic.is(PIC_MB_ADAPTIVE)) category |= ORBU_NAL_MACROBLOCK_ADAPTIVE;
    const bool first = enc.slice.index == 0;
    const bool last = pic.is(PIC_CODED);
    if (first) category |= ORBU_NAL_FIRST_SLICE;
    if (last) category |= ORBU_NAL_LAST_SLICE;
    if (first && last) category |= ORBU_NAL_ONLY_SLICE;
    return category;
}

}  // namespace

nal_result nal_write_slice(enc_context& enc, bs_writer& w) {
    picture* pic = enc.output.entry.pic;
    const bs_writer start = w;
    for (;;) {
        enc.output.out_picture = pic;
        enc.cur_picture = pic;  // a held B picture is coded long after it was taken in
        stats_save(enc.stats);
        if (!pic->is(PIC_SET_UP)) picture_setup(enc);

        // Taken back when the picture has to be coded again.
        const int slice_index = enc.slice.index;
        const int slice_bytes = pic->slice_bytes;

        enc.slice.first_mb += enc.slice.mb_count;
        enc.slice.mb_count = 0;
        ++enc.slice.index;
        const int nal_ref_idc = slice_nal_ref_idc(*pic);
        nal_put_header(w, nal_ref_idc, enc.output.entry.code);
        slice_header_write(enc, w, nal_ref_idc);
        slice_data_encode(enc, w);
        if (!enc.cur_picture->is(PIC_CABAC)) bs_put_bit(w, 1);  // rbsp_stop_one_bit; CABAC's flush has sent it
        bs_align(w, fill_bit::zero);
        bs_emulation_prevention(w);
        pic->slice_bytes += bs_bytes(w);

        if (enc.slice.first_mb + enc.slice.mb_count >= pic->mb_count && !picture_end(enc)) {
            stats_restore(enc.stats);
            w = start;
            picture_retry_setup(enc);
            enc.slice.index = slice_index;
            pic->slice_bytes = slice_bytes;
            continue;
        }
        enc.output.desc.category = slice_category(enc, *pic, nal_ref_idc);
        return pic->is(PIC_CODED) ? NAL_FINISHED : NAL_CONTINUES;
    }
}

}  // namespace orbu
