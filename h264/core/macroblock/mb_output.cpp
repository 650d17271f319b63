/*
 * Writes one coded macroblock through a table indexed by mb_type and measures it by how far
 * w.bits_left falls. The writer's position and the CABAC engine are saved first, so that a failed
 * or oversized attempt can be undone before the macroblock goes out as I_PCM.
 */
#include "h264/core/macroblock/mb_output.h"

#include "h264/core/bitstream/mb_writer.h"
#include "h264/core/macroblock/mb_encode.h"
#include "h264/core/records/enc_context.h"

namespace orbu {

namespace {

bool write_counted(enc_context& enc, bs_writer& w, const mb_writer* writers) {
    // Starts at the bits left and later loses what remains: 1000 before and 940 after give a total
    // of 60.
    enc.mb.bits = {w.bits_left, w.bits_left};
    const bool fits = writers[enc.mb.record->mb_type](enc, w);
    enc.mb.bits.total -= w.bits_left;
    enc.mb.bits.residual -= w.bits_left;
    return fits && enc.mb.bits.total <= MB_MAX_BITS;
}

}  // namespace

void mb_write(enc_context& enc, bs_writer& w) {
    const bool cabac = enc.cur_picture->is(PIC_CABAC);
    const mb_writer* writers = cabac ? cabac_mb_writers : cavlc_mb_writers;
    if (enc.mb.record->mb_type == MB_PCM) {
        write_counted(enc, w, writers);
        return;
    }
    const mb_write_mark mark = mb_write_mark_take(w);
    const cabac_encoder engine = enc.cabac;
    if (write_counted(enc, w, writers)) return;

    // The residual cannot be sent, or would break the limit on a macroblock's bits: send the samples instead.
    mb_write_mark_restore(mark, w);
    if (cabac) enc.cabac = engine;
    // Sets mb_type to MB_PCM, so the next write_counted picks another writer from the same table.
    mb_recode_as_pcm(enc);
    write_counted(enc, w, writers);
}

}  // namespace orbu
