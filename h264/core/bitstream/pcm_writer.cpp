/*
 * Codes a macroblock as raw samples: its type goes out first, then zero bits up to a byte
 * boundary, then luma and both chroma planes byte by byte.
 */
#include "h264/core/bitstream/bs_writer.h"
#include "h264/core/bitstream/cabac_writer.h"
#include "h264/core/bitstream/mb_syntax.h"
#include "h264/core/bitstream/mb_writer.h"

namespace orbu {

namespace {

// pcm_sample_luma and pcm_sample_chroma of one plane, row by row. 0 is sent as 1.
void write_samples(bs_writer& w, const uint8_t* src, int src_stride, uint8_t* rec, int rec_stride, int size) {
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const uint8_t sample = src[x] ? src[x] : 1;
            bs_put_byte(w, sample);
            // The value sent is stored, not the source's, so prediction from rec sees what a
            // decoder reconstructs.
            rec[x] = sample;
        }
        src += src_stride;
        rec += rec_stride;
    }
}

}  // namespace

bool mb_write_pcm(enc_context& enc, bs_writer& w) {
    if (enc.cur_picture->is(PIC_CABAC)) {
        cabac_write_mb_type(enc, w);  // ends the arithmetic code
    } else {
        bs_put_ue(w, static_cast<uint32_t>(mb_type_code(enc, p8x8_ref0::unused)));
    }
    bs_align(w, fill_bit::zero);  // pcm_alignment_zero_bit
    // Marked after the type and the alignment, so neither counts among the bits measured from
    // here.
    enc.mb.bits.residual = w.bits_left;
    const mb_context& mb = enc.mb;
    write_samples(w, mb.src[PLANE_Y], mb.src_stride, mb.rec[PLANE_Y], mb.rec_stride, MB_SIZE);
    for (int plane = PLANE_CB; plane <= PLANE_CR; ++plane) {
        write_samples(w, mb.src[plane], mb.src_stride / 2, mb.rec[plane], mb.rec_stride / 2, CHROMA_MB_SIZE);
    }
    return true;
}

}  // namespace orbu
