// The MMX-extension members of the quantisation kernels. They test and scale four coefficients at a time in 16-bit
// lanes and hand any parameters beyond those lanes to the plain members.
#include <emmintrin.h>

#include <cstring>

#include "h264/kernels/simd_access.h"
#include "mpeg4/quantise.h"
#include "mpeg4/rate_model.h"

ORBU_SIMD_TARGET_BEGIN("3dnowa")

namespace {

using orbu::simd::load8;
using orbu::simd::store8;
namespace simd = orbu::simd;
using words4 = short __attribute__((vector_size(8)));

constexpr int LANE_MAX = 32767;

// The high half of the unsigned product of 16-bit lanes.
ORBU_SIMD_INLINE __m64 pmulhuw(__m64 a, __m64 b) {
    return reinterpret_cast<__m64>(__builtin_ia32_pmulhuw(reinterpret_cast<words4>(a), reinterpret_cast<words4>(b)));
}

// |c| >= t in every lane, for t in 1..32767.
ORBU_SIMD_INLINE __m64 outside_mask(__m64 c, __m64 t_less_one, __m64 minus_t_plus_one) {
    return _mm_or_si64(_mm_cmpgt_pi16(c, t_less_one), _mm_cmpgt_pi16(minus_t_plus_one, c));
}

// |c| as unsigned 16-bit lanes (32768 for -32768).
ORBU_SIMD_INLINE __m64 magnitude(__m64 c) {
    const __m64 sign = _mm_srai_pi16(c, 15);
    return _mm_sub_pi16(_mm_xor_si64(c, sign), sign);
}

struct dead_zone {
    __m64 below, above;
    explicit dead_zone(int t) : below(simd::broadcast_word(t - 1)), above(simd::broadcast_word(1 - t)) {}
    __m64 outside(__m64 c) const { return outside_mask(c, below, above); }
};

bool lane_threshold(int t) { return t >= 1 && t <= LANE_MAX; }

ORBU_SIMD_INLINE bool any(__m64 mask) {
    return (_mm_cvtsi64_si32(mask) | _mm_cvtsi64_si32(_mm_srli_si64(mask, 32))) != 0;
}

}  // namespace

int asp_quant_zero_test_mmxext(const int16_t* block, int q, int dead) {
    const int t = 2 * q + dead;
    if (!lane_threshold(t)) return asp_quant_zero_test_c(block, q, dead);
    const dead_zone zone(t);
    // Positions 0..6 and 8..14: the last lane of each second group stays out.
    const __m64 keep_three = _mm_set_pi16(0, -1, -1, -1);
    const __m64 hits = _mm_or_si64(
        _mm_or_si64(zone.outside(load8(block)), _mm_and_si64(zone.outside(load8(block + 4)), keep_three)),
        _mm_or_si64(zone.outside(load8(block + 8)), _mm_and_si64(zone.outside(load8(block + 12)), keep_three)));
    return any(hits) ? 0 : 1;
}

int asp_quant_skip_test_mmxext(const int16_t* blocks, int q, int dead) {
    const int t = 2 * q + dead;
    if (!lane_threshold(t) || dead < 0 || q < 1 || 2 * q > 255) return asp_quant_skip_test_c(blocks, q, dead);
    const dead_zone zone(t);
    // Positions 0, 1 and 8 decide at once.
    const __m64 first_two = _mm_set_pi16(0, 0, -1, -1), first_one = _mm_set_pi16(0, 0, 0, -1);
    for (int b = 0; b < 6; ++b) {
        const int16_t* block = blocks + 64 * b;
        const __m64 hits = _mm_or_si64(_mm_and_si64(zone.outside(load8(block)), first_two),
                                       _mm_and_si64(zone.outside(load8(block + 8)), first_one));
        if (any(hits)) return 0;
    }
    // Outside coefficients have |c| + o >= 2q > 0, so a level of 1 or more is the only way to a nonzero sum.
    const int rounding = ((q & (q - 1)) != 0 ? 1 : 0) - dead;
    const __m64 reciprocal = simd::broadcast_word(asp_reciprocal(2 * q) >> 1);
    const __m64 offset = simd::broadcast_word(rounding);
    const __m64 not_first_two = _mm_set_pi16(-1, -1, 0, 0);
    for (int b = 0; b < 6; ++b) {
        const int16_t* block = blocks + 64 * b;
        __m64 levels = _mm_setzero_si64();
        for (int i = 0; i < 64; i += 4) {
            const __m64 c = load8(block + i);
            __m64 level = _mm_and_si64(pmulhuw(_mm_add_pi16(magnitude(c), offset), reciprocal), zone.outside(c));
            if (i == 0) level = _mm_and_si64(level, not_first_two);
            levels = _mm_or_si64(levels, level);
        }
        if (any(levels)) return 0;
    }
    return 1;
}

int asp_quant_inter_mmxext(int32_t* words, const int16_t* block, int16_t* dequant, int step, int threshold, int offset,
                           int reciprocal, int dq_offset, int16_t* work, int eliminate) {
    const int half = reciprocal >> 1;
    if (!lane_threshold(threshold) || offset < 0 || offset > LANE_MAX || half < 0 || half > 0xFFFF)
        return asp_quant_inter_c(words, block, dequant, step, threshold, offset, reciprocal, dq_offset, work,
                                 eliminate);
    // Levels of all 64 coefficients in raster order, 0 inside the dead zone; the scan then only collects them.
    const dead_zone zone(threshold);
    const __m64 add = simd::broadcast_word(offset), scale = simd::broadcast_word(half);
    for (int i = 0; i < 64; i += 4) {
        const __m64 c = load8(block + i);
        store8(work + i, _mm_and_si64(pmulhuw(_mm_add_pi16(magnitude(c), add), scale), zone.outside(c)));
    }
    int count = 0, sum = 0, first = -1, previous = -1;
    for (int i = 0; i < 64; ++i) {
        const int pos = asp_zigzag[i];
        const int32_t level = static_cast<uint16_t>(work[pos]);
        if (level == 0) continue;
        if (first < 0) {
            for (int k = 0; k < 64; k += 4) store8(dequant + k, _mm_setzero_si64());
            first = i;
        }
        const bool negative = block[pos] < 0;
        words[count++] = asp_run_level(negative ? -level : level, i - previous - 1);
        const int64_t value = negative ? -(int64_t{step} * level) - dq_offset : int64_t{step} * level + dq_offset;
        dequant[pos] = static_cast<int16_t>(value < ASP_DEQUANT_MIN   ? ASP_DEQUANT_MIN
                                            : value > ASP_DEQUANT_MAX ? ASP_DEQUANT_MAX
                                                                      : value);
        sum += level;
        previous = i;
    }
    if (count == 0) return 0;
    return sum >= eliminate || first < 3 ? count : 0;
}

ORBU_SIMD_TARGET_END

ORBU_SIMD_TARGET_BEGIN("sse2")

namespace {

// Eight levels ((|c| + offset) * half) >> 16 with the sign of c. |c| reaches 32768, so it enters pmaddwd as two
// halves that each fit a signed lane, and offset * half is added in 32 bits.
__m128i intra_levels(__m128i c, __m128i offset_times_half, __m128i half) {
    const __m128i sign = _mm_srai_epi16(c, 15);
    const __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(c, sign), sign);
    const __m128i low_half = _mm_srli_epi16(magnitude, 1);
    const __m128i high_half = _mm_sub_epi16(magnitude, low_half);
    const auto scaled = [&](__m128i pairs) {
        return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, half), offset_times_half), 16);
    };
    const __m128i low = scaled(_mm_unpacklo_epi16(low_half, high_half));
    const __m128i high = scaled(_mm_unpackhi_epi16(low_half, high_half));
    return _mm_sub_epi16(_mm_xor_si128(_mm_packs_epi32(low, high), sign), sign);
}

// step * L + sign(L) * dq_offset as one pmaddwd of (L, sign) with (step, dq_offset), limited as a decoder limits it.
__m128i intra_dequantise(__m128i levels, __m128i step_and_offset) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i sign =
        _mm_or_si128(_mm_and_si128(_mm_cmpgt_epi16(levels, zero), _mm_set1_epi16(1)), _mm_cmpgt_epi16(zero, levels));
    const __m128i low = _mm_madd_epi16(_mm_unpacklo_epi16(levels, sign), step_and_offset);
    const __m128i high = _mm_madd_epi16(_mm_unpackhi_epi16(levels, sign), step_and_offset);
    const __m128i limited = _mm_max_epi16(_mm_min_epi16(_mm_packs_epi32(low, high), _mm_set1_epi16(ASP_DEQUANT_MAX)),
                                          _mm_set1_epi16(ASP_DEQUANT_MIN));
    return limited;
}

}  // namespace

int asp_quant_intra_sse2(int16_t* levels, const int16_t* block, int16_t* dequant, int step, int threshold, int offset,
                         int reciprocal, int dq_offset) {
    const int half = reciprocal >> 1;
    if (!lane_threshold(threshold) || half < 0 || half > LANE_MAX || offset < -LANE_MAX || offset > LANE_MAX ||
        step < 0 || step > LANE_MAX || dq_offset < -LANE_MAX || dq_offset > LANE_MAX)
        return asp_quant_intra_c(levels, block, dequant, step, threshold, offset, reciprocal, dq_offset);
    const __m128i offset_times_half = _mm_set1_epi32(offset * half);
    const __m128i halves = _mm_set1_epi16(static_cast<int16_t>(half));
    const __m128i step_and_offset =
        _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(dq_offset) << 16) | static_cast<uint16_t>(step)));
    const __m128i below = _mm_set1_epi16(static_cast<int16_t>(threshold - 1));
    const __m128i above = _mm_set1_epi16(static_cast<int16_t>(1 - threshold));
    alignas(16) int16_t new_levels[64], new_dequant[64];
    int nonzero = 0;
    for (int i = 0; i < 64; i += 8) {
        __m128i c;
        std::memcpy(&c, block + i, sizeof c);
        const __m128i outside = _mm_or_si128(_mm_cmpgt_epi16(c, below), _mm_cmpgt_epi16(above, c));
        const __m128i l = _mm_and_si128(intra_levels(c, offset_times_half, halves), outside);
        _mm_store_si128(reinterpret_cast<__m128i*>(new_levels + i), l);
        _mm_store_si128(reinterpret_cast<__m128i*>(new_dequant + i), intra_dequantise(l, step_and_offset));
        // Two mask bits per lane; position 0 is the DC, which is not counted.
        int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(l, _mm_setzero_si128())) ^ 0xFFFF;
        if (i == 0) mask &= ~3;
        nonzero += __builtin_popcount(static_cast<unsigned>(mask)) / 2;
    }
    std::memcpy(levels + 1, new_levels + 1, 63 * sizeof *levels);
    std::memcpy(dequant + 1, new_dequant + 1, 63 * sizeof *dequant);
    return nonzero;
}

ORBU_SIMD_TARGET_END
