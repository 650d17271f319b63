// The MMX-extension members of the averaging and weighting families, and the SSE2 averages of 16-wide blocks.

#include <emmintrin.h>

#include "h264/kernels/inter_prediction.h"
#include "h264/kernels/simd_access.h"

ORBU_SIMD_TARGET_BEGIN("3dnowa")

namespace orbu {
namespace {

using simd::load8;
using simd::store8;

// Sixteen samples per step, in two halves. Products of samples and scales within -128..128 fit 16 bits.
struct weighting {
    // Each register holds its value repeated in four 16-bit lanes, so one instruction treats four
    // samples alike.
    __m64 scale, offset, rounding;
    bool unit;

    // The lanes are filled once for each block rather than for each row. The scale must lie within
    // -128..128, since 255 * 128 + 32 = 32,672 still fits a signed lane while larger scales could
    // overflow.
    weighting(int scale_value, int offset_value)
        : scale(simd::broadcast_word(scale_value)),
          offset(simd::broadcast_word(offset_value)),
          rounding(_mm_set1_pi16(32)),
          unit(scale_value == UNIT_WEIGHT) {}

    // The unit path gives the same result as the full one, because (s * 64 + 32) >> 6 is s for
    // every sample. Otherwise the arithmetic shift keeps the sign of negative products. Sample 200
    // with scale 96 and offset -10 gives 19,232 >> 6 = 300, then 290, still unclipped.
    __m64 apply(__m64 words) const {
        if (unit) return _mm_add_pi16(words, offset);
        return _mm_add_pi16(_mm_srai_pi16(_mm_add_pi16(_mm_mullo_pi16(words, scale), rounding), 6), offset);
    }

    // The unsigned saturating pack does the final clip, turning 290 into 255 and negatives into 0.
    // The low half must be the first operand to keep the samples in order.
    __m64 apply_bytes(__m64 bytes) const {
        return _mm_packs_pu16(apply(simd::low_words(bytes)), apply(simd::high_words(bytes)));
    }
};

// Width must be a multiple of 8, because each step writes eight bytes. Every group is loaded
// before it is stored at the same position, so dst may equal src.
template <int Width>
ORBU_SIMD_INLINE void weight_rows(const uint8_t* src, int src_stride, const weighting& weights, int height,
                                  uint8_t* dst, int dst_stride) {
    for (int y = 0; y < height; ++y, src += src_stride, dst += dst_stride) {
        for (int x = 0; x < Width; x += 8) store8(dst + x, weights.apply_bytes(load8(src + x)));
    }
}

}  // namespace

template <int Width, int Height>
void avg_mmxext(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride, uint8_t* dst, int dst_stride) {
    // Two rows are handled per pass, so Height must be even; the instantiated heights 16, 8 and 4
    // all are.
    for (int y = 0; y < Height; y += 2) {
        for (int x = 0; x < Width; x += 8) {
            store8(dst + x, simd::pavgb(load8(a + x), load8(b + x)));
            store8(dst + dst_stride + x, simd::pavgb(load8(a + a_stride + x), load8(b + b_stride + x)));
        }
        a += 2 * a_stride;
        b += 2 * b_stride;
        dst += 2 * dst_stride;
    }
}

template <int Width, int Height>
void weight_mmxext(const uint8_t* src, int src_stride, int scale, int offset, uint8_t* dst, int dst_stride) {
    weight_rows<Width>(src, src_stride, weighting(scale, offset), Height, dst, dst_stride);
}

// Covers the block in strips 16 samples wide and full height; a width of 48 makes three strips, at
// x = 0, 16 and 32.
void weight_wxh_mmxext(const uint8_t* src, int src_stride, int scale, int offset, int width, int height, uint8_t* dst,
                       int dst_stride) {
    // A width such as 24 goes to the C member as a whole rather than being split. Empty sizes go
    // there too.
    if (width <= 0 || width % 16 != 0 || height < 1) {
        weight_wxh_c(src, src_stride, scale, offset, width, height, dst, dst_stride);
        return;
    }
    const weighting weights(scale, offset);
    for (int x = 0; x < width; x += 16) weight_rows<16>(src + x, src_stride, weights, height, dst + x, dst_stride);
}

// The template bodies are visible only in this source file, so each size used elsewhere needs an
// explicit instantiation here. Widths of 4 are left out because the loops store eight bytes at a
// time.
#define ORBU_PREDICTION_SIZE(W, H)                                                           \
    template void avg_mmxext<W, H>(const uint8_t*, int, const uint8_t*, int, uint8_t*, int); \
    template void weight_mmxext<W, H>(const uint8_t*, int, int, int, uint8_t*, int);
ORBU_PREDICTION_SIZE(16, 16)
ORBU_PREDICTION_SIZE(16, 8)
ORBU_PREDICTION_SIZE(8, 16)
ORBU_PREDICTION_SIZE(8, 8)
ORBU_PREDICTION_SIZE(8, 4)
#undef ORBU_PREDICTION_SIZE

}  // namespace orbu

ORBU_SIMD_TARGET_END

ORBU_SIMD_TARGET_BEGIN("sse2")

namespace orbu {

template <int Width, int Height>
void avg_sse2(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride, uint8_t* dst, int dst_stride) {
    // Stops a narrower instantiation, whose 16-byte store would write past the block.
    static_assert(Width == 16, "a row is one register");
    for (int y = 0; y < Height; ++y, a += a_stride, b += b_stride, dst += dst_stride) {
        // Unaligned loads and stores keep the promise that these slots need no alignment.
        const __m128i row_a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
        const __m128i row_b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_avg_epu8(row_a, row_b));
    }
}

template void avg_sse2<16, 16>(const uint8_t*, int, const uint8_t*, int, uint8_t*, int);
template void avg_sse2<16, 8>(const uint8_t*, int, const uint8_t*, int, uint8_t*, int);

}  // namespace orbu

ORBU_SIMD_TARGET_END
