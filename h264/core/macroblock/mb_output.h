// Puts the coded macroblock into the slice data, and codes it again as I_PCM where its bits cannot be sent.
#pragma once

namespace orbu {

struct enc_context;
struct bs_writer;

// Writes the current macroblock with the table of the picture's entropy coder and counts its bits in enc.mb.bits.
// A macroblock that cannot be written, or would take more than MB_MAX_BITS, is taken back and coded again as I_PCM.
void mb_write(enc_context& enc, bs_writer& w);

}  // namespace orbu
