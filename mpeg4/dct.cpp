/*
 * Computes the 8x8 transforms as one-dimensional passes over columns and then rows, each pass
 * writing over its input. Forward, the column results are sqrt(8) times the orthonormal ones and
 * the row pass carries a division by 8, which brings the pair back to scale, so neither pass can
 * be changed alone. Inverse, a block is widened to 32 bits with four extra fraction bits, and one
 * shared pass runs over both directions; only the row run adds rounders for the final shift.
 */
#include "mpeg4/dct.h"

#include <algorithm>

namespace {

// Multipliers in 16-bit fixed point.
constexpr int32_t COS_4 = 46341;                        // cos(pi/4)
constexpr int32_t COS_1 = 64277, SIN_1 = 12785;         // cos(pi/16), sin(pi/16)
constexpr int32_t COS_3 = 54491, SIN_3 = 36410;         // cos(3pi/16), sin(3pi/16)
constexpr int32_t COS_2_R2 = 42813, SIN_2_R2 = 17734;   // cos(pi/8) / sqrt(2), sin(pi/8) / sqrt(2)
constexpr int32_t COS_1_R2 = 45451, SIN_1_R2 = 9041;    // cos(pi/16) / sqrt(2), sin(pi/16) / sqrt(2)
constexpr int32_t COS_3_R2 = 38531, SIN_3_R2 = 25746;   // cos(3pi/16) / sqrt(2), sin(3pi/16) / sqrt(2)
constexpr int32_t COS_1_8 = 8034, SIN_1_8 = 1598;       // cos(pi/16) / 8, sin(pi/16) / 8
constexpr int32_t COS_3_8 = 6811, SIN_3_8 = 4551;       // cos(3pi/16) / 8, sin(3pi/16) / 8
constexpr int32_t COS_2_R32 = 10703, SIN_2_R32 = 4433;  // cos(pi/8) / (4 sqrt(2)), sin(pi/8) / (4 sqrt(2))

// The forward transform keeps every intermediate in 16 bits, as its residual input allows.
inline int32_t wrap(int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v))); }

inline int32_t fwd_product(int32_t a, int32_t c, int32_t b = 0, int32_t d = 0) {
    // Both products are added before the one rounding; 0x8000 is half of the 65536 that the shift
    // divides by.
    return wrap((int64_t{a} * c + int64_t{b} * d + 0x8000) >> 16);
}

// The inverse transform keeps them whole: legal coefficients (1024 at two positions) take 16-bit sums beyond range.
inline int32_t inv_product(int32_t a, int32_t c, int32_t b = 0, int32_t d = 0) {
    return static_cast<int32_t>((int64_t{a} * c + int64_t{b} * d + 0x8000) >> 16);
}

void forward_columns(int16_t* block) {
    for (int col = 0; col < 8; ++col) {
        int16_t* x = block + col;
        const auto at = [x](int k) -> int32_t { return x[8 * k]; };
        const int32_t s07 = wrap(at(0) + at(7)), s16 = wrap(at(1) + at(6)), s25 = wrap(at(2) + at(5)),
                      s34 = wrap(at(3) + at(4));
        const int32_t d16 = wrap(at(1) - at(6)), d25 = wrap(at(2) - at(5));
        const int32_t e0 = wrap(s07 + s34), e1 = wrap(s16 + s25);
        // Doubling offsets the 1 / sqrt(2) inside the _R2 multipliers, so the net factor is
        // sqrt(2), the same as c0 and c3 get below.
        const int32_t t = wrap(2 * (s16 - s25)), i = wrap(2 * (s07 - s34));
        const int32_t a = wrap(d16 + d25), b = wrap(d16 - d25);
        const int32_t c0 = fwd_product(wrap(2 * (at(0) - at(7))), COS_4);
        const int32_t c3 = fwd_product(wrap(2 * (at(3) - at(4))), COS_4);
        // These two pairs, p with r and q with v, let each odd output be a single two-term
        // rotation.
        const int32_t p = wrap(a + c0), q = wrap(c0 - a), r = wrap(b + c3), v = wrap(c3 - b);
        const int32_t y[8] = {wrap(e0 + e1),
                              fwd_product(p, COS_1, r, SIN_1),
                              fwd_product(t, SIN_2_R2, i, COS_2_R2),
                              fwd_product(q, COS_3, v, -SIN_3),
                              wrap(e0 - e1),
                              fwd_product(v, COS_3, q, SIN_3),
                              fwd_product(i, SIN_2_R2, t, -COS_2_R2),
                              fwd_product(p, SIN_1, r, -COS_1)};
        for (int k = 0; k < 8; ++k) x[8 * k] = static_cast<int16_t>(y[k]);
    }
}

void forward_row(int16_t* x) {
    const int32_t s07 = wrap(x[0] + x[7]), s16 = wrap(x[1] + x[6]), s25 = wrap(x[2] + x[5]), s34 = wrap(x[3] + x[4]);
    const int32_t d16 = wrap(x[1] - x[6]), d25 = wrap(x[2] - x[5]);
    // The 4 rounds the division by 8 for both outputs that use bias. A block of all 100 reaches
    // row 0 as eight values of 800: s07 and s34 are 1600, bias is 3204, e1 is 3200, and output 0
    // is 6404 >> 3 = 800.
    const int32_t bias = wrap(s34 + s07 + 4);
    const int32_t e1 = wrap(s25 + s16), t = wrap(s16 - s25), i = wrap(s07 - s34);
    const int32_t a = wrap(d16 + d25), b = wrap(d16 - d25);
    const int32_t c0 = wrap(2 * fwd_product(wrap(x[0] - x[7]), COS_4));
    const int32_t c3 = wrap(2 * fwd_product(wrap(x[3] - x[4]), COS_4));
    const int32_t p = wrap(a + c0), q = wrap(c0 - a), r = wrap(b + c3), v = wrap(c3 - b);
    // Outputs 0 and 4 are divided by 8 with a shift; the other six have that 1/8 inside their
    // multipliers.
    const int32_t y[8] = {wrap(e1 + bias) >> 3,
                          fwd_product(r, SIN_1_8, p, COS_1_8),
                          fwd_product(i, COS_2_R32, t, SIN_2_R32),
                          fwd_product(q, COS_3_8, v, -SIN_3_8),
                          wrap(bias - e1) >> 3,
                          fwd_product(v, COS_3_8, q, SIN_3_8),
                          fwd_product(i, SIN_2_R32, t, -COS_2_R32),
                          fwd_product(p, SIN_1_8, r, -COS_1_8)};
    for (int k = 0; k < 8; ++k) x[k] = static_cast<int16_t>(y[k]);
}

// One inverse pass over eight values x[0], x[step], ...; `even_bias` and `odd_bias` are the row pass's rounders.
void inverse_pass(int32_t* x, int step, int32_t even_bias, int32_t odd_bias) {
    const auto at = [x, step](int k) { return x[step * k]; };
    const int32_t p = inv_product(at(5), SIN_3_R2, at(3), COS_3_R2);
    const int32_t q = inv_product(at(1), COS_1_R2, at(7), SIN_1_R2);
    const int32_t r = inv_product(at(5), COS_3_R2, at(3), -SIN_3_R2);
    const int32_t s = inv_product(at(1), SIN_1_R2, at(7), -COS_1_R2);
    const int32_t u = q - p, w = s - r;
    // A half where an orthonormal pass has 1 / sqrt(8) makes each pass sqrt(2) too large, so the
    // two passes together double the block.
    const int32_t e = ((at(0) - at(4)) >> 1) + even_bias;
    const int32_t k = ((at(0) + 1 + at(4)) >> 1) + odd_bias;
    const int32_t f = inv_product(at(2), SIN_2_R2, at(6), -COS_2_R2);
    const int32_t h = inv_product(at(2), COS_2_R2, at(6), SIN_2_R2);
    const int32_t g = e + f, e2 = e - f, m = h + k, k2 = k - h;
    const int32_t big_p = p + q, big_r = r + s;
    // t1 is the odd part of outputs 1 and 6, t2 that of outputs 2 and 5. Outputs i and 7 - i share
    // an even part and differ in the sign of the odd one.
    const int32_t t1 = inv_product(u + w, COS_4), t2 = inv_product(u - w, COS_4);
    const int32_t y[8] = {m + big_p, g + t1, e2 + t2, k2 + big_r, k2 - big_r, e2 - t2, g - t1, m - big_p};
    for (int i = 0; i < 8; ++i) x[step * i] = y[i];
}

}  // namespace

void asp_fdct8x8_c(int16_t* blocks, int n) {
    for (int b = 0; b < n; ++b) forward_columns(blocks + 64 * b);
    for (int row = 0; row < 8 * n; ++row) forward_row(blocks + 8 * row);
}

void asp_idct8x8_c(int16_t* blocks, int n) {
    for (int b = 0; b < n; ++b) {
        int16_t* block = blocks + 64 * b;
        int32_t x[64];
        for (int i = 0; i < 64; ++i) x[i] = block[i] * 16;
        for (int col = 0; col < 8; ++col) inverse_pass(x + col, 8, 0, 0);
        // After this pass x is 32 times the sample: 16 from the widening and 2 from the passes.
        // The rounder is half of that; k takes 15 because it already adds 1 before its halving.
        for (int row = 0; row < 8; ++row) inverse_pass(x + 8 * row, 1, 16, 15);
        // A lone first coefficient of 800 starts as 12800, is 6400 after the columns and 3215 or
        // 3216 after the rows; doubled and shifted by 6 it gives 100. Clamping before the shift is
        // what bounds the result to -256..255.
        for (int i = 0; i < 64; ++i) block[i] = static_cast<int16_t>(std::clamp(2 * x[i], -16384, 16383) >> 6);
    }
}
