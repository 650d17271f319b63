// One macroblock through its pixel stages: motion-compensated prediction, residual blocks, the frame or field DCT
// choice of interlaced coding, intra loading, intra quantisation that keeps what AC prediction needs, and the
// reconstruction that later pictures refer to. The current macroblock's fields of asp_encoder describe it.
#pragma once

#include <cstdint>

#include "mpeg4/asp_encoder.h"

// Values of mb_mode.
enum asp_mb_mode : int32_t {
    ASP_MB_ONE_VECTOR = 0,
    ASP_MB_FOUR_VECTORS = 2,
    ASP_MB_TWO_REFERENCES = 6,
    ASP_MB_TWO_REFERENCES_ALT = 7,
    ASP_MB_FIRST_REFERENCE = 9,
};

// The chroma vector, in half samples, of a luma vector, or of the sum of four (ISO/IEC 14496-2 7.6.2.2).
int32_t asp_chroma_vector(int32_t v);
int32_t asp_chroma_vector_of_sum(int32_t sum);

// U and V predicted into out[0] and out[1] from planes ref[1] and ref[2] (their stride `ref_stride`, padded by
// border / 2), by the chroma vector of half-sample luma vector (vx, vy), or of the sum of four when `four`.
void asp_mc_chroma(const asp_encoder* enc, uint8_t* const out[2], int out_stride, const uint8_t* const ref[3],
                   int ref_stride, int border, int rounding, bool four, int32_t vx, int32_t vy);

void asp_predict_1mv(asp_encoder* enc);
void asp_predict_4mv(asp_encoder* enc);
void asp_predict_bidir_chroma(asp_encoder* enc);
void asp_predict_zero(asp_encoder* enc);
void asp_predict_gmc_copy(asp_encoder* enc);
void asp_mb_residual(asp_encoder* enc);
void asp_mb_load_intra(asp_encoder* enc);
void asp_mb_recon_intra(asp_encoder* enc);
void asp_mb_recon_inter(asp_encoder* enc);
int asp_field_decision_intra(const asp_encoder* enc);
void asp_field_decision_inter(asp_encoder* enc, const uint8_t* prediction, int prediction_stride);

// AC prediction stores: slot 0 counts the nonzero levels among slots 1..7.
inline constexpr int ASP_AC_STORE = 8;

// The intra quantiser of the dispatch list, keeping the first row (levels 1..7) and the first column (levels 8, 16,
// ..., 56) of the levels for AC prediction.
int asp_quant_intra_store(int16_t* levels, const int16_t* block, int16_t* dequant, int step, int threshold, int offset,
                          int reciprocal, int dq_offset, int16_t row[ASP_AC_STORE], int16_t column[ASP_AC_STORE]);
