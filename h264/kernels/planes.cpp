/*
 * Makes half-sample planes and repeats plane edges in plain C++, one row at a time. For
 * interpolation, each source row is filtered across for the horizontal samples and down into
 * unrounded 16-bit sums in the caller's work row. The vertical and the centre samples both come
 * from those sums, so the sums must be stored first. The two edge functions widen rows before they
 * copy whole rows, which gives the corners their values.
 */
#include "h264/kernels/planes.h"

#include <cstring>

#include "h264/kernels/integer_math.h"

namespace orbu {
namespace {

// The six-tap filter of 8.4.2.2.1.
template <class Value>
constexpr int six_tap(Value a, Value b, Value c, Value d, Value e, Value f) {
    return a - 5 * b + 20 * c + 20 * d - 5 * e + f;
}

void horizontal_row(const uint8_t* __restrict s, int width, uint8_t* __restrict h) {
    for (int x = 0; x < width; ++x) {
        h[x] = static_cast<uint8_t>(
            enc_clip255((six_tap(s[x - 2], s[x - 1], s[x], s[x + 1], s[x + 2], s[x + 3]) + 16) >> 5));
    }
}

/// The unrounded vertical sums of columns -2 .. width + 2, stored from t[0].
void vertical_sums(const uint8_t* __restrict s, int stride, int width, int16_t* __restrict t) {
    // A centre sample takes the sums from two columns left to three right of it, hence width + 5
    // entries; column x lies at t[x + 2]. A sum runs from -2550 to 10710, which int16_t holds.
    for (int x = -2; x < width + 3; ++x) {
        t[x + 2] = static_cast<int16_t>(
            six_tap(s[x - 2 * stride], s[x - stride], s[x], s[x + stride], s[x + 2 * stride], s[x + 3 * stride]));
    }
}

void vertical_and_centre_rows(const int16_t* __restrict t, int width, uint8_t* __restrict v, uint8_t* __restrict c) {
    for (int x = 0; x < width; ++x) v[x] = static_cast<uint8_t>(enc_clip255((t[x + 2] + 16) >> 5));
    for (int x = 0; x < width; ++x) {
        // Each pass scales by 32, so the shift is 10: samples of 100 give sums of 3200, and
        // (102400 + 512) >> 10 is 100.
        c[x] = static_cast<uint8_t>(
            enc_clip255((six_tap(t[x], t[x + 1], t[x + 2], t[x + 3], t[x + 4], t[x + 5]) + 512) >> 10));
    }
}

}  // namespace

void hpel_filter_c(const uint8_t* src, int src_stride, int width, int height, uint8_t* full, uint8_t* horizontal,
                   uint8_t* vertical, uint8_t* centre, int dst_stride, int16_t* work_row) {
    // A negative width would turn into a huge size in memcpy.
    if (width < 1) return;
    for (int y = 0; y < height; ++y, src += src_stride) {
        const int row = y * dst_stride;
        if (full) std::memcpy(full + row, src, width);
        horizontal_row(src, width, horizontal + row);
        vertical_sums(src, src_stride, width, work_row);
        vertical_and_centre_rows(work_row, width, vertical + row, centre + row);
    }
}

void plane_pad_c(uint8_t* origin, int width, int height, int stride, int pad_x, int pad_y) {
    if (width < 1 || height < 1) return;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = origin + y * stride;
        std::memset(row - pad_x, row[0], pad_x);
        std::memset(row + width, row[width - 1], pad_x);
    }
    // The side columns are filled by now, so the rows copied above and below bring the corners
    // along: width 16 with pad_x 4 copies 24 samples.
    const int extended = width + 2 * pad_x;
    const uint8_t* first = origin - pad_x;
    const uint8_t* last = first + (height - 1) * stride;
    for (int y = 1; y <= pad_y; ++y) {
        std::memcpy(origin - pad_x - y * stride, first, extended);
        std::memcpy(origin - pad_x + (height - 1 + y) * stride, last, extended);
    }
}

void plane_copy_padded_c(const uint8_t* src, int width, int height, int src_stride, uint8_t* dst, int dst_width,
                         int dst_height, int dst_stride) {
    if (width < 1 || height < 1) return;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = dst + y * dst_stride;
        std::memcpy(row, src + y * src_stride, width);
        if (dst_width > width) std::memset(row + width, row[width - 1], dst_width - width);
    }
    for (int y = height; y < dst_height; ++y)
        std::memcpy(dst + y * dst_stride, dst + (height - 1) * dst_stride, dst_width);
}

}  // namespace orbu
