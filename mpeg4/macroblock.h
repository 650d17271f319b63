// One macroblock through its pixel stages: motion-compensated prediction, residual blocks, the frame or field DCT
// choice of interlaced coding, intra loading, intra quantisation that keeps what AC prediction needs, and the
// reconstruction that later pictures refer to. The current macroblock's fields of asp_encoder describe it.
#pragma once

#include <cstdint>

struct asp_encoder;

struct asp_vector {
    int16_t x, y;
};

// An 8x8 interpolation kernel of the chroma table: (dst, dst stride, src, src stride, rounding).
using asp_chroma_kernel = void (*)(uint8_t*, int, const uint8_t*, int, int);

// The macroblock being coded.
struct asp_current_mb {
    int32_t mb_x;                          // its column, in macroblocks
    int32_t mb_y;                          // its row
    alignas(16) int16_t mb_blocks[6][64];  // luma top left, top right, bottom left, bottom right, U, V
    asp_vector mb_vec_a[4];                // the vectors of its four luma blocks from the first reference
    asp_vector mb_vec_b[4];                // ... and from the second
    int32_t mb_mode;                       // asp_mb_mode
    uint8_t mb_coded[6];                   // by block: coded
    int32_t mb_use_a;                      // nonzero: predict from the first reference
    int32_t mb_field_dct;                  // 1 when the luma blocks are in field order
    const uint8_t* src_y;                  // the source macroblock: luma
    const uint8_t* src_u;                  // U
    const uint8_t* src_v;                  // V
    int32_t src_stride;                    // luma; chroma strides are half
    uint8_t* out_y;                        // the output, prediction and then reconstruction: luma
    uint8_t* out_u;                        // U
    uint8_t* out_v;                        // V
    int32_t out_stride;                    // luma; chroma strides are half
    // Each plane address is that of the sample mv_range_max rows above and to the left of the co-located macroblock
    // (half that for chroma) in a plane padded by mv_range_max on every side.
    const uint8_t* ref_a[3];   // the first reference's Y, U and V
    const uint8_t* ref_b[3];   // the second reference's
    int32_t ref_stride;        // luma; chroma strides are half
    const uint8_t* ipol_a[4];  // per luma block, a sub-sample prediction from the first reference at stride 24, or null
    const uint8_t* ipol_b[4];  // ... from the second
    alignas(16) uint8_t pred_y[256];      // a prediction: 16x16 luma at stride 16
    alignas(16) uint8_t pred_u[64];       // U, 8x8 at stride 8
    alignas(16) uint8_t pred_v[64];       // V, the same
    int32_t gmc_flag;                     // the macroblock takes global motion
    alignas(16) uint8_t gmc_y[256];       // its global-motion prediction, laid out as pred_y
    alignas(16) uint8_t gmc_u[64];        // ... as pred_u
    alignas(16) uint8_t gmc_v[64];        // ... as pred_v
    asp_chroma_kernel chroma_kernels[4];  // by phase: copy, horizontal, vertical, both
};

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
void asp_mc_chroma(const asp_current_mb* mb, uint8_t* const out[2], int out_stride, const uint8_t* const ref[3],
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
