// Writes the current macroblock, once it is decided and coded, into the slice data with the picture's entropy coder.
#pragma once

#include "h264/core/bitstream/bs_writer.h"
#include "h264/core/records/mb_record.h"

namespace orbu {

struct enc_context;

// Writes one macroblock_layer. False when a level lies beyond the CAVLC level syntax, so that the bits are wrong.
using mb_writer = bool (*)(enc_context& enc, bs_writer& w);

// By mb_type; null for the codes that no macroblock has. The entry of skipped macroblocks writes nothing.
extern const mb_writer cavlc_mb_writers[MB_CODE_COUNT];
extern const mb_writer cabac_mb_writers[MB_CODE_COUNT];

// The bits of macroblock_layer that level limits allow for 8-bit 4:2:0 (A.3.1): 128 + 384 x 8.
constexpr int MB_MAX_BITS = 3200;

// I_PCM in both entropy modes: samples from the source, stored in the reconstruction too. A sample 0 is sent as 1.
bool mb_write_pcm(enc_context& enc, bs_writer& w);

// Where a macroblock starts, so that its bits can be taken back.
struct mb_write_mark {
    bs_writer writer;
    uint8_t partial_byte;  // bits of the current byte written before the mark
};
inline mb_write_mark mb_write_mark_take(const bs_writer& w) { return {w, *w.cur}; }
inline void mb_write_mark_restore(const mb_write_mark& mark, bs_writer& w) {
    w = mark.writer;
    *w.cur = mark.partial_byte;
}

}  // namespace orbu
