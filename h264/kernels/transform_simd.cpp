// The MMX members of the transform family, and the block encoders that keep a whole block in four MMX registers.
//
// A block in registers: in the layout of a coefficient block, register u holds the coefficients of horizontal
// frequency u in its lanes v = 0..3; in the sample domain, register y holds row y in lanes x = 0..3.
#include <cstdlib>
#include <utility>

#include "h264/kernels/quantiser.h"
#include "h264/kernels/simd_access.h"
#include "h264/kernels/transform.h"

namespace orbu {

using simd::load4;
using simd::load4_words;
using simd::low_int;
using simd::store4;

ORBU_SIMD_TARGET_BEGIN("mmx")

namespace {

struct block_registers {
    __m64 r[4];
};

ORBU_SIMD_INLINE void transpose(block_registers& b) {
    const __m64 low01 = _mm_unpacklo_pi16(b.r[0], b.r[1]), high01 = _mm_unpackhi_pi16(b.r[0], b.r[1]);
    const __m64 low23 = _mm_unpacklo_pi16(b.r[2], b.r[3]), high23 = _mm_unpackhi_pi16(b.r[2], b.r[3]);
    b.r[0] = _mm_unpacklo_pi32(low01, low23);
    b.r[1] = _mm_unpackhi_pi32(low01, low23);
    b.r[2] = _mm_unpacklo_pi32(high01, high23);
    b.r[3] = _mm_unpackhi_pi32(high01, high23);
}

// The 1-D forward core transform across the four registers.
ORBU_SIMD_INLINE void forward_pass(block_registers& b) {
    const __m64 sum03 = _mm_add_pi16(b.r[0], b.r[3]), difference03 = _mm_sub_pi16(b.r[0], b.r[3]);
    const __m64 sum12 = _mm_add_pi16(b.r[1], b.r[2]), difference12 = _mm_sub_pi16(b.r[1], b.r[2]);
    b.r[0] = _mm_add_pi16(sum03, sum12);
    b.r[1] = _mm_add_pi16(_mm_add_pi16(difference03, difference03), difference12);
    b.r[2] = _mm_sub_pi16(sum03, sum12);
    b.r[3] = _mm_sub_pi16(_mm_sub_pi16(difference03, difference12), difference12);
}

struct inverse_terms {
    __m64 e0, e1, e2, e3;
};

ORBU_SIMD_INLINE inverse_terms inverse_terms_of(const block_registers& b) {
    return {_mm_add_pi16(b.r[0], b.r[2]), _mm_sub_pi16(b.r[0], b.r[2]), _mm_sub_pi16(_mm_srai_pi16(b.r[1], 1), b.r[3]),
            _mm_add_pi16(b.r[1], _mm_srai_pi16(b.r[3], 1))};
}

// The first butterfly of 8.5.12.2 wraps at 16 bits, as the plain member truncates there.
ORBU_SIMD_INLINE void inverse_first_pass(block_registers& b) {
    const inverse_terms e = inverse_terms_of(b);
    b.r[0] = _mm_add_pi16(e.e0, e.e3);
    b.r[1] = _mm_add_pi16(e.e1, e.e2);
    b.r[2] = _mm_sub_pi16(e.e1, e.e2);
    b.r[3] = _mm_sub_pi16(e.e0, e.e3);
}

// The final sums and the rounding saturate: beyond 16 bits the residual exceeds what any sample can take, so the
// clipped reconstruction equals that of exact sums.
ORBU_SIMD_INLINE void inverse_final_pass(block_registers& b) {
    const inverse_terms e = inverse_terms_of(b);
    const __m64 rounding = _mm_set1_pi16(32);
    b.r[0] = _mm_srai_pi16(_mm_adds_pi16(_mm_adds_pi16(e.e0, e.e3), rounding), 6);
    b.r[1] = _mm_srai_pi16(_mm_adds_pi16(_mm_adds_pi16(e.e1, e.e2), rounding), 6);
    b.r[2] = _mm_srai_pi16(_mm_adds_pi16(_mm_subs_pi16(e.e1, e.e2), rounding), 6);
    b.r[3] = _mm_srai_pi16(_mm_adds_pi16(_mm_subs_pi16(e.e0, e.e3), rounding), 6);
}

ORBU_SIMD_INLINE block_registers residual_of(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride) {
    block_registers b;
    for (int y = 0; y < 4; ++y) {
        b.r[y] = _mm_sub_pi16(load4_words(src + y * src_stride), load4_words(pred + y * pred_stride));
    }
    return b;
}

/// From four rows of residual to the coefficient layout.
ORBU_SIMD_INLINE block_registers forward_transform(const uint8_t* src, int src_stride, const uint8_t* pred,
                                                   int pred_stride) {
    block_registers b = residual_of(src, src_stride, pred, pred_stride);
    forward_pass(b);
    transpose(b);
    forward_pass(b);
    return b;
}

/// From the coefficient layout to four rows of residual, in place: copies of the block would pass through memory.
ORBU_SIMD_INLINE void inverse_transform(block_registers& b) {
    inverse_first_pass(b);
    transpose(b);
    inverse_final_pass(b);
}

/// The four reconstructed rows, each in the low four bytes.
ORBU_SIMD_INLINE block_registers reconstruction(const block_registers& residual, const uint8_t* pred, int pred_stride) {
    block_registers rows;
    for (int y = 0; y < 4; ++y) {
        rows.r[y] =
            _mm_packs_pu16(_mm_add_pi16(residual.r[y], load4_words(pred + y * pred_stride)), _mm_setzero_si64());
    }
    return rows;
}

// These two take the coefficients in place of the residual.
ORBU_SIMD_INLINE void add_inverse(block_registers& coefs, const uint8_t* pred, int pred_stride, uint8_t* rec,
                                  int rec_stride) {
    inverse_transform(coefs);
    const block_registers rows = reconstruction(coefs, pred, pred_stride);
    for (int y = 0; y < 4; ++y) store4(rec + y * rec_stride, rows.r[y]);
}

/// The SSD of four rows of 16-bit lanes against the source.
ORBU_SIMD_INLINE uint32_t ssd_against(const uint8_t* src, int src_stride, const block_registers& rows) {
    __m64 sums = _mm_setzero_si64();
    for (int y = 0; y < 4; ++y) {
        const __m64 difference = _mm_sub_pi16(load4_words(src + y * src_stride), rows.r[y]);
        sums = _mm_add_pi32(sums, _mm_madd_pi16(difference, difference));
    }
    return static_cast<uint32_t>(low_int(sums) + low_int(_mm_srli_si64(sums, 32)));
}

ORBU_SIMD_INLINE uint32_t inverse_ssd(block_registers& coefs, const uint8_t* src, int src_stride, const uint8_t* pred,
                                      int pred_stride) {
    inverse_transform(coefs);
    block_registers rows = reconstruction(coefs, pred, pred_stride);
    for (__m64& row : rows.r) row = simd::low_words(row);
    return ssd_against(src, src_stride, rows);
}

ORBU_SIMD_INLINE uint32_t prediction_ssd(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride) {
    block_registers rows;
    for (int y = 0; y < 4; ++y) rows.r[y] = load4_words(pred + y * pred_stride);
    return ssd_against(src, src_stride, rows);
}

ORBU_SIMD_INLINE block_registers load_coefficients(const int16_t* coefs) {
    // Four loads in so many words: as a loop, the compiler would copy the block through the stack.
    return {{simd::load8(coefs), simd::load8(coefs + 4), simd::load8(coefs + 8), simd::load8(coefs + 12)}};
}

}  // namespace

void dct4x4_residual_mmx(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int16_t* coefs) {
    const block_registers b = forward_transform(src, src_stride, pred, pred_stride);
    for (int u = 0; u < 4; ++u) simd::store8(coefs + 4 * u, b.r[u]);
}

void idct4x4_add_mmx(const uint8_t* pred, int pred_stride, const int16_t* coefs, uint8_t* rec, int rec_stride) {
    block_registers b = load_coefficients(coefs);
    add_inverse(b, pred, pred_stride, rec, rec_stride);
}

uint32_t idct4x4_add_ssd_mmx(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride,
                             const int16_t* coefs) {
    block_registers b = load_coefficients(coefs);
    return inverse_ssd(b, src, src_stride, pred, pred_stride);
}

ORBU_SIMD_TARGET_END

ORBU_SIMD_TARGET_BEGIN("3dnowa")

namespace {

struct quantiser_state {
    const int32_t* mf;
    const int32_t* rounding;
    const int32_t* threshold;
    const int32_t* dequant;
    int qbits;
    int16_t* levels;
    uint8_t* runs;
    uint8_t count;
    uint8_t run;
};

// One scan position, with its coefficient taken out of its register and the dequantised value put back.
template <int Index>
ORBU_SIMD_INLINE void quantise_coefficient(block_registers& b, quantiser_state& q) {
    constexpr int u = Index >> 2, v = Index & 3;
    const int value = simd::pextrw<v>(b.r[u]);
    const int magnitude = value < 0 ? -value : value;
    if (magnitude < q.threshold[Index]) {
        b.r[u] = simd::pinsrw<v>(b.r[u], 0);
        ++q.run;
        return;
    }
    const int level = (q.mf[Index] * magnitude + q.rounding[Index]) >> q.qbits;
    q.levels[q.count] = make_level_code(level, value < 0);
    q.runs[q.count] = q.run;
    ++q.count;
    q.run = 0;
    b.r[u] = simd::pinsrw<v>(b.r[u], (value < 0 ? -level : level) * q.dequant[Index]);
}

// The walk from scan position 15 down to 0, unrolled, so that no scan table is read.
template <const scan4x4_table& Scan, size_t... Position>
ORBU_SIMD_INLINE void quantise_scan(block_registers& b, quantiser_state& q, std::index_sequence<Position...>) {
    (quantise_coefficient<Scan[BLOCK_COEFS - 1 - Position]>(b, q), ...);
}

/// True when every coefficient lies below its threshold: most blocks, which then need no walk at all.
ORBU_SIMD_INLINE bool all_below_thresholds(const block_registers& b, int qp, bool inter) {
    // The thresholds, at most 1994, pack into 16-bit lanes in the order of the registers.
    const int32_t* thresholds = (inter ? quant_threshold_inter_tab : quant_threshold_intra_tab)[qp].data();
    __m64 below = _mm_set1_pi16(-1);
    for (int u = 0; u < 4; ++u) {
        const __m64 lanes = _mm_packs_pi32(simd::load8(thresholds + 4 * u), simd::load8(thresholds + 4 * u + 2));
        const __m64 magnitude = simd::pmaxsw(b.r[u], _mm_sub_pi16(_mm_setzero_si64(), b.r[u]));
        below = _mm_and_si64(below, _mm_cmpgt_pi16(lanes, magnitude));
    }
    return (simd::low_int(below) & simd::low_int(_mm_srli_si64(below, 32))) == -1;
}

ORBU_SIMD_INLINE uint8_t quantise(block_registers& b, int qp, bool inter, bool field, int16_t* levels, uint8_t* runs) {
    if (all_below_thresholds(b, qp, inter)) return 0;  // the callers then use the prediction alone
    quantiser_state q = {quant_mf_tab[qp].data(),
                         inter ? quant_round_inter_tab[qp].data() : quant_round_intra_tab[qp].data(),
                         inter ? quant_threshold_inter_tab[qp].data() : quant_threshold_intra_tab[qp].data(),
                         dequant_tab[qp].data(),
                         quant_qbits_tab[qp],
                         levels,
                         runs,
                         0,
                         0};
    constexpr auto positions = std::make_index_sequence<BLOCK_COEFS>();
    if (field) {
        quantise_scan<scan4x4_field_cm_tab>(b, q, positions);
    } else {
        quantise_scan<scan4x4_zigzag_cm_tab>(b, q, positions);
    }
    return q.count;
}

ORBU_SIMD_INLINE void copy_prediction(const uint8_t* pred, int pred_stride, uint8_t* rec, int rec_stride) {
    for (int y = 0; y < 4; ++y) store4(rec + y * rec_stride, load4(pred + y * pred_stride));
}

ORBU_SIMD_INLINE void encode_block(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int qp,
                                   bool inter, bool field, int16_t* levels, uint8_t* runs, uint8_t* count, uint8_t* rec,
                                   int rec_stride) {
    block_registers b = forward_transform(src, src_stride, pred, pred_stride);
    *count = quantise(b, qp, inter, field, levels, runs);
    if (*count == 0) {
        copy_prediction(pred, pred_stride, rec, rec_stride);
    } else {
        add_inverse(b, pred, pred_stride, rec, rec_stride);
    }
}

}  // namespace

// Where a block's levels may take the inverse transform beyond 16 bits, the plain members decide.
void block4x4_encode_inter_mmx(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int qp,
                               bool field, int16_t* levels, uint8_t* runs, uint8_t* count, uint8_t* rec,
                               int rec_stride) {
    if (qp > QP_INVERSE_MAY_OVERFLOW) {
        block4x4_encode_inter_c(src, src_stride, pred, pred_stride, qp, field, levels, runs, count, rec, rec_stride);
        return;
    }
    encode_block(src, src_stride, pred, pred_stride, qp, true, field, levels, runs, count, rec, rec_stride);
}

void block4x4_encode_intra_mmx(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int qp,
                               bool field, int16_t* levels, uint8_t* runs, uint8_t* count, uint8_t* rec,
                               int rec_stride) {
    if (qp > QP_INVERSE_MAY_OVERFLOW) {
        block4x4_encode_intra_c(src, src_stride, pred, pred_stride, qp, field, levels, runs, count, rec, rec_stride);
        return;
    }
    encode_block(src, src_stride, pred, pred_stride, qp, false, field, levels, runs, count, rec, rec_stride);
}

uint32_t block4x4_encode_ssd_inter_mmx(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int qp,
                                       bool field, int16_t* levels, uint8_t* runs, uint8_t* count, uint32_t* coded_ssd,
                                       uint32_t* pred_ssd) {
    if (qp > QP_INVERSE_MAY_OVERFLOW) {
        return block4x4_encode_ssd_inter_c(src, src_stride, pred, pred_stride, qp, field, levels, runs, count,
                                           coded_ssd, pred_ssd);
    }
    block_registers b = forward_transform(src, src_stride, pred, pred_stride);
    *count = quantise(b, qp, true, field, levels, runs);
    const uint32_t prediction = prediction_ssd(src, src_stride, pred, pred_stride);
    *coded_ssd = *count == 0 ? prediction : inverse_ssd(b, src, src_stride, pred, pred_stride);
    *pred_ssd = prediction;
    return prediction;
}

uint32_t block4x4_encode_ssd_intra_mmx(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int qp,
                                       bool field, int16_t* levels, uint8_t* runs, uint8_t* count) {
    if (qp > QP_INVERSE_MAY_OVERFLOW) {
        return block4x4_encode_ssd_intra_c(src, src_stride, pred, pred_stride, qp, field, levels, runs, count);
    }
    block_registers b = forward_transform(src, src_stride, pred, pred_stride);
    *count = quantise(b, qp, false, field, levels, runs);
    if (*count == 0) return prediction_ssd(src, src_stride, pred, pred_stride);
    return inverse_ssd(b, src, src_stride, pred, pred_stride);
}

ORBU_SIMD_TARGET_END

}  // namespace orbu
