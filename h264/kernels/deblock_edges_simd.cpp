// The SIMD members of the deblocking edges: the chroma inner horizontal edge with the MMX extensions, and the luma
// edges with SSE2, which filters 16 lines in two halves of 16-bit lanes; a vertical edge's lines are transposed into
// columns and back.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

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

ORBU_SIMD_TARGET_BEGIN("sse2")

namespace orbu {
namespace {

/// The samples of one row of 16 columns across a horizontal edge, as words: `low` holds columns 0..7, `high` 8..15.
struct row_words {
    __m128i low, high;
};

ORBU_SIMD_INLINE row_words load_row_words(const uint8_t* row) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
    return {_mm_unpacklo_epi8(bytes, _mm_setzero_si128()), _mm_unpackhi_epi8(bytes, _mm_setzero_si128())};
}

ORBU_SIMD_INLINE void store_row_words(uint8_t* row, __m128i low, __m128i high) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row), _mm_packus_epi16(low, high));
}

ORBU_SIMD_INLINE __m128i absolute_difference(__m128i a, __m128i b) {
    return _mm_max_epi16(_mm_sub_epi16(a, b), _mm_sub_epi16(b, a));
}

ORBU_SIMD_INLINE __m128i clamp(__m128i value, __m128i limit) {
    return _mm_min_epi16(_mm_max_epi16(value, _mm_sub_epi16(_mm_setzero_si128(), limit)), limit);
}

/// A threshold as a lane value: any value above 255 passes every difference, and any below 1 none.
ORBU_SIMD_INLINE __m128i threshold_lanes(int value) {
    return _mm_set1_epi16(static_cast<int16_t>(std::clamp(value, 0, 256)));
}

/// The normal filter of 8.7.2.3 (bS below 4) on eight luma columns. The p and q samples are rows away from the edge
/// in either direction; only p1, p0, q0 and q1 change.
struct luma_columns {
    __m128i p2, p1, p0, q0, q1, q2;
};

ORBU_SIMD_INLINE void filter_luma_columns(luma_columns& c, __m128i alpha, __m128i beta, __m128i tc0) {
    const __m128i filtered = _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi16(alpha, absolute_difference(c.p0, c.q0)),
                                                         _mm_cmpgt_epi16(beta, absolute_difference(c.p1, c.p0))),
                                           _mm_and_si128(_mm_cmpgt_epi16(beta, absolute_difference(c.q1, c.q0)),
                                                         _mm_cmpgt_epi16(tc0, _mm_set1_epi16(-1))));
    const __m128i ap = _mm_and_si128(filtered, _mm_cmpgt_epi16(beta, absolute_difference(c.p2, c.p0)));
    const __m128i aq = _mm_and_si128(filtered, _mm_cmpgt_epi16(beta, absolute_difference(c.q2, c.q0)));
    const __m128i tc = _mm_sub_epi16(_mm_sub_epi16(tc0, ap), aq);  // the masks are -1 where they hold

    const __m128i sum = _mm_add_epi16(_mm_slli_epi16(_mm_sub_epi16(c.q0, c.p0), 2), _mm_sub_epi16(c.p1, c.q1));
    const __m128i delta = _mm_and_si128(clamp(_mm_srai_epi16(_mm_add_epi16(sum, _mm_set1_epi16(4)), 3), tc), filtered);

    const __m128i average = _mm_avg_epu16(c.p0, c.q0);  // (p0 + q0 + 1) >> 1
    const auto outer_change = [&](__m128i x2, __m128i x1, __m128i applies) {
        const __m128i step = _mm_srai_epi16(_mm_sub_epi16(_mm_add_epi16(x2, average), _mm_slli_epi16(x1, 1)), 1);
        return _mm_and_si128(clamp(step, tc0), applies);
    };
    c.p1 = _mm_add_epi16(c.p1, outer_change(c.p2, c.p1, ap));
    c.q1 = _mm_add_epi16(c.q1, outer_change(c.q2, c.q1, aq));
    c.p0 = _mm_add_epi16(c.p0, delta);  // out of range only where packing clips it, as the plain filter does
    c.q0 = _mm_sub_epi16(c.q0, delta);
}

/// One horizontal luma edge of 16 columns with the normal filter, from the row of q0, with four tC0 entries.
ORBU_SIMD_INLINE void filter_luma_row_edge(uint8_t* q0_row, int stride, __m128i alpha, __m128i beta,
                                           const int16_t* tc0) {
    const __m128i entries = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(tc0));
    const __m128i pairs = _mm_unpacklo_epi16(entries, entries);
    const __m128i tc0_lanes[2] = {_mm_unpacklo_epi32(pairs, pairs), _mm_unpackhi_epi32(pairs, pairs)};
    row_words rows[6];
    for (int i = 0; i < 6; ++i) rows[i] = load_row_words(q0_row + (i - 3) * stride);
    luma_columns halves[2] = {{rows[0].low, rows[1].low, rows[2].low, rows[3].low, rows[4].low, rows[5].low},
                              {rows[0].high, rows[1].high, rows[2].high, rows[3].high, rows[4].high, rows[5].high}};
    for (int h = 0; h < 2; ++h) filter_luma_columns(halves[h], alpha, beta, tc0_lanes[h]);
    store_row_words(q0_row - 2 * stride, halves[0].p1, halves[1].p1);
    store_row_words(q0_row - stride, halves[0].p0, halves[1].p0);
    store_row_words(q0_row, halves[0].q0, halves[1].q0);
    store_row_words(q0_row + stride, halves[0].q1, halves[1].q1);
}

/// Eight rows of eight words turned into eight columns: rows[i] lane j becomes rows[j] lane i.
ORBU_SIMD_INLINE void transpose_8x8_words(__m128i (&rows)[8]) {
    __m128i pairs[8], quads[8];
    for (int i = 0; i < 4; ++i) {
        pairs[2 * i] = _mm_unpacklo_epi16(rows[2 * i], rows[2 * i + 1]);
        pairs[2 * i + 1] = _mm_unpackhi_epi16(rows[2 * i], rows[2 * i + 1]);
    }
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            quads[4 * i + 2 * j] = _mm_unpacklo_epi32(pairs[4 * i + j], pairs[4 * i + j + 2]);
            quads[4 * i + 2 * j + 1] = _mm_unpackhi_epi32(pairs[4 * i + j], pairs[4 * i + j + 2]);
        }
    }
    for (int i = 0; i < 4; ++i) {
        rows[2 * i] = _mm_unpacklo_epi64(quads[i], quads[i + 4]);
        rows[2 * i + 1] = _mm_unpackhi_epi64(quads[i], quads[i + 4]);
    }
}

/// The samples p3 .. q3 of eight lines across a vertical edge, as one register of words per column.
ORBU_SIMD_INLINE luma_columns load_line_columns(const uint8_t* q0_column, int stride) {
    __m128i lines[8];
    for (int i = 0; i < 8; ++i) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q0_column + i * stride - 4));
        lines[i] = _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
    }
    transpose_8x8_words(lines);
    return {lines[1], lines[2], lines[3], lines[4], lines[5], lines[6]};
}

/// Writes p1, p0, q0 and q1 of eight lines back, four bytes to a line.
ORBU_SIMD_INLINE void store_line_columns(uint8_t* q0_column, int stride, const luma_columns& c) {
    const __m128i p = _mm_unpacklo_epi16(c.p1, c.p0), q = _mm_unpacklo_epi16(c.q0, c.q1);
    const __m128i p_high = _mm_unpackhi_epi16(c.p1, c.p0), q_high = _mm_unpackhi_epi16(c.q0, c.q1);
    alignas(16) uint8_t lines[8][4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lines[0]),
                    _mm_packus_epi16(_mm_unpacklo_epi32(p, q), _mm_unpackhi_epi32(p, q)));
    _mm_store_si128(reinterpret_cast<__m128i*>(lines[4]),
                    _mm_packus_epi16(_mm_unpacklo_epi32(p_high, q_high), _mm_unpackhi_epi32(p_high, q_high)));
    for (int i = 0; i < 8; ++i) std::memcpy(q0_column + i * stride - 2, lines[i], sizeof lines[i]);
}

/// One vertical luma edge of 16 lines with the normal filter, from the column of q0, with four tC0 entries.
ORBU_SIMD_INLINE void filter_luma_column_edge(uint8_t* q0_column, int stride, __m128i alpha, __m128i beta,
                                              const int16_t* tc0) {
    const __m128i entries = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(tc0));
    const __m128i pairs = _mm_unpacklo_epi16(entries, entries);
    const __m128i tc0_lanes[2] = {_mm_unpacklo_epi32(pairs, pairs), _mm_unpackhi_epi32(pairs, pairs)};
    for (int h = 0; h < 2; ++h) {
        uint8_t* lines = q0_column + 8 * h * stride;
        luma_columns c = load_line_columns(lines, stride);
        filter_luma_columns(c, alpha, beta, tc0_lanes[h]);
        store_line_columns(lines, stride, c);
    }
}

}  // namespace

void deblock_luma_v_mb_edge_sse2(uint8_t* block, int stride, int alpha, int beta, const int16_t* tc0) {
    if (tc0[0] >= TC0_STRONG) {
        deblock_edge_strong_c(block, 1, stride, alpha, beta, false);
        return;
    }
    filter_luma_column_edge(block, stride, threshold_lanes(alpha), threshold_lanes(beta), tc0);
}

// The inner edges 4, 8 and 12 columns in, in that order.
void deblock_luma_v_inner_sse2(uint8_t* block, int stride, int alpha, int beta, const int16_t* tc0) {
    const __m128i alpha_lanes = threshold_lanes(alpha), beta_lanes = threshold_lanes(beta);
    for (int edge = 1; edge < 4; ++edge)
        filter_luma_column_edge(block + 4 * edge, stride, alpha_lanes, beta_lanes, tc0 + 4 * edge);
}

void deblock_luma_h_mb_edge_sse2(uint8_t* block, int stride, int alpha, int beta, const int16_t* tc0) {
    if (tc0[0] >= TC0_STRONG) {
        deblock_edge_strong_c(block, stride, 1, alpha, beta, false);
        return;
    }
    filter_luma_row_edge(block, stride, threshold_lanes(alpha), threshold_lanes(beta), tc0);
}

// The inner edges 4, 8 and 12 rows down, in that order, each with its own four tC0 entries.
void deblock_luma_h_inner_sse2(uint8_t* block, int stride, int alpha, int beta, const int16_t* tc0) {
    const __m128i alpha_lanes = threshold_lanes(alpha), beta_lanes = threshold_lanes(beta);
    for (int edge = 1; edge < 4; ++edge)
        filter_luma_row_edge(block + 4 * edge * stride, stride, alpha_lanes, beta_lanes, tc0 + 4 * edge);
}

}  // namespace orbu

ORBU_SIMD_TARGET_END
