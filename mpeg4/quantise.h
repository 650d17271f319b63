// Quantisation of 8x8 coefficient blocks into levels, run-level words and the dequantised block, with the early tests
// that tell when a block or a macroblock quantises to nothing. The caller supplies the quantiser's values: the step
// (twice the quantiser), the dead-zone threshold, the rounding offset, a reciprocal R of the step such that
// (x * (R >> 1)) >> 16 divides x by it, and the dequantisation offset.
#pragma once

#include <cstdint>

// The zigzag scan of ISO/IEC 14496-2 7.4.2: raster position of each scan index.
extern const uint8_t asp_zigzag[64];

// A run-level word: level * 65536 + run, where run counts the zeros in scan order since the previous coded level.
inline constexpr int32_t asp_run_level(int32_t level, int32_t run) {
    return static_cast<int32_t>(static_cast<uint32_t>(level) << 16) + run;
}

// Reconstructed values are limited as a decoder limits them (ISO/IEC 14496-2 7.4.3.2).
inline constexpr int32_t ASP_DEQUANT_MIN = -2048, ASP_DEQUANT_MAX = 2047;

// Words and dequantised values of an inter block; returns the number of coded levels, or 0 when the block quantises
// to nothing or when its levels add up to less than `eliminate` and none lies in the first three scan positions.
// `work` is scratch of 64 values.
using asp_quant_inter_kernel = int(int32_t* words, const int16_t* block, int16_t* dequant, int step, int threshold,
                                   int offset, int reciprocal, int dq_offset, int16_t* work, int eliminate);
// Levels and dequantised values of the 63 AC positions of an intra block, in raster order; position 0 is left alone.
// Returns the number of nonzero levels.
using asp_quant_intra_kernel = int(int16_t* levels, const int16_t* block, int16_t* dequant, int step, int threshold,
                                   int offset, int reciprocal, int dq_offset);
// 1 when all six blocks of a macroblock (6 x 64 values) quantise to zero at quantiser q.
using asp_quant_skip_kernel = int(const int16_t* blocks, int q, int dead);
// 1 when the low-frequency coefficients of a block quantise to zero at quantiser q.
using asp_quant_zero_kernel = int(const int16_t* block, int q, int dead);

inline asp_quant_inter_kernel* asp_quant_inter = nullptr;
inline asp_quant_intra_kernel* asp_quant_intra = nullptr;
inline asp_quant_skip_kernel* asp_quant_skip_test = nullptr;
inline asp_quant_zero_kernel* asp_quant_zero_test = nullptr;

asp_quant_inter_kernel asp_quant_inter_c, asp_quant_inter_mmxext;
asp_quant_intra_kernel asp_quant_intra_c;
// The same for processors with SSE2, outside the dispatch list: its caller chooses it.
asp_quant_intra_kernel asp_quant_intra_sse2;
asp_quant_skip_kernel asp_quant_skip_test_c, asp_quant_skip_test_mmxext;
asp_quant_zero_kernel asp_quant_zero_test_c, asp_quant_zero_test_mmxext;

// Rate-distortion quantisation of an inter block: of dropping each coefficient or coding it at its level L or at
// L - 1, the choice with the least distortion + lambda * bits / 16384. `work` is scratch of 1024 bytes, 16-byte
// aligned. Returns the number of coded levels.
int asp_quant_trellis(int32_t* words, const int16_t* block, int16_t* dequant, int step, int offset, int reciprocal,
                      int dq_offset, void* work, int lambda);
