// The SIMD members of Intra_16x16 prediction and its costs. The costs measure the source against the prediction
// without building it.

#include "h264/kernels/intra16x16.h"
#include "h264/kernels/simd_access.h"

namespace orbu {

using simd::load8;
using simd::low_int;
using simd::store8;

ORBU_SIMD_TARGET_BEGIN("mmx")

void pred16x16_v_mmx(const uint8_t* rec, int rec_stride, uint8_t* pred) {
    // The row above is loaded once and stays in two registers for all 16 output rows.
    const __m64 left = load8(rec - rec_stride), right = load8(rec - rec_stride + 8);
    for (int y = 0; y < 16; ++y, pred += 16) {
        store8(pred, left);
        store8(pred + 8, right);
    }
}

ORBU_SIMD_TARGET_END

ORBU_SIMD_TARGET_BEGIN("3dnowa")

namespace {

// Two 16-bit accumulators of 16 half rows each, at most 32,640 apiece.
struct sad_accumulator {
    // 16 rows of 8 samples with a difference of up to 255 give 32,640, so one half never overflows
    // its 16-bit lane. Keeping the halves apart preserves that margin.
    __m64 left, right;

    sad_accumulator() : left(_mm_setzero_si64()), right(_mm_setzero_si64()) {}

    // psadbw leaves its sum in the lowest word and zeroes the rest, so a 16-bit add is enough. It
    // reads exactly 16 source bytes.
    void add_row(const uint8_t* src, __m64 prediction_left, __m64 prediction_right) {
        left = _mm_add_pi16(left, simd::psadbw(load8(src), prediction_left));
        right = _mm_add_pi16(right, simd::psadbw(load8(src + 8), prediction_right));
    }

    // The halves are joined as ints, since together they can reach 65,280.
    int total() const { return low_int(left) + low_int(right); }
};

using simd::broadcast_byte;

// The same eight-byte pattern serves both halves of every row. The value must be a sample value,
// 0..255.
ORBU_SIMD_INLINE int cost_against_constant(const uint8_t* src, int src_stride, int value) {
    const __m64 prediction = broadcast_byte(value);
    sad_accumulator sums;
    for (int y = 0; y < 16; ++y, src += src_stride) sums.add_row(src, prediction, prediction);
    return sums.total();
}

}  // namespace

// Compares each source row with the one row above the macroblock, which equals the SAD against the
// vertical prediction.
int intra16x16_cost_v_mmxext(const uint8_t* src, int src_stride, const uint8_t* rec, int rec_stride) {
    const __m64 left = load8(rec - rec_stride), right = load8(rec - rec_stride + 8);
    sad_accumulator sums;
    for (int y = 0; y < 16; ++y, src += src_stride) sums.add_row(src, left, right);
    return sums.total();
}

int intra16x16_cost_h_mmxext(const uint8_t* src, int src_stride, const uint8_t* rec, int rec_stride) {
    sad_accumulator sums;
    for (int y = 0; y < 16; ++y, src += src_stride) {
        // The horizontal prediction is constant along a row, so one left neighbour is repeated for
        // both halves and renewed on each row.
        const __m64 prediction = broadcast_byte(rec[y * rec_stride - 1]);
        sums.add_row(src, prediction, prediction);
    }
    return sums.total();
}

int intra16x16_cost_dc_mmxext(const uint8_t* src, int src_stride, const uint8_t* rec, int rec_stride) {
    const uint8_t* top = rec - rec_stride;
    const __m64 zero = _mm_setzero_si64();
    // A SAD against zero is simply the sum of the bytes. Both halves together reach at most 16 *
    // 255 = 4080, so adding them in 16 bits is fine.
    int sum = low_int(_mm_add_pi16(simd::psadbw(load8(top), zero), simd::psadbw(load8(top + 8), zero)));
    // The left neighbours lie a stride apart, so they are gathered one at a time.
    for (int y = 0; y < 16; ++y) sum += rec[y * rec_stride - 1];
    // The rounding must match pred16x16_dc_c, or the cost would describe a different prediction
    // from the one later written.
    return cost_against_constant(src, src_stride, (sum + 16) >> 5);
}

ORBU_SIMD_TARGET_END

}  // namespace orbu
