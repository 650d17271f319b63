/*
 * Measures how far two blocks of 8-bit samples differ, in plain loops without SIMD. Two row loops,
 * one summing absolute and one squared differences, do all the work. The sized templates give them
 * constant bounds, the generic members run-time ones, and the quadrant and limit members run the
 * absolute loop on parts of a 16x16 block. The instantiations at the end emit the sized members
 * for callers elsewhere.
 */
#include "h264/kernels/distortion.h"

#include <cstdlib>

namespace orbu {
namespace {

inline int sad_rows(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride, int width, int height) {
    int sum = 0;
    for (int y = 0; y < height; ++y, a += a_stride, b += b_stride) {
        for (int x = 0; x < width; ++x) sum += std::abs(a[x] - b[x]);
    }
    return sum;
}

inline int ssd_rows(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride, int width, int height) {
    int sum = 0;
    for (int y = 0; y < height; ++y, a += a_stride, b += b_stride) {
        // The samples promote to int, so a negative difference survives. An int holds 33,025
        // squares of 255, which bounds the generic sizes.
        for (int x = 0; x < width; ++x) sum += (a[x] - b[x]) * (a[x] - b[x]);
    }
    return sum;
}

}  // namespace

template <int Width, int Height>
int sad_c(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride) {
    return sad_rows(a, a_stride, b, b_stride, Width, Height);
}

int sad_wxh_c(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride, int width, int height) {
    return sad_rows(a, a_stride, b, b_stride, width, height);
}

void sad_16x16_quadrants_c(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride, uint16_t sums[4]) {
    for (int q = 0; q < 4; ++q) {
        // Bit 1 of q selects the lower half and bit 0 the right one: q = 2 starts 8 rows down at
        // column 0.
        const int offset_a = 8 * (q >> 1) * a_stride + 8 * (q & 1);
        const int offset_b = 8 * (q >> 1) * b_stride + 8 * (q & 1);
        sums[q] = static_cast<uint16_t>(sad_rows(a + offset_a, a_stride, b + offset_b, b_stride, 8, 8));
    }
}

int sad_16x16_below_c(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride, int limit) {
    constexpr int kRowsPerCheck = 4;
    int sum = 0;
    for (int y = 0; y < 16; y += kRowsPerCheck) {
        sum += sad_rows(a + y * a_stride, a_stride, b + y * b_stride, b_stride, 16, kRowsPerCheck);
        // The sum never shrinks, so stopping cannot hide a total below the limit. With every
        // difference 10 and a limit of 1000, it returns 1280 after eight rows, not 2560.
        if (sum >= limit) break;
    }
    return sum;
}

template <int Width, int Height>
int ssd_c(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride) {
    return ssd_rows(a, a_stride, b, b_stride, Width, Height);
}

int ssd_wxh_c(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride, int width, int height) {
    return ssd_rows(a, a_stride, b, b_stride, width, height);
}

#define ORBU_DISTORTION_SIZE(W, H)                                      \
    template int sad_c<W, H>(const uint8_t*, int, const uint8_t*, int); \
    template int ssd_c<W, H>(const uint8_t*, int, const uint8_t*, int);
ORBU_DISTORTION_SIZE(16, 16)
ORBU_DISTORTION_SIZE(16, 8)
ORBU_DISTORTION_SIZE(8, 16)
ORBU_DISTORTION_SIZE(8, 8)
ORBU_DISTORTION_SIZE(8, 4)
ORBU_DISTORTION_SIZE(4, 8)
ORBU_DISTORTION_SIZE(4, 4)
#undef ORBU_DISTORTION_SIZE

}  // namespace orbu
