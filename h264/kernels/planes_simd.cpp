// The SIMD members of half-sample interpolation. Horizontal and vertical samples are made in 16-bit lanes, where
// the six-tap sums of samples fit; the centre samples filter the vertical sums again, in 32-bit lanes.
#include <emmintrin.h>

#include "h264/kernels/planes.h"
#include "h264/kernels/simd_access.h"

namespace orbu {
namespace {

/// Filters one row of a width that is a multiple of 16; the work row covers columns -2 .. width + 5.
using row_filter = void(const uint8_t* src, int src_stride, int width, uint8_t* full, uint8_t* horizontal,
                        uint8_t* vertical, uint8_t* centre, int16_t* work_row);

// Runs either row filter over the area, so the checks and the stepping exist once. A width such as
// 24 goes whole to the plain member, because the SSE2 filter writes 16 columns a step and would
// store beyond the row's end. The work row is overwritten for each row and carries nothing over.
void filter_rows(row_filter* filter_row, const uint8_t* src, int src_stride, int width, int height, uint8_t* full,
                 uint8_t* horizontal, uint8_t* vertical, uint8_t* centre, int dst_stride, int16_t* work_row) {
    if (width < 1 || height < 1) return;
    if (width % 16 != 0) {
        hpel_filter_c(src, src_stride, width, height, full, horizontal, vertical, centre, dst_stride, work_row);
        return;
    }
    for (int y = 0; y < height; ++y, src += src_stride) {
        const int row = y * dst_stride;
        // A null `full` must stay null, as the row filters test it; adding the row offset would
        // hide it from the second row on.
        filter_row(src, src_stride, width, full ? full + row : nullptr, horizontal + row, vertical + row, centre + row,
                   work_row);
    }
}

}  // namespace

ORBU_SIMD_TARGET_BEGIN("mmx")

namespace mmx_lanes {
namespace {

using simd::load4_words;

/// a - 5b + 20c + 20d - 5e + f in 16-bit lanes.
ORBU_SIMD_INLINE __m64 six_tap(__m64 a, __m64 b, __m64 c, __m64 d, __m64 e, __m64 f) {
    // The multiplications are shifts and additions: 20 is 16 + 4, and 5 is 4 + 1. With six samples
    // of 100 the pairs are 200 each, and 200 - 1000 + 4000 gives 3200.
    const __m64 outer = _mm_add_pi16(a, f), inner = _mm_add_pi16(c, d), middle = _mm_add_pi16(b, e);
    const __m64 twenty_inner = _mm_add_pi16(_mm_slli_pi16(inner, 4), _mm_slli_pi16(inner, 2));
    const __m64 five_middle = _mm_add_pi16(_mm_slli_pi16(middle, 2), middle);
    return _mm_add_pi16(_mm_sub_pi16(outer, five_middle), twenty_inner);
}

// The shift keeps the sign, so the sums -2550 and 10710 become -80 and 335; the unsigned
// saturation of the callers' packs then clips these to 0 and 255.
ORBU_SIMD_INLINE __m64 round_sums(__m64 sums) { return _mm_srai_pi16(_mm_add_pi16(sums, _mm_set1_pi16(16)), 5); }

/// The centre samples of four columns from the vertical sums t(x - 2) .. t(x + 6) at `t`.
ORBU_SIMD_INLINE __m64 centre_of(const int16_t* t) {
    const __m64 t0 = simd::load8(t), t1 = simd::load8(t + 1), t2 = simd::load8(t + 2);
    const __m64 t3 = simd::load8(t + 3), t4 = simd::load8(t + 4), t5 = simd::load8(t + 5);
    // Pairs of sums still fit 16 bits, being at most 21420 in magnitude. Their multiples by 20 do
    // not, so widening waits until the multiplication.
    const __m64 outer = _mm_add_pi16(t0, t5), middle = _mm_add_pi16(t1, t4), inner = _mm_add_pi16(t2, t3);
    const __m64 taps = _mm_set_pi16(20, -5, 20, -5);
    const __m64 rounding = _mm_set1_pi32(512);
    // Interleaving puts middle beside inner, so each multiply-add yields -5 * middle + 20 * inner
    // in 32 bits. Pairing outer with itself and shifting right by 16 widens it with its sign.
    const __m64 low = _mm_add_pi32(_mm_madd_pi16(_mm_unpacklo_pi16(middle, inner), taps),
                                   _mm_srai_pi32(_mm_unpacklo_pi16(outer, outer), 16));
    const __m64 high = _mm_add_pi32(_mm_madd_pi16(_mm_unpackhi_pi16(middle, inner), taps),
                                    _mm_srai_pi32(_mm_unpackhi_pi16(outer, outer), 16));
    // After the shift by 10 the values lie within a few hundred of zero, so this signed pack loses
    // nothing; the clipping to 0 .. 255 comes with the caller's unsigned pack.
    return _mm_packs_pi32(_mm_srai_pi32(_mm_add_pi32(low, rounding), 10),
                          _mm_srai_pi32(_mm_add_pi32(high, rounding), 10));
}

void filter_row(const uint8_t* s, int stride, int width, uint8_t* full, uint8_t* h, uint8_t* v, uint8_t* c,
                int16_t* t) {
    for (int x = 0; x < width; x += 8) {
        if (full) simd::store8(full + x, simd::load8(s + x));
        __m64 sums[2];
        for (int half = 0; half < 2; ++half) {
            const uint8_t* p = s + x + 4 * half;
            sums[half] = round_sums(six_tap(load4_words(p - 2), load4_words(p - 1), load4_words(p), load4_words(p + 1),
                                            load4_words(p + 2), load4_words(p + 3)));
        }
        simd::store8(h + x, _mm_packs_pu16(sums[0], sums[1]));
    }
    // Starts at column -2 so that the stores begin at t[0]. For width 16 the last step begins at
    // column 18 and fills t[20] .. t[23], which uses all of the width + 8 entries.
    for (int x = -2; x < width + 6; x += 4) {
        simd::store8(t + x + 2, six_tap(load4_words(s + x - 2 * stride), load4_words(s + x - stride),
                                        load4_words(s + x), load4_words(s + x + stride),
                                        load4_words(s + x + 2 * stride), load4_words(s + x + 3 * stride)));
    }
    // Needs the whole work row, since the centre samples also read sums to the right of their own
    // columns. The vertical sample of column x comes from t[x + 2], whereas the centre filter
    // starts two columns earlier, at t[x].
    for (int x = 0; x < width; x += 8) {
        simd::store8(v + x, _mm_packs_pu16(round_sums(simd::load8(t + x + 2)), round_sums(simd::load8(t + x + 6))));
        simd::store8(c + x, _mm_packs_pu16(centre_of(t + x), centre_of(t + x + 4)));
    }
}

}  // namespace
}  // namespace mmx_lanes

// The row filter advances by 8 columns, yet multiples of 8 that are not multiples of 16 still take
// the plain path in `filter_rows`.
void hpel_filter_mmx(const uint8_t* src, int src_stride, int width, int height, uint8_t* full, uint8_t* horizontal,
                     uint8_t* vertical, uint8_t* centre, int dst_stride, int16_t* work_row) {
    filter_rows(mmx_lanes::filter_row, src, src_stride, width, height, full, horizontal, vertical, centre, dst_stride,
                work_row);
}

ORBU_SIMD_TARGET_END

ORBU_SIMD_TARGET_BEGIN("sse2")

namespace sse2_lanes {
namespace {

// Reads exactly 8 bytes, at any alignment, and interleaves them with zeros, so samples above 127
// stay positive as words.
ORBU_SIMD_INLINE __m128i load8_words(const uint8_t* bytes) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)), _mm_setzero_si128());
}

ORBU_SIMD_INLINE __m128i loadu(const void* bytes) { return _mm_loadu_si128(static_cast<const __m128i*>(bytes)); }

// Eight columns at once, within the same -2550 .. 10710 range as the MMX lanes.
ORBU_SIMD_INLINE __m128i six_tap(__m128i a, __m128i b, __m128i c, __m128i d, __m128i e, __m128i f) {
    const __m128i outer = _mm_add_epi16(a, f), inner = _mm_add_epi16(c, d), middle = _mm_add_epi16(b, e);
    const __m128i twenty_inner = _mm_add_epi16(_mm_slli_epi16(inner, 4), _mm_slli_epi16(inner, 2));
    const __m128i five_middle = _mm_add_epi16(_mm_slli_epi16(middle, 2), middle);
    return _mm_add_epi16(_mm_sub_epi16(outer, five_middle), twenty_inner);
}

ORBU_SIMD_INLINE __m128i round_sums(__m128i sums) { return _mm_srai_epi16(_mm_add_epi16(sums, _mm_set1_epi16(16)), 5); }

/// The centre samples of eight columns from the vertical sums t(x - 2) .. t(x + 10) at `t`.
ORBU_SIMD_INLINE __m128i centre_of(const int16_t* t) {
    // The six loads start at consecutive entries, so at most one of them can be aligned; the last
    // reaches t[12].
    const __m128i outer = _mm_add_epi16(loadu(t), loadu(t + 5));
    const __m128i middle = _mm_add_epi16(loadu(t + 1), loadu(t + 4));
    const __m128i inner = _mm_add_epi16(loadu(t + 2), loadu(t + 3));
    const __m128i taps = _mm_set_epi16(20, -5, 20, -5, 20, -5, 20, -5);
    const __m128i rounding = _mm_set1_epi32(512);
    const __m128i low = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(middle, inner), taps),
                                      _mm_srai_epi32(_mm_unpacklo_epi16(outer, outer), 16));
    const __m128i high = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(middle, inner), taps),
                                       _mm_srai_epi32(_mm_unpackhi_epi16(outer, outer), 16));
    // The low half holds columns 0 to 3 and the high half 4 to 7, so packing them in this order
    // restores the column order.
    return _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(low, rounding), 10),
                           _mm_srai_epi32(_mm_add_epi32(high, rounding), 10));
}

void filter_row(const uint8_t* s, int stride, int width, uint8_t* full, uint8_t* h, uint8_t* v, uint8_t* c,
                int16_t* t) {
    for (int x = 0; x < width; x += 16) {
        if (full) _mm_storeu_si128(reinterpret_cast<__m128i*>(full + x), loadu(s + x));
        __m128i sums[2];
        for (int half = 0; half < 2; ++half) {
            // The second half starts 8 columns on; its last load, at p + 3, ends at column x + 18,
            // three samples beyond the 16 being made.
            const uint8_t* p = s + x + 8 * half;
            sums[half] = round_sums(six_tap(load8_words(p - 2), load8_words(p - 1), load8_words(p), load8_words(p + 1),
                                            load8_words(p + 2), load8_words(p + 3)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(h + x), _mm_packus_epi16(sums[0], sums[1]));
    }
    // The work row and the vertical plane take aligned stores.
    for (int x = -2; x < width + 6; x += 8) {
        // Column -2 goes to t[0] and each step moves on by 8 entries, or 16 bytes, so every store
        // is aligned if the work row is. An unaligned address would fault here.
        _mm_store_si128(
            reinterpret_cast<__m128i*>(t + x + 2),
            six_tap(load8_words(s + x - 2 * stride), load8_words(s + x - stride), load8_words(s + x),
                    load8_words(s + x + stride), load8_words(s + x + 2 * stride), load8_words(s + x + 3 * stride)));
    }
    for (int x = 0; x < width; x += 16) {
        // Aligned for every row only if both `vertical` and `dst_stride` are multiples of 16. The
        // loads are unaligned because column 0 lies two entries, or 4 bytes, into the work row.
        _mm_store_si128(reinterpret_cast<__m128i*>(v + x),
                        _mm_packus_epi16(round_sums(loadu(t + x + 2)), round_sums(loadu(t + x + 10))));
        // The centre plane, like the horizontal one, is stored without an alignment demand of its
        // own.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(c + x), _mm_packus_epi16(centre_of(t + x), centre_of(t + x + 8)));
    }
}

}  // namespace
}  // namespace sse2_lanes

void hpel_filter_sse2(const uint8_t* src, int src_stride, int width, int height, uint8_t* full, uint8_t* horizontal,
                      uint8_t* vertical, uint8_t* centre, int dst_stride, int16_t* work_row) {
    filter_rows(sse2_lanes::filter_row, src, src_stride, width, height, full, horizontal, vertical, centre, dst_stride,
                work_row);
}

ORBU_SIMD_TARGET_END

}  // namespace orbu
