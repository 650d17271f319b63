// The SIMD members of the SAD and SSD families.
#include <emmintrin.h>

#include "h264/kernels/distortion.h"
#include "h264/kernels/simd_access.h"

namespace orbu {

using simd::load4;
using simd::load8;
using simd::low_int;

ORBU_SIMD_TARGET_BEGIN("mmx")

namespace {

// (a - b)^2 of eight samples, pairwise added into two 32-bit lanes.
ORBU_SIMD_INLINE __m64 squared_differences(__m64 a, __m64 b) {
    const __m64 low = _mm_sub_pi16(simd::low_words(a), simd::low_words(b));
    const __m64 high = _mm_sub_pi16(simd::high_words(a), simd::high_words(b));
    return _mm_add_pi32(_mm_madd_pi16(low, low), _mm_madd_pi16(high, high));
}

ORBU_SIMD_INLINE int lane_total(__m64 lanes) { return low_int(lanes) + low_int(_mm_srli_si64(lanes, 32)); }

}  // namespace

// Two rows per step for the narrow blocks; a 16x16 block of differences of 255 sums to 16,646,400 at most.
template <int Width, int Height>
int ssd_mmx(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride) {
    __m64 sums = _mm_setzero_si64();
    if constexpr (Width == 4) {
        for (int y = 0; y < Height; y += 2, a += 2 * a_stride, b += 2 * b_stride) {
            const __m64 rows_a = _mm_unpacklo_pi32(load4(a), load4(a + a_stride));
            const __m64 rows_b = _mm_unpacklo_pi32(load4(b), load4(b + b_stride));
            sums = _mm_add_pi32(sums, squared_differences(rows_a, rows_b));
        }
    } else if constexpr (Width == 8) {
        for (int y = 0; y < Height; y += 2, a += 2 * a_stride, b += 2 * b_stride) {
            sums = _mm_add_pi32(sums, squared_differences(load8(a), load8(b)));
            sums = _mm_add_pi32(sums, squared_differences(load8(a + a_stride), load8(b + b_stride)));
        }
    } else {
        for (int y = 0; y < Height; ++y, a += a_stride, b += b_stride) {
            sums = _mm_add_pi32(sums, squared_differences(load8(a), load8(b)));
            sums = _mm_add_pi32(sums, squared_differences(load8(a + 8), load8(b + 8)));
        }
    }
    return lane_total(sums);
}

template int ssd_mmx<16, 16>(const uint8_t*, int, const uint8_t*, int);
template int ssd_mmx<16, 8>(const uint8_t*, int, const uint8_t*, int);
template int ssd_mmx<8, 16>(const uint8_t*, int, const uint8_t*, int);
template int ssd_mmx<8, 8>(const uint8_t*, int, const uint8_t*, int);
template int ssd_mmx<4, 4>(const uint8_t*, int, const uint8_t*, int);

ORBU_SIMD_TARGET_END

ORBU_SIMD_TARGET_BEGIN("3dnowa")

// Two rows per step into two 16-bit accumulators, which hold at most 32,640 each.
template <int Width, int Height>
int sad_mmxext(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride) {
    __m64 even = _mm_setzero_si64(), odd = _mm_setzero_si64();
    for (int y = 0; y < Height; y += 2, a += 2 * a_stride, b += 2 * b_stride) {
        if constexpr (Width == 4) {
            even = _mm_add_pi16(even, simd::psadbw(load4(a), load4(b)));
            odd = _mm_add_pi16(odd, simd::psadbw(load4(a + a_stride), load4(b + b_stride)));
        } else {
            for (int x = 0; x < Width; x += 8) {
                even = _mm_add_pi16(even, simd::psadbw(load8(a + x), load8(b + x)));
                odd = _mm_add_pi16(odd, simd::psadbw(load8(a + a_stride + x), load8(b + b_stride + x)));
            }
        }
    }
    return low_int(even) + low_int(odd);
}

template int sad_mmxext<16, 16>(const uint8_t*, int, const uint8_t*, int);
template int sad_mmxext<16, 8>(const uint8_t*, int, const uint8_t*, int);
template int sad_mmxext<8, 16>(const uint8_t*, int, const uint8_t*, int);
template int sad_mmxext<8, 8>(const uint8_t*, int, const uint8_t*, int);
template int sad_mmxext<4, 4>(const uint8_t*, int, const uint8_t*, int);

ORBU_SIMD_TARGET_END

ORBU_SIMD_TARGET_BEGIN("sse2")

// The first block must be 16-byte aligned with a stride that is a multiple of 16; the second may lie anywhere.
int sad_16x16_sse2(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride) {
    __m128i even = _mm_setzero_si128(), odd = _mm_setzero_si128();
    for (int y = 0; y < 16; y += 2, a += 2 * a_stride, b += 2 * b_stride) {
        const __m128i* row_a = reinterpret_cast<const __m128i*>(a);
        const __m128i* next_a = reinterpret_cast<const __m128i*>(a + a_stride);
        even = _mm_add_epi16(even,
                             _mm_sad_epu8(_mm_load_si128(row_a), _mm_loadu_si128(reinterpret_cast<const __m128i*>(b))));
        odd = _mm_add_epi16(
            odd, _mm_sad_epu8(_mm_load_si128(next_a), _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + b_stride))));
    }
    const __m128i sums = _mm_add_epi32(even, odd);
    return _mm_cvtsi128_si32(_mm_add_epi32(sums, _mm_srli_si128(sums, 8)));
}

// Either block may lie anywhere. A register holds one row of sixteen samples or two rows of eight.
template <int Width, int Height>
int sad_sse2(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride) {
    __m128i sums = _mm_setzero_si128();
    for (int y = 0; y < Height; y += 16 / Width) {
        __m128i rows_a, rows_b;
        if constexpr (Width == 16) {
            rows_a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
            rows_b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
        } else {
            rows_a = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + a_stride)));
            rows_b = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)),
                                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + b_stride)));
        }
        sums = _mm_add_epi32(sums, _mm_sad_epu8(rows_a, rows_b));
        a += (16 / Width) * a_stride;
        b += (16 / Width) * b_stride;
    }
    return _mm_cvtsi128_si32(_mm_add_epi32(sums, _mm_srli_si128(sums, 8)));
}

int sad_16x16_below_sse2(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride, int limit) {
    constexpr int kRowsPerCheck = 4;
    __m128i lanes = _mm_setzero_si128();
    int sum = 0;
    for (int y = 0; y < 16; y += kRowsPerCheck) {
        for (int row = 0; row < kRowsPerCheck; ++row, a += a_stride, b += b_stride) {
            lanes = _mm_add_epi32(lanes, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(b))));
        }
        sum = _mm_cvtsi128_si32(_mm_add_epi32(lanes, _mm_srli_si128(lanes, 8)));
        if (sum >= limit) break;
    }
    return sum;
}

// A row of sixteen samples gives the left quadrant's sum in the low half of the register and the right one's in the
// high half, so eight rows give two quadrants.
void sad_16x16_quadrants_sse2(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride, uint16_t sums[4]) {
    __m128i halves[2];
    for (__m128i& lanes : halves) {
        lanes = _mm_setzero_si128();
        for (int y = 0; y < 8; ++y, a += a_stride, b += b_stride) {
            lanes = _mm_add_epi32(lanes, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(b))));
        }
    }
    // Each half holds its two sums in 32-bit lanes 0 and 2; gather the four into 16-bit lanes 0 to 3.
    constexpr int kFirstAndThird = _MM_SHUFFLE(3, 3, 2, 0);
    const __m128i quadrants =
        _mm_unpacklo_epi64(_mm_shuffle_epi32(halves[0], kFirstAndThird), _mm_shuffle_epi32(halves[1], kFirstAndThird));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(sums), _mm_packs_epi32(quadrants, quadrants));
}

template int sad_sse2<16, 8>(const uint8_t*, int, const uint8_t*, int);
template int sad_sse2<8, 16>(const uint8_t*, int, const uint8_t*, int);
template int sad_sse2<8, 8>(const uint8_t*, int, const uint8_t*, int);

ORBU_SIMD_TARGET_END

}  // namespace orbu
