// Slots that transform, quantise and reconstruct one 4x4 block of residual. None needs any alignment.
// quantiser.h describes the coefficient block and the level and run lists.
#pragma once

#include <cstdint>

namespace orbu {

/// The forward core transform of src - pred, unscaled.
using dct4x4_residual_kernel = void(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride,
                                    int16_t* coefs);
inline dct4x4_residual_kernel* dct4x4_residual = nullptr;

/// rec = clip(pred + the inverse transform of dequantised coefficients), as in H.264 8.5.12.2. Final sums beyond 16
/// bits saturate, so every member gives the same samples for any coefficients.
using idct4x4_add_kernel = void(const uint8_t* pred, int pred_stride, const int16_t* coefs, uint8_t* rec,
                                int rec_stride);
inline idct4x4_add_kernel* idct4x4_add = nullptr;

/// The SSD between the source and what `idct4x4_add` would write.
using idct4x4_add_ssd_kernel = uint32_t(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride,
                                        const int16_t* coefs);
inline idct4x4_add_ssd_kernel* idct4x4_add_ssd = nullptr;

/// Codes a block with the inter or the intra rounding: writes its lists, their length and the reconstruction.
using block4x4_encode_kernel = void(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int qp,
                                    bool field, int16_t* levels, uint8_t* runs, uint8_t* count, uint8_t* rec,
                                    int rec_stride);
inline block4x4_encode_kernel* block4x4_encode_inter = nullptr;
inline block4x4_encode_kernel* block4x4_encode_intra = nullptr;

/// Tries `block4x4_encode_inter` without reconstructing: gives the SSD with the residual coded and with the
/// prediction alone, and returns the latter.
using block4x4_encode_ssd_inter_kernel = uint32_t(const uint8_t* src, int src_stride, const uint8_t* pred,
                                                  int pred_stride, int qp, bool field, int16_t* levels, uint8_t* runs,
                                                  uint8_t* count, uint32_t* coded_ssd, uint32_t* pred_ssd);
inline block4x4_encode_ssd_inter_kernel* block4x4_encode_ssd_inter = nullptr;

/// Tries `block4x4_encode_intra` without reconstructing, and returns the SSD with the residual coded.
using block4x4_encode_ssd_intra_kernel = uint32_t(const uint8_t* src, int src_stride, const uint8_t* pred,
                                                  int pred_stride, int qp, bool field, int16_t* levels, uint8_t* runs,
                                                  uint8_t* count);
inline block4x4_encode_ssd_intra_kernel* block4x4_encode_ssd_intra = nullptr;

// The members, for the dispatch list and its tests.
void dct4x4_residual_c(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int16_t* coefs);
void idct4x4_add_c(const uint8_t* pred, int pred_stride, const int16_t* coefs, uint8_t* rec, int rec_stride);
uint32_t idct4x4_add_ssd_c(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride,
                           const int16_t* coefs);
void block4x4_encode_inter_c(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int qp,
                             bool field, int16_t* levels, uint8_t* runs, uint8_t* count, uint8_t* rec, int rec_stride);
void block4x4_encode_intra_c(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int qp,
                             bool field, int16_t* levels, uint8_t* runs, uint8_t* count, uint8_t* rec, int rec_stride);
uint32_t block4x4_encode_ssd_inter_c(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int qp,
                                     bool field, int16_t* levels, uint8_t* runs, uint8_t* count, uint32_t* coded_ssd,
                                     uint32_t* pred_ssd);
uint32_t block4x4_encode_ssd_intra_c(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int qp,
                                     bool field, int16_t* levels, uint8_t* runs, uint8_t* count);

void dct4x4_residual_mmx(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int16_t* coefs);
void idct4x4_add_mmx(const uint8_t* pred, int pred_stride, const int16_t* coefs, uint8_t* rec, int rec_stride);
uint32_t idct4x4_add_ssd_mmx(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride,
                             const int16_t* coefs);
void block4x4_encode_inter_mmx(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int qp,
                               bool field, int16_t* levels, uint8_t* runs, uint8_t* count, uint8_t* rec,
                               int rec_stride);
void block4x4_encode_intra_mmx(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int qp,
                               bool field, int16_t* levels, uint8_t* runs, uint8_t* count, uint8_t* rec,
                               int rec_stride);
uint32_t block4x4_encode_ssd_inter_mmx(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int qp,
                                       bool field, int16_t* levels, uint8_t* runs, uint8_t* count, uint32_t* coded_ssd,
                                       uint32_t* pred_ssd);
uint32_t block4x4_encode_ssd_intra_mmx(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int qp,
                                       bool field, int16_t* levels, uint8_t* runs, uint8_t* count);

/// Above this qp a block's levels can take the inverse transform beyond 16 bits, which 8.5.12 forbids; the encode
/// members then lower the highest-frequency level until the block decodes alike everywhere.
inline constexpr int QP_INVERSE_MAY_OVERFLOW = 42;

/// Above QP_INVERSE_MAY_OVERFLOW, while a final sum of the inverse transform of `coefs` (dequantised, as
/// `quantise_block` leaves them) lies outside -32768..32735, lowers the magnitude of the highest-frequency level of
/// the lists by one and the coefficient with it. Serves the lists of a whole block and the AC lists alike, since both
/// count their runs from scan position 15. Returns the lists' new length, `count` itself at lower qps.
int keep_inverse_within_16_bits(int16_t* coefs, int qp, bool field, int16_t* levels, uint8_t* runs, int count);

}  // namespace orbu
