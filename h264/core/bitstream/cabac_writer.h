// CABAC macroblock syntax: each syntax element binarised as in 9.3.2 of ITU-T H.264 and coded with the contexts of
// 9.3.3, taken from the neighbours of the current macroblock; one writer per mb_type.
#pragma once

#include <cstdint>

#include "h264/core/bitstream/bs_writer.h"

namespace orbu {

struct enc_context;

// Residual block categories (ctxBlockCat).
enum cabac_block_cat : int { CAT_LUMA_DC, CAT_LUMA_AC, CAT_LUMA_4X4, CAT_CHROMA_DC, CAT_CHROMA_AC };

void cabac_write_mb_skip_flag(enc_context& enc, bs_writer& w, bool skipped);
void cabac_write_mb_field_flag(enc_context& enc, bs_writer& w);
void cabac_write_mb_type(enc_context& enc, bs_writer& w);
void cabac_write_sub_mb_type(enc_context& enc, bs_writer& w, int quadrant);
void cabac_write_ref_idx(enc_context& enc, bs_writer& w, int block, int list);
void cabac_write_mvd(enc_context& enc, bs_writer& w, int block, int list);
void cabac_write_mvd_component(enc_context& enc, bs_writer& w, int ctx_base, int sum_of_neighbours, int mvd);
void cabac_write_mb_qp_delta(enc_context& enc, bs_writer& w);
void cabac_write_chroma_pred_mode(enc_context& enc, bs_writer& w);
void cabac_write_cbp(enc_context& enc, bs_writer& w);
void cabac_write_luma(enc_context& enc, bs_writer& w);
void cabac_write_luma16x16(enc_context& enc, bs_writer& w);
void cabac_write_chroma(enc_context& enc, bs_writer& w);
void cabac_write_residual(enc_context& enc, bs_writer& w, bool field, int max_coeff, cabac_block_cat cat,
                          const int16_t* levels, const uint8_t* runs, int total);

bool cabac_write_mb_i16x16(enc_context& enc, bs_writer& w);
bool cabac_write_mb_i4x4(enc_context& enc, bs_writer& w);
bool cabac_write_mb_16x16(enc_context& enc, bs_writer& w);
bool cabac_write_mb_16x8(enc_context& enc, bs_writer& w);  // and 8x16
bool cabac_write_mb_8x8(enc_context& enc, bs_writer& w);
bool cabac_write_mb_8x8_sub(enc_context& enc, bs_writer& w);
bool cabac_write_mb_direct(enc_context& enc, bs_writer& w);

}  // namespace orbu
