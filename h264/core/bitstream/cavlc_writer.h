// CAVLC macroblock syntax (7.3.5 of ITU-T H.264): one writer per mb_type, and the residual of each part.
#pragma once

#include "h264/core/bitstream/bs_writer.h"

namespace orbu {

struct enc_context;

bool cavlc_write_mb_i16x16(enc_context& enc, bs_writer& w);
bool cavlc_write_mb_i4x4(enc_context& enc, bs_writer& w);
bool cavlc_write_mb_16x16(enc_context& enc, bs_writer& w);
bool cavlc_write_mb_16x8(enc_context& enc, bs_writer& w);  // and 8x16
bool cavlc_write_mb_8x8(enc_context& enc, bs_writer& w);
bool cavlc_write_mb_8x8_sub(enc_context& enc, bs_writer& w);
bool cavlc_write_mb_direct(enc_context& enc, bs_writer& w);

// The residual parts; the first two mark where the residual starts in enc.mb.bits. False when a level does not fit.
bool cavlc_write_luma(enc_context& enc, bs_writer& w);
bool cavlc_write_luma16x16(enc_context& enc, bs_writer& w);
bool cavlc_write_chroma(enc_context& enc, bs_writer& w);

}  // namespace orbu
