/*
 * Codes 4x4 blocks in plain C++: the difference of source and prediction is transformed, quantised
 * into level and run lists, and turned back into samples or into a squared error. Between
 * quantising and reconstructing, `keep_inverse_within_16_bits` may shrink levels, so the lists and
 * the count are final only after it. The coefficient array and the lists describe the same block
 * and must change together. The file keeps no state; results go through the caller's pointers or
 * the return value.
 */
#include "h264/kernels/transform.h"

#include <algorithm>
#include <cstdlib>

#include "h264/kernels/distortion.h"
#include "h264/kernels/integer_math.h"
#include "h264/kernels/inter_prediction.h"
#include "h264/kernels/quantiser.h"

namespace orbu {
namespace {

/// The 4x4 residual of the inverse transform, row by row.
using residual_block = int[16];

// The 1-D forward core transform of four values.
template <class Value>
void forward_1d(Value d0, Value d1, Value d2, Value d3, int* out) {
    out[0] = d0 + d1 + d2 + d3;
    out[1] = 2 * (d0 - d3) + (d1 - d2);
    out[2] = (d0 + d3) - (d1 + d2);
    out[3] = (d0 - d3) - 2 * (d1 - d2);
}

// Keeps the low 16 bits, as a 16-bit lane would: 40000 becomes -25536.
constexpr int16_t to_16_bits(int value) { return static_cast<int16_t>(value); }

// The butterfly of 8.5.12.2 over four values, each result truncated to 16 bits.
void inverse_1d(int c0, int c1, int c2, int c3, int16_t* out) {
    // The halvings round down, 5 to 2 and -5 to -3, so exchanging the horizontal and vertical
    // passes can change the result.
    const int e0 = c0 + c2, e1 = c0 - c2, e2 = (c1 >> 1) - c3, e3 = c1 + (c3 >> 1);
    out[0] = to_16_bits(e0 + e3);
    out[1] = to_16_bits(e1 + e2);
    out[2] = to_16_bits(e1 - e2);
    out[3] = to_16_bits(e0 - e3);
}

// Takes coefficients stored as 4 * u + v, u being the horizontal frequency, so the first pass runs
// horizontally for each v and the second vertically for each x. A lone coefs[0] of 64 fills
// columns[0] with 64, and every residual becomes (64 + 32) >> 6 = 1.
void inverse_transform(const int16_t* coefs, residual_block residual) {
    int16_t columns[4][4];  // [v][x]
    for (int v = 0; v < 4; ++v) inverse_1d(coefs[v], coefs[4 + v], coefs[8 + v], coefs[12 + v], columns[v]);
    for (int x = 0; x < 4; ++x) {
        // These sums are truncated before they are combined, since the shift by 6 below would
        // bring a wrapped high bit into the result. The first pass needs no such step: its outputs
        // are cut to 16 bits without a shift after the additions.
        const int16_t e0 = to_16_bits(columns[0][x] + columns[2][x]), e1 = to_16_bits(columns[0][x] - columns[2][x]);
        const int16_t e2 = to_16_bits((columns[1][x] >> 1) - columns[3][x]);
        const int16_t e3 = to_16_bits(columns[1][x] + (columns[3][x] >> 1));
        residual[x] = (e0 + e3 + 32) >> 6;
        residual[4 + x] = (e1 + e2 + 32) >> 6;
        residual[8 + x] = (e1 - e2 + 32) >> 6;
        residual[12 + x] = (e0 - e3 + 32) >> 6;
    }
}

// Exact arithmetic, for the test that a decoder's 16-bit arithmetic would not wrap.
bool butterfly_fits(const int* c, int* out, int highest_final) {
    const int e[4] = {c[0] + c[2], c[0] - c[2], (c[1] >> 1) - c[3], c[1] + (c[3] >> 1)};
    out[0] = e[0] + e[3];
    out[1] = e[1] + e[2];
    out[2] = e[1] - e[2];
    out[3] = e[0] - e[3];
    // Only the upper bound varies, because the rounding term added later is positive and cannot
    // push a value below INT16_MIN.
    const auto fits = [](int value, int highest) { return value >= INT16_MIN && value <= highest; };
    return std::all_of(e, e + 4, [&](int value) { return fits(value, INT16_MAX); }) &&
           std::all_of(out, out + 4, [&](int value) { return fits(value, highest_final); });
}

/// True when every value of the inverse transform lies within 16 bits, the final sums with room for the rounding.
bool inverse_fits_16_bits(const int16_t* coefs) {
    int columns[4][4];  // [v][x]
    for (int v = 0; v < 4; ++v) {
        const int c[4] = {coefs[v], coefs[4 + v], coefs[8 + v], coefs[12 + v]};
        if (!butterfly_fits(c, columns[v], INT16_MAX)) return false;
    }
    for (int x = 0; x < 4; ++x) {
        const int g[4] = {columns[0][x], columns[1][x], columns[2][x], columns[3][x]};
        int sums[4];
        // The limit is 32767 - 32 = 32735, so a final sum still fits once 32 has been added.
        if (!butterfly_fits(g, sums, INT16_MAX - 32)) return false;
    }
    return true;
}

/// Lowers the magnitude of the first listed level, the one of highest frequency, by one; a level of 1 leaves the
/// lists, and its zeros join those of the next entry.
void lower_highest_level(int16_t* coefs, int qp, bool field, int16_t* levels, uint8_t* runs, int& count) {
    const scan4x4_table& scan = field ? scan4x4_field_cm_tab : scan4x4_zigzag_cm_tab;
    // The lists run from the last scan position down, so runs[0] zeros precede the first level: a
    // run of 3 puts it at scan position 12.
    const int index = scan[BLOCK_COEFS - 1 - runs[0]];
    const int step = dequant_tab[qp][index];
    // One quantiser step towards zero, to match the level that is lowered below.
    coefs[index] = to_16_bits(coefs[index] < 0 ? coefs[index] + step : coefs[index] - step);
    // Codes are two apart per unit of magnitude with the sign in the lowest bit, so 5 becomes 3
    // with its sign kept, while 0 and 1 are the two levels of magnitude 1.
    if (levels[0] >= 2) {
        levels[0] = to_16_bits(levels[0] - 2);
        return;
    }
    // The removed level counts as one more zero: runs of 3 and 2 merge into 6, and the next level
    // stays at scan position 15 - 6 = 9.
    if (count > 1) runs[1] = static_cast<uint8_t>(runs[1] + runs[0] + 1);
    std::copy(levels + 1, levels + count, levels);
    std::copy(runs + 1, runs + count, runs);
    --count;
}

// On return coefs no longer holds the forward transform but the input for the inverse one, in
// agreement with the lists.
int quantise_for_decoding(int16_t* coefs, int qp, bool inter, bool field, int16_t* levels, uint8_t* runs) {
    const int count = quantise_block(coefs, qp, inter, field, levels, runs);
    return keep_inverse_within_16_bits(coefs, qp, field, levels, runs, count);
}

void encode_block(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int qp, bool inter,
                  bool field, int16_t* levels, uint8_t* runs, uint8_t* count, uint8_t* rec, int rec_stride) {
    int16_t coefs[BLOCK_COEFS];
    dct4x4_residual_c(src, src_stride, pred, pred_stride, coefs);
    *count = static_cast<uint8_t>(quantise_for_decoding(coefs, qp, inter, field, levels, runs));
    // An empty block would add (0 + 32) >> 6 = 0 to each sample, so the copy gives the same result
    // without the transform.
    if (*count == 0) {
        copy_c<4, 4>(pred, pred_stride, rec, rec_stride);
    } else {
        idct4x4_add_c(pred, pred_stride, coefs, rec, rec_stride);
    }
}

}  // namespace

// Returns the count that remains, which the caller must store in place of the one it passed.
// `luma16x16_encode_dc` calls it with AC lists only; the DC term then weighs in the test but is
// never lowered. Each round takes one unit of magnitude off a listed level, so the loop ends at
// the latest when the list is empty.
int keep_inverse_within_16_bits(int16_t* coefs, int qp, bool field, int16_t* levels, uint8_t* runs, int count) {
    if (qp <= QP_INVERSE_MAY_OVERFLOW) return count;
    while (count > 0 && !inverse_fits_16_bits(coefs)) lower_highest_level(coefs, qp, field, levels, runs, count);
    return count;
}

void dct4x4_residual_c(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int16_t* coefs) {
    int rows[4][4];  // [v][x]: the vertical pass of each column
    int d[4][4];     // [y][x]
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) d[y][x] = src[y * src_stride + x] - pred[y * pred_stride + x];
    }
    for (int x = 0; x < 4; ++x) {
        int column[4];
        forward_1d(d[0][x], d[1][x], d[2][x], d[3][x], column);
        for (int v = 0; v < 4; ++v) rows[v][x] = column[v];
    }
    for (int v = 0; v < 4; ++v) {
        int frequencies[4];
        forward_1d(rows[v][0], rows[v][1], rows[v][2], rows[v][3], frequencies);
        // Stored transposed, with the horizontal frequency choosing the group of four, as the
        // inverse transform reads it. The narrowing loses nothing: each pass scales by at most 6,
        // so a residual of 255 gives at most 255 * 36 = 9180.
        for (int u = 0; u < 4; ++u) coefs[4 * u + v] = to_16_bits(frequencies[u]);
    }
}

// The residual is complete before the first write, and each prediction sample is read before its
// position is written, so rec may be pred itself if the strides are equal.
void idct4x4_add_c(const uint8_t* pred, int pred_stride, const int16_t* coefs, uint8_t* rec, int rec_stride) {
    residual_block residual;
    inverse_transform(coefs, residual);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            rec[y * rec_stride + x] =
                static_cast<uint8_t>(enc_clip255(pred[y * pred_stride + x] + residual[4 * y + x]));
        }
    }
}

// Measures the samples that `idct4x4_add_c` would write, clipping included, without storing them.
uint32_t idct4x4_add_ssd_c(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride,
                           const int16_t* coefs) {
    residual_block residual;
    inverse_transform(coefs, residual);
    uint32_t ssd = 0;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const int rec = enc_clip255(pred[y * pred_stride + x] + residual[4 * y + x]);
            ssd += enc_square(src[y * src_stride + x] - rec);
        }
    }
    return ssd;
}

void block4x4_encode_inter_c(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int qp,
                             bool field, int16_t* levels, uint8_t* runs, uint8_t* count, uint8_t* rec, int rec_stride) {
    encode_block(src, src_stride, pred, pred_stride, qp, true, field, levels, runs, count, rec, rec_stride);
}

void block4x4_encode_intra_c(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int qp,
                             bool field, int16_t* levels, uint8_t* runs, uint8_t* count, uint8_t* rec, int rec_stride) {
    encode_block(src, src_stride, pred, pred_stride, qp, false, field, levels, runs, count, rec, rec_stride);
}

// Gives both errors, so that coding the block can be weighed against leaving it out. The return
// value repeats the prediction's error, not the coded one; with a count of zero the two are equal.
uint32_t block4x4_encode_ssd_inter_c(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int qp,
                                     bool field, int16_t* levels, uint8_t* runs, uint8_t* count, uint32_t* coded_ssd,
                                     uint32_t* pred_ssd) {
    int16_t coefs[BLOCK_COEFS];
    dct4x4_residual_c(src, src_stride, pred, pred_stride, coefs);
    *count = static_cast<uint8_t>(quantise_for_decoding(coefs, qp, true, field, levels, runs));
    const uint32_t prediction = ssd_wxh_c(src, src_stride, pred, pred_stride, 4, 4);
    *coded_ssd = *count == 0 ? prediction : idct4x4_add_ssd_c(src, src_stride, pred, pred_stride, coefs);
    *pred_ssd = prediction;
    return prediction;
}

// Unlike the inter variant, returns the error of the coded block, which is the prediction's own
// error when no level remains.
uint32_t block4x4_encode_ssd_intra_c(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int qp,
                                     bool field, int16_t* levels, uint8_t* runs, uint8_t* count) {
    int16_t coefs[BLOCK_COEFS];
    dct4x4_residual_c(src, src_stride, pred, pred_stride, coefs);
    *count = static_cast<uint8_t>(quantise_for_decoding(coefs, qp, false, field, levels, runs));
    if (*count == 0) return ssd_wxh_c(src, src_stride, pred, pred_stride, 4, 4);
    return idct4x4_add_ssd_c(src, src_stride, pred, pred_stride, coefs);
}

}  // namespace orbu
