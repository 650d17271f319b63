// The MMX and MMX-extension members of the pixel kernels.
#include "h264/kernels/simd_access.h"
#include "mpeg4/pixel_kernels.h"

// Builds motion-compensated predictions, residuals, block costs and reconstructed samples eight
// bytes at a time in 64-bit MMX registers. The public kernels are loops or thin wrappers over
// inline helpers in the unnamed namespace, where one template or function serves several block
// sizes and directions. Rows of 16 are handled as two loads, and wider odd sizes by overlapping
// loads. The kernels share no state, so they can be called in any order. No body here calls
// _mm_empty, so a caller going on to x87 arithmetic has to clear the MMX state first.
ORBU_SIMD_TARGET_BEGIN("3dnowa")

namespace {

using orbu::simd::load8;
using orbu::simd::low_int;
using orbu::simd::pavgb;
using orbu::simd::psadbw;
using orbu::simd::store8;
namespace simd = orbu::simd;

// (p + q) >> 1 of unsigned bytes: the rounding average less the bit that it rounded up.
ORBU_SIMD_INLINE __m64 average_down(__m64 p, __m64 q) {
    // The low bit of p ^ q is set exactly when p + q is odd, which is when pavgb rounded up. For 3
    // and 4, pavgb gives 4, the bit is 1 and the result is 3. An odd sum has a rounded average of
    // at least 1, so no byte borrows.
    return _mm_sub_pi8(pavgb(p, q), _mm_and_si64(_mm_xor_si64(p, q), simd::broadcast_byte(1)));
}

// A nonzero `rounding` rounds halves down and zero rounds them up, so 3 and 4 average to 3 or to
// 4.
ORBU_SIMD_INLINE __m64 half_average(__m64 p, __m64 q, int rounding) {
    return rounding ? average_down(p, q) : pavgb(p, q);
}

// (p + q + s + t + 2 - r) >> 2 of eight samples, in 16-bit lanes.
ORBU_SIMD_INLINE __m64 quad_average(__m64 p, __m64 q, __m64 s, __m64 t, __m64 bias) {
    // Bytes are widened because four samples plus the bias reach 4 * 255 + 2 = 1022. Samples 1, 1,
    // 2, 2 give 2 with bias 2 and 1 with bias 1.
    const __m64 low = _mm_add_pi16(_mm_add_pi16(simd::low_words(p), simd::low_words(q)),
                                   _mm_add_pi16(_mm_add_pi16(simd::low_words(s), simd::low_words(t)), bias));
    const __m64 high = _mm_add_pi16(_mm_add_pi16(simd::high_words(p), simd::high_words(q)),
                                    _mm_add_pi16(_mm_add_pi16(simd::high_words(s), simd::high_words(t)), bias));
    return _mm_packs_pu16(_mm_srli_pi16(low, 2), _mm_srli_pi16(high, 2));
}

// Column starts that cover a row of Width samples eight at a time; the last one may overlap the one before.
template <int Width>
constexpr int chunk_start(int chunk) {
    // Width must be at least 8. For 17 the starts are 0, 8 and 9, for 9 they are 0 and 1, so no
    // store passes the end of the row.
    return chunk * 8 + 8 > Width ? Width - 8 : chunk * 8;
}
template <int Width>
constexpr int chunks = (Width + 7) / 8;

// Half-sample rows between neighbours Dx and Dy apart.
template <int Width, int Height, int Dx, int Dy>
ORBU_SIMD_INLINE void half_sample(uint8_t* dst, int dst_stride, const uint8_t* src, int src_stride, int rounding) {
    const __m64 bias = simd::broadcast_word(2 - rounding);
    for (int y = 0; y < Height; ++y, src += src_stride, dst += dst_stride) {
        // Overlapped columns are computed twice from `src` with the same result, which holds only
        // while `dst` does not overlap `src`.
        for (int chunk = 0; chunk < chunks<Width>; ++chunk) {
            const int x = chunk_start<Width>(chunk);
            const __m64 p = load8(src + x);
            if constexpr (Dx && Dy) {
                store8(dst + x, quad_average(p, load8(src + x + 1), load8(src + src_stride + x),
                                             load8(src + src_stride + x + 1), bias));
            } else {
                // One of Dx and Dy is zero here, so the neighbour is either one sample right or
                // one row down. The source therefore has to be readable one column or one row
                // beyond the output size.
                store8(dst + x, half_average(p, load8(src + x + Dx + Dy * src_stride), rounding));
            }
        }
    }
}

// Size must be a multiple of 8. Each psadbw leaves its sum in the low bits with zeros above, so
// the 32-bit additions gather the total in the low lane, at most 256 * 255 = 65280 for 16x16.
template <int Size>
ORBU_SIMD_INLINE uint32_t sad_rows(const uint8_t* src, int src_stride, const uint8_t* ref, int ref_stride) {
    __m64 sum = _mm_setzero_si64();
    for (int y = 0; y < Size; ++y, src += src_stride, ref += ref_stride)
        for (int x = 0; x < Size; x += 8) sum = _mm_add_pi32(sum, psadbw(load8(src + x), load8(ref + x)));
    return static_cast<uint32_t>(low_int(sum));
}

// src - ref of an 8x8 block as 16-bit values; returns the SAD.
ORBU_SIMD_INLINE uint32_t difference8(int16_t* out, const uint8_t* src, int src_stride, const uint8_t* ref,
                                      int ref_stride) {
    __m64 sum = _mm_setzero_si64();
    for (int y = 0; y < 8; ++y, src += src_stride, ref += ref_stride, out += 8) {
        const __m64 s = load8(src), r = load8(ref);
        // Both operands are zero-extended bytes, so the difference lies in -255..255 and is exact
        // in 16 bits.
        store8(out, _mm_sub_pi16(simd::low_words(s), simd::low_words(r)));
        store8(out + 4, _mm_sub_pi16(simd::high_words(s), simd::high_words(r)));
        sum = _mm_add_pi32(sum, psadbw(s, r));
    }
    return static_cast<uint32_t>(low_int(sum));
}

// S = 20 (p3 + p4) - 6 (p2 + p5) + 3 (p1 + p6) - (p0 + p7) of four outputs from 16-bit taps, then
// clip((S + 16 - r) >> 5): the same as clip((8 S + 128 - r) / 256) with the division toward zero.
ORBU_SIMD_INLINE __m64 quarter_taps(const __m64 taps[8], __m64 bias) {
    // With byte samples S stays within -14 * 255 = -3570 and 46 * 255 = 11730, so 16-bit lanes
    // cannot overflow. The weights add up to 32: a flat area of 100 gives S = 3200, and (3200 +
    // 16) >> 5 = 100.
    const __m64 s = _mm_sub_pi16(_mm_add_pi16(_mm_mullo_pi16(_mm_add_pi16(taps[3], taps[4]), simd::broadcast_word(20)),
                                              _mm_mullo_pi16(_mm_add_pi16(taps[1], taps[6]), simd::broadcast_word(3))),
                                 _mm_add_pi16(_mm_mullo_pi16(_mm_add_pi16(taps[2], taps[5]), simd::broadcast_word(6)),
                                              _mm_add_pi16(taps[0], taps[7])));
    // The shift is arithmetic so that a negative S stays negative; the clip itself is left to the
    // unsigned pack in quarter_filter8.
    return _mm_srai_pi16(_mm_add_pi16(s, bias), 5);
}

// Eight filtered outputs from samples `step` apart, p[-3 step] .. p[11 step].
ORBU_SIMD_INLINE __m64 quarter_filter8(const uint8_t* p, int step, __m64 bias) {
    __m64 low[8], high[8];
    // Load k supplies tap k for all eight outputs at once. The outputs are adjacent bytes whatever
    // the step, so the loads span p - 3 * step to p + 4 * step + 7.
    for (int k = 0; k < 8; ++k) {
        __m64 bytes;
        if (step == 1) {
            bytes = load8(p + k - 3);
        } else {
            bytes = load8(p + (k - 3) * step);
        }
        low[k] = simd::low_words(bytes);
        high[k] = simd::high_words(bytes);
    }
    return _mm_packs_pu16(quarter_taps(low, bias), quarter_taps(high, bias));
}

}  // namespace

// `dst` is packed at 16 bytes a row, and halves always round up since there is no rounding
// argument.
void asp_avg16_mmxext(uint8_t* dst, const uint8_t* a, int a_stride, const uint8_t* b, int b_stride) {
    for (int y = 0; y < 16; ++y, a += a_stride, b += b_stride, dst += 16) {
        store8(dst, pavgb(load8(a), load8(b)));
        store8(dst + 8, pavgb(load8(a + 8), load8(b + 8)));
    }
}

void asp_avg8_mmxext(uint8_t* dst, const uint8_t* a, int a_stride, const uint8_t* b, int b_stride) {
    for (int y = 0; y < 8; ++y, a += a_stride, b += b_stride, dst += 8) store8(dst, pavgb(load8(a), load8(b)));
}

void asp_copy16_mmx(uint8_t* dst, int dst_stride, const uint8_t* src, int src_stride) {
    for (int y = 0; y < 16; ++y, src += src_stride, dst += dst_stride) {
        store8(dst, load8(src));
        store8(dst + 8, load8(src + 8));
    }
}

void asp_copy8_mmx(uint8_t* dst, int dst_stride, const uint8_t* src, int src_stride) {
    for (int y = 0; y < 8; ++y, src += src_stride, dst += dst_stride) store8(dst, load8(src));
}

// Runs the SAD form and drops the sum, so both write the same layout.
void asp_diff16_mmxext(int16_t* out, const uint8_t* src, int src_stride, const uint8_t* ref, int ref_stride) {
    asp_diff16_sad_mmxext(out, src, src_stride, ref, ref_stride);
}

void asp_diff8_mmxext(int16_t* out, const uint8_t* src, int src_stride, const uint8_t* ref, int ref_stride) {
    difference8(out, src, src_stride, ref, ref_stride);
}

uint32_t asp_diff16_sad_mmxext(int16_t* out, const uint8_t* src, int src_stride, const uint8_t* ref, int ref_stride) {
    uint32_t sum = 0;
    // `out` receives four consecutive 8x8 blocks of 64 values, not 16-value rows; asp_block_offset
    // finds the matching corner in each plane.
    for (int k = 0; k < 4; ++k)
        sum += difference8(out + 64 * k, src + asp_block_offset(k, src_stride), src_stride,
                           ref + asp_block_offset(k, ref_stride), ref_stride);
    return sum;
}

uint32_t asp_diff8_sad_mmxext(int16_t* out, const uint8_t* src, int src_stride, const uint8_t* ref, int ref_stride) {
    return difference8(out, src, src_stride, ref, ref_stride);
}

// Estimates the SAD from 128 of the 256 samples: the left half of even rows and the right half of
// odd rows. Doubling restores the scale, so a uniform difference of 3 gives 2 * 384 = 768, as the
// full SAD would.
uint32_t asp_sad16_half_mmxext(const uint8_t* src, int src_stride, const uint8_t* ref, int ref_stride) {
    __m64 sum = _mm_setzero_si64();
    for (int y = 0; y < 16; ++y) {
        const int half = (y & 1) * 8;
        sum = _mm_add_pi32(sum, psadbw(load8(src + y * src_stride + half), load8(ref + y * ref_stride + half)));
    }
    return 2 * static_cast<uint32_t>(low_int(sum));
}

uint32_t asp_sad16_mmxext(const uint8_t* src, int src_stride, const uint8_t* ref, int ref_stride) {
    return sad_rows<16>(src, src_stride, ref, ref_stride);
}

uint32_t asp_sad8_mmxext(const uint8_t* src, int src_stride, const uint8_t* ref, int ref_stride) {
    return sad_rows<8>(src, src_stride, ref, ref_stride);
}

// Writes 17 columns by 16 rows and reads 18 columns.
void asp_hpel_h17_mmxext(uint8_t* dst, const uint8_t* src, int src_stride, int rounding) {
    half_sample<17, 16, 1, 0>(dst, ASP_WORK_STRIDE, src, src_stride, rounding);
}
// Writes 17x17 samples and reads 18x18.
void asp_hpel_hv17_mmxext(uint8_t* dst, const uint8_t* src, int src_stride, int rounding) {
    half_sample<17, 17, 1, 1>(dst, ASP_WORK_STRIDE, src, src_stride, rounding);
}
// Writes 16 columns by 17 rows and reads 18 rows.
void asp_hpel_v17_mmxext(uint8_t* dst, const uint8_t* src, int src_stride, int rounding) {
    half_sample<16, 17, 0, 1>(dst, ASP_WORK_STRIDE, src, src_stride, rounding);
}
void asp_hpel_h8_mmxext(uint8_t* dst, int dst_stride, const uint8_t* src, int src_stride, int rounding) {
    half_sample<8, 8, 1, 0>(dst, dst_stride, src, src_stride, rounding);
}
void asp_hpel_hv8_mmxext(uint8_t* dst, int dst_stride, const uint8_t* src, int src_stride, int rounding) {
    half_sample<8, 8, 1, 1>(dst, dst_stride, src, src_stride, rounding);
}
void asp_hpel_v8_mmxext(uint8_t* dst, int dst_stride, const uint8_t* src, int src_stride, int rounding) {
    half_sample<8, 8, 0, 1>(dst, dst_stride, src, src_stride, rounding);
}
// The extra line is a row here: 8 columns by 9 rows, reading 9 columns.
void asp_hpel_h9_mmxext(uint8_t* dst, int dst_stride, const uint8_t* src, int src_stride, int rounding) {
    half_sample<8, 9, 1, 0>(dst, dst_stride, src, src_stride, rounding);
}
// Writes 9x9 samples and reads a tenth row.
void asp_hpel_v9_mmxext(uint8_t* dst, int dst_stride, const uint8_t* src, int src_stride, int rounding) {
    half_sample<9, 9, 0, 1>(dst, dst_stride, src, src_stride, rounding);
}

void asp_add_block8_mmx(uint8_t* dst, int stride, const int16_t* block) {
    for (int y = 0; y < 8; ++y, dst += stride, block += 8) {
        const __m64 samples = load8(dst);
        // Saturating addition keeps a large residual from wrapping negative, which the pack would
        // turn into 0 instead of 255. In range, 200 + 100 packs to 255 and 10 - 50 to 0.
        const __m64 low = _mm_adds_pi16(simd::low_words(samples), load8(block));
        const __m64 high = _mm_adds_pi16(simd::high_words(samples), load8(block + 4));
        store8(dst, _mm_packs_pu16(low, high));
    }
}

// Stores the block without reading `dst`; the pack limits values, so -5 becomes 0 and 300 becomes
// 255.
void asp_put_block8_mmx(uint8_t* dst, int stride, const int16_t* block) {
    for (int y = 0; y < 8; ++y, dst += stride, block += 8) store8(dst, _mm_packs_pu16(load8(block), load8(block + 4)));
}

void asp_qpel_h_mmxext(uint8_t* dst, const uint8_t* src, int rounding) {
    const __m64 bias = simd::broadcast_word(16 - rounding);
    // Filters 17 rows of 16 columns from row 4, column 4 of the work area, one row more than
    // asp_qpel_v_mmx. The taps read columns 1 to 23, so that margin must be filled, and `dst` must
    // not be `src`, as the second load group reads columns the first has written.
    for (int y = 4; y < 21; ++y)
        for (int x = 4; x < 20; x += 8) {
            const int i = y * ASP_WORK_STRIDE + x;
            store8(dst + i, quarter_filter8(src + i, 1, bias));
        }
}

void asp_qpel_v_mmx(uint8_t* dst, const uint8_t* src, int rounding) {
    const __m64 bias = simd::broadcast_word(16 - rounding);
    // Output rows 4 to 19 need source rows 1 to 23. Filtering in place would feed finished rows
    // back into the taps below them.
    for (int y = 4; y < 20; ++y)
        for (int x = 4; x < 20; x += 8) {
            const int i = y * ASP_WORK_STRIDE + x;
            store8(dst + i, quarter_filter8(src + i, ASP_WORK_STRIDE, bias));
        }
}

// All three buffers use ASP_WORK_STRIDE and start at the pointers given, with no margin added.
// `dst` may equal `a` or `b`, since each group is loaded before its own store.
void asp_qpel_avg_mmxext(uint8_t* dst, const uint8_t* a, const uint8_t* b, int rows, int rounding) {
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < 16; x += 8) {
            const int i = y * ASP_WORK_STRIDE + x;
            store8(dst + i, half_average(load8(a + i), load8(b + i), rounding));
        }
}

uint32_t asp_mean_dev16_mmxext(const uint8_t* src, int stride, int32_t* mean) {
    __m64 sum = _mm_setzero_si64();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; x += 8)
            sum = _mm_add_pi32(sum, psadbw(load8(src + y * stride + x), _mm_setzero_si64()));
    // Dividing by 256 samples truncates, and the mean is at most 255, so it fits the byte
    // broadcast below. With half the samples 10 and half 13, the sum 2944 gives mean 11 and
    // deviation 128 * 1 + 128 * 2 = 384.
    const int m = low_int(sum) >> 8;
    const __m64 level = simd::broadcast_byte(m);
    __m64 deviation = _mm_setzero_si64();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; x += 8) deviation = _mm_add_pi32(deviation, psadbw(load8(src + y * stride + x), level));
    *mean = m;
    return static_cast<uint32_t>(low_int(deviation));
}

ORBU_SIMD_TARGET_END
