// The MMX-extension and SSE2 members of the block statistics: every sum is a psadbw, against zero or a broadcast mean.

#include <emmintrin.h>

#include "h264/kernels/block_statistics.h"
#include "h264/kernels/simd_access.h"

ORBU_SIMD_TARGET_BEGIN("3dnowa")

namespace orbu {
namespace {

using simd::load8;
using simd::low_int;

using simd::broadcast_byte;

/// Two means side by side: the first for the low four bytes, the second for the high four.
ORBU_SIMD_INLINE __m64 broadcast_pair(int first, int second) {
    return simd::dwords(simd::four_bytes(first), simd::four_bytes(second));
}

// 16-bit accumulators: 32 psadbw terms of at most 2040 stay far below 65536.
template <int Size>
ORBU_SIMD_INLINE int sum_of(const uint8_t* block, int stride) {
    __m64 sums = _mm_setzero_si64();
    for (int y = 0; y < Size; ++y, block += stride) {
        for (int x = 0; x < Size; x += 8) sums = _mm_add_pi16(sums, simd::psadbw(load8(block + x), _mm_setzero_si64()));
    }
    return low_int(sums);
}

ORBU_SIMD_INLINE int deviation_from_16x16(const uint8_t* block, int stride, __m64 mean) {
    __m64 left = _mm_setzero_si64(), right = _mm_setzero_si64();
    for (int y = 0; y < 16; ++y, block += stride) {
        left = _mm_add_pi16(left, simd::psadbw(load8(block), mean));
        right = _mm_add_pi16(right, simd::psadbw(load8(block + 8), mean));
    }
    return (low_int(left) & 0xFFFF) + (low_int(right) & 0xFFFF);
}

/// The 4x4 activity of two tiles side by side, whose rows are the eight bytes at `tiles`.
ORBU_SIMD_INLINE int activity_of_tile_pair(const uint8_t* tiles, int stride) {
    const __m64 low_half = _mm_set_pi32(0, -1);
    __m64 left_sum = _mm_setzero_si64(), right_sum = _mm_setzero_si64();
    for (int y = 0; y < 4; ++y) {
        const __m64 row = load8(tiles + y * stride);
        left_sum = _mm_add_pi16(left_sum, simd::psadbw(_mm_and_si64(row, low_half), _mm_setzero_si64()));
        right_sum = _mm_add_pi16(right_sum, simd::psadbw(_mm_srli_si64(row, 32), _mm_setzero_si64()));
    }
    const __m64 means = broadcast_pair((low_int(left_sum) + 8) >> 4, (low_int(right_sum) + 8) >> 4);
    __m64 activity = _mm_setzero_si64();
    for (int y = 0; y < 4; ++y) activity = _mm_add_pi16(activity, simd::psadbw(load8(tiles + y * stride), means));
    return low_int(activity);
}

}  // namespace

void pixel_activity_16x16_mmxext(const uint8_t* block, int stride, uint32_t* mean, uint32_t* deviation_16x16,
                                 uint32_t* activity_4x4) {
    int activity = 0;
    for (int y = 0; y < 16; y += 4) {
        for (int x = 0; x < 16; x += 8) activity += activity_of_tile_pair(block + y * stride + x, stride);
    }
    const int block_mean = (sum_of<16>(block, stride) + 128) >> 8;
    *mean = block_mean;
    *deviation_16x16 = deviation_from_16x16(block, stride, broadcast_byte(block_mean));
    *activity_4x4 = activity;
}

uint32_t pixel_mean_16x16_mmxext(const uint8_t* block, int stride) { return (sum_of<16>(block, stride) + 128) >> 8; }

uint32_t pixel_mean_8x8_mmxext(const uint8_t* block, int stride) { return (sum_of<8>(block, stride) + 32) >> 6; }

}  // namespace orbu

ORBU_SIMD_TARGET_END

ORBU_SIMD_TARGET_BEGIN("sse2")

namespace orbu {
namespace {

ORBU_SIMD_INLINE __m128i load_row(const uint8_t* row) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row)); }

/// The sum of the two 16-bit totals that psadbw leaves, one in each half.
ORBU_SIMD_INLINE int both_halves(__m128i sums) { return _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4); }

ORBU_SIMD_INLINE uint32_t tile_mean_bytes(int sum) { return static_cast<uint32_t>((sum + 8) >> 4) * 0x01010101U; }

/// The 4x4 activity of the four tiles of a band of 4 rows: tiles 0 and 2 are summed in the halves of one register,
/// tiles 1 and 3 in those of another.
ORBU_SIMD_INLINE int activity_of_band(const uint8_t* band, int stride) {
    const __m128i even_tiles = _mm_set_epi32(0, -1, 0, -1);
    __m128i even = _mm_setzero_si128(), odd = _mm_setzero_si128();
    for (int y = 0; y < 4; ++y) {
        const __m128i row = load_row(band + y * stride);
        even = _mm_add_epi16(even, _mm_sad_epu8(_mm_and_si128(row, even_tiles), _mm_setzero_si128()));
        odd = _mm_add_epi16(odd, _mm_sad_epu8(_mm_srli_epi64(row, 32), _mm_setzero_si128()));
    }
    const __m128i means = _mm_set_epi32(static_cast<int>(tile_mean_bytes(_mm_extract_epi16(odd, 4))),
                                        static_cast<int>(tile_mean_bytes(_mm_extract_epi16(even, 4))),
                                        static_cast<int>(tile_mean_bytes(_mm_cvtsi128_si32(odd))),
                                        static_cast<int>(tile_mean_bytes(_mm_cvtsi128_si32(even))));
    __m128i activity = _mm_setzero_si128();
    for (int y = 0; y < 4; ++y) activity = _mm_add_epi16(activity, _mm_sad_epu8(load_row(band + y * stride), means));
    return both_halves(activity);
}

}  // namespace

void pixel_activity_16x16_sse2(const uint8_t* block, int stride, uint32_t* mean, uint32_t* deviation_16x16,
                               uint32_t* activity_4x4) {
    int activity = 0;
    __m128i sums = _mm_setzero_si128();
    for (int y = 0; y < 16; y += 4) activity += activity_of_band(block + y * stride, stride);
    for (int y = 0; y < 16; ++y)
        sums = _mm_add_epi16(sums, _mm_sad_epu8(load_row(block + y * stride), _mm_setzero_si128()));
    const int block_mean = (both_halves(sums) + 128) >> 8;
    const __m128i mean_bytes = _mm_set1_epi8(static_cast<char>(block_mean));
    __m128i deviation = _mm_setzero_si128();
    for (int y = 0; y < 16; ++y)
        deviation = _mm_add_epi16(deviation, _mm_sad_epu8(load_row(block + y * stride), mean_bytes));
    *mean = block_mean;
    *deviation_16x16 = both_halves(deviation);
    *activity_4x4 = activity;
}

}  // namespace orbu

ORBU_SIMD_TARGET_END
