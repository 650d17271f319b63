// The MMX-extension member of the chroma inner horizontal edge.
#include <algorithm>

#include "h264/kernels/deblock_edges.h"
#include "h264/kernels/simd_access.h"

ORBU_SIMD_TARGET_BEGIN("3dnowa")

namespace orbu {
namespace {

/// |a - b| in 16-bit lanes, exact for samples.
ORBU_SIMD_INLINE __m64 absolute_difference(__m64 a, __m64 b) {
    return simd::pmaxsw(_mm_sub_pi16(a, b), _mm_sub_pi16(b, a));
}

/// A threshold as a lane value: any value above 255 passes every difference, and any below 1 none.
ORBU_SIMD_INLINE __m64 threshold(int value) { return simd::broadcast_word(std::clamp(value, 0, 256)); }

/// Filters four columns, two for each of the tC0 entries at `tc0`, in 16-bit lanes.
ORBU_SIMD_INLINE void filter_columns(uint8_t* p0_row, int stride, __m64 alpha, __m64 beta, const int16_t* tc0) {
    uint8_t* q0_row = p0_row + stride;
    const __m64 p1 = simd::load4_words(p0_row - stride), p0 = simd::load4_words(p0_row);
    const __m64 q0 = simd::load4_words(q0_row), q1 = simd::load4_words(q0_row + stride);
    const __m64 entries = simd::load4(reinterpret_cast<const uint8_t*>(tc0));
    const __m64 tc0_lanes = _mm_unpacklo_pi16(entries, entries);

    const __m64 filtered = _mm_and_si64(
        _mm_and_si64(_mm_cmpgt_pi16(alpha, absolute_difference(p0, q0)),
                     _mm_cmpgt_pi16(beta, absolute_difference(p1, p0))),
        _mm_and_si64(_mm_cmpgt_pi16(beta, absolute_difference(q1, q0)), _mm_cmpgt_pi16(tc0_lanes, _mm_set1_pi16(-1))));
    const __m64 tc = _mm_add_pi16(tc0_lanes, _mm_set1_pi16(1));
    const __m64 sum = _mm_add_pi16(_mm_slli_pi16(_mm_sub_pi16(q0, p0), 2), _mm_sub_pi16(p1, q1));
    const __m64 delta = _mm_srai_pi16(_mm_add_pi16(sum, _mm_set1_pi16(4)), 3);
    const __m64 clipped = simd::pmaxsw(simd::pminsw(delta, tc), _mm_sub_pi16(_mm_setzero_si64(), tc));
    const __m64 change = _mm_and_si64(clipped, filtered);  // zero where the column stays as it is
    simd::store4(p0_row, _mm_packs_pu16(_mm_add_pi16(p0, change), _mm_setzero_si64()));
    simd::store4(q0_row, _mm_packs_pu16(_mm_sub_pi16(q0, change), _mm_setzero_si64()));
}

}  // namespace

// The edge between rows 3 and 4 takes the tC0 entries of the luma edge 8 samples down.
void deblock_chroma_h_inner_mmxext(uint8_t* block, int stride, int alpha, int beta, const int16_t* tc0) {
    const __m64 alpha_lanes = threshold(alpha), beta_lanes = threshold(beta);
    filter_columns(block + 3 * stride, stride, alpha_lanes, beta_lanes, tc0 + 8);
    filter_columns(block + 3 * stride + 4, stride, alpha_lanes, beta_lanes, tc0 + 10);
}

}  // namespace orbu

ORBU_SIMD_TARGET_END
