/*
 * Builds predicted blocks from one or two reference blocks by copying, averaging or weighting
 * samples. Sized templates and run-time-sized members feed the same four row loops, so both give
 * equal results for equal sizes. The implicit members first turn three POC values into two weights
 * that add up to 64, then use the explicit two-block loop with no offset. No state is kept between
 * calls.
 */
#include "h264/kernels/inter_prediction.h"

#include <algorithm>
#include <cstdlib>

#include "h264/kernels/integer_math.h"

namespace orbu {
namespace {

// One row loop serves the fixed sizes, where the compiler knows the bounds, and the generic members.
inline void copy_rows(const uint8_t* __restrict src, int src_stride, int width, int height, uint8_t* __restrict dst,
                      int dst_stride) {
    for (int y = 0; y < height; ++y, src += src_stride, dst += dst_stride) std::copy_n(src, width, dst);
}

// The destination must not overlap either source, as __restrict promises the compiler. The added 1
// rounds halves up: 10 and 11 give 11.
inline void average_rows(const uint8_t* __restrict a, int a_stride, const uint8_t* __restrict b, int b_stride,
                         int width, int height, uint8_t* __restrict dst, int dst_stride) {
    for (int y = 0; y < height; ++y, a += a_stride, b += b_stride, dst += dst_stride) {
        for (int x = 0; x < width; ++x) dst[x] = static_cast<uint8_t>((a[x] + b[x] + 1) >> 1);
    }
}

// With a scale of 64 the rounded product is the sample itself, so one form serves every weight. The destination
// may be the source, sample for sample, so the pointers may alias.
inline void weight_rows(const uint8_t* src, int src_stride, int scale, int offset, int width, int height, uint8_t* dst,
                        int dst_stride) {
    for (int y = 0; y < height; ++y, src += src_stride, dst += dst_stride) {
        for (int x = 0; x < width; ++x) {
            // The offset is added after the rounding shift, so it counts in whole sample steps. A
            // sample of 200 with scale 80 and offset 10 gives 250 + 10 = 260, clipped to 255; the
            // bare cast would wrap it to 4.
            dst[x] = static_cast<uint8_t>(enc_clip255(((src[x] * scale + 32) >> 6) + offset));
        }
    }
}

// With 32 and 32 the weighted sum is the rounded average, so again one form serves.
inline void biweight_rows(const uint8_t* __restrict a, int a_stride, int a_scale, const uint8_t* __restrict b,
                          int b_stride, int b_scale, int offset, int width, int height, uint8_t* __restrict dst,
                          int dst_stride) {
    for (int y = 0; y < height; ++y, a += a_stride, b += b_stride, dst += dst_stride) {
        for (int x = 0; x < width; ++x) {
            // Both products are summed before the one shift, so rounding happens once. Samples 100
            // and 50 with scales 48 and 16 give 5632 >> 6 = 88.
            dst[x] = static_cast<uint8_t>(enc_clip255(((a[x] * a_scale + b[x] * b_scale + 32) >> 6) + offset));
        }
    }
}

// The mean of the two offsets, with halves rounded up: 3 and 4 give 4, -3 and -4 give -3.
constexpr int combined_offset(int a_offset, int b_offset) { return (a_offset + b_offset + 1) >> 1; }

}  // namespace

// Gives the reference nearer to the current picture the larger weight when that picture lies
// between the two. With POCs 0 and 8 and the current one at 2, tb = 2, td = 8, tx = 2048 and scale
// = 64, so the weights are 48 and 16.
implicit_weights implicit_weights_for(int a_poc, int b_poc, int current_poc) {
    constexpr implicit_weights average = {32, 32};
    // 8.4.2.3.1 with 8.4.1.2.3: the distances and the scale factor are clipped as a decoder clips them.
    const int tb = std::clamp(current_poc - a_poc, -128, 127);
    const int td = std::clamp(b_poc - a_poc, -128, 127);
    // Both references share a POC, and the division below needs a nonzero distance.
    if (td == 0) return average;
    // Adding half the divisor's magnitude rounds to nearest for either sign of td, since the
    // division truncates toward zero.
    const int tx = (16384 + std::abs(td / 2)) / td;
    const int scale = std::clamp((tb * tx + 32) >> 6, -1024, 1023);
    const int second = scale >> 2;
    // Outside these bounds the plain average is used. POCs 0 and 2 with the current one at 8 give
    // a scale clipped to 1023 and a second weight of 255, so the result is 32 and 32.
    if (second < -64 || second > 128) return average;
    // A sum of 64 leaves the sample unchanged where both blocks agree.
    return {64 - second, second};
}

template <int Width, int Height>
void copy_c(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride) {
    copy_rows(src, src_stride, Width, Height, dst, dst_stride);
}

void copy_wxh_c(const uint8_t* src, int src_stride, int width, int height, uint8_t* dst, int dst_stride) {
    copy_rows(src, src_stride, width, height, dst, dst_stride);
}

template <int Width, int Height>
void avg_c(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride, uint8_t* dst, int dst_stride) {
    average_rows(a, a_stride, b, b_stride, Width, Height, dst, dst_stride);
}

void avg_wxh_c(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride, int width, int height, uint8_t* dst,
               int dst_stride) {
    average_rows(a, a_stride, b, b_stride, width, height, dst, dst_stride);
}

template <int Width, int Height>
void weight_c(const uint8_t* src, int src_stride, int scale, int offset, uint8_t* dst, int dst_stride) {
    weight_rows(src, src_stride, scale, offset, Width, Height, dst, dst_stride);
}

void weight_wxh_c(const uint8_t* src, int src_stride, int scale, int offset, int width, int height, uint8_t* dst,
                  int dst_stride) {
    weight_rows(src, src_stride, scale, offset, width, height, dst, dst_stride);
}

template <int Width, int Height>
void biweight_c(const uint8_t* a, int a_stride, int a_scale, int a_offset, const uint8_t* b, int b_stride, int b_scale,
                int b_offset, uint8_t* dst, int dst_stride) {
    // The offsets are merged once here, so the loop adds a single number per sample.
    biweight_rows(a, a_stride, a_scale, b, b_stride, b_scale, combined_offset(a_offset, b_offset), Width, Height, dst,
                  dst_stride);
}

void biweight_wxh_c(const uint8_t* a, int a_stride, int a_scale, int a_offset, const uint8_t* b, int b_stride,
                    int b_scale, int b_offset, int width, int height, uint8_t* dst, int dst_stride) {
    biweight_rows(a, a_stride, a_scale, b, b_stride, b_scale, combined_offset(a_offset, b_offset), width, height, dst,
                  dst_stride);
}

template <int Width, int Height>
void biweight_implicit_c(const uint8_t* a, int a_stride, int a_poc, const uint8_t* b, int b_stride, int b_poc,
                         int current_poc, uint8_t* dst, int dst_stride) {
    // The weights depend on the POCs alone, so one computation serves the whole block.
    const implicit_weights weights = implicit_weights_for(a_poc, b_poc, current_poc);
    biweight_rows(a, a_stride, weights.first, b, b_stride, weights.second, 0, Width, Height, dst, dst_stride);
}

void biweight_implicit_wxh_c(const uint8_t* a, int a_stride, int a_poc, const uint8_t* b, int b_stride, int b_poc,
                             int current_poc, int width, int height, uint8_t* dst, int dst_stride) {
    const implicit_weights weights = implicit_weights_for(a_poc, b_poc, current_poc);
    // One weight may be negative, down to -64, with the other up to 128, so the clip in the row
    // loop matters even without an offset.
    biweight_rows(a, a_stride, weights.first, b, b_stride, weights.second, 0, width, height, dst, dst_stride);
}

// The template bodies are visible only in this source, so a size used elsewhere must be listed
// here or it will not link. Each entry emits all five sized members.
#define ORBU_PREDICTION_SIZE(W, H)                                                                               \
    template void copy_c<W, H>(const uint8_t*, int, uint8_t*, int);                                              \
    template void avg_c<W, H>(const uint8_t*, int, const uint8_t*, int, uint8_t*, int);                          \
    template void weight_c<W, H>(const uint8_t*, int, int, int, uint8_t*, int);                                  \
    template void biweight_c<W, H>(const uint8_t*, int, int, int, const uint8_t*, int, int, int, uint8_t*, int); \
    template void biweight_implicit_c<W, H>(const uint8_t*, int, int, const uint8_t*, int, int, int, uint8_t*, int);
ORBU_PREDICTION_SIZE(16, 16)
ORBU_PREDICTION_SIZE(16, 8)
ORBU_PREDICTION_SIZE(8, 16)
ORBU_PREDICTION_SIZE(8, 8)
ORBU_PREDICTION_SIZE(8, 4)
ORBU_PREDICTION_SIZE(4, 8)
ORBU_PREDICTION_SIZE(4, 4)
#undef ORBU_PREDICTION_SIZE

}  // namespace orbu
