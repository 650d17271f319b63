// A reference's full-sample luma plane with its three half-sample planes (8.4.2.2.1).
#pragma once

#include <cstddef>
#include <cstdint>

namespace orbu {

// 2 * (half a sample to the right) + (half a sample down).
enum : int { LUMA_FULL = 0, LUMA_VERTICAL_HALF = 1, LUMA_HORIZONTAL_HALF = 2, LUMA_CENTRE_HALF = 3, LUMA_PLANES = 4 };

struct luma_plane_set {
    uint8_t* planes[LUMA_PLANES];  // each at the top-left corner of its padded buffer
    int stride;
    int origin_x;  // the picture position of that corner
    int origin_y;
    int padded_height;
    bool holds_half_planes;  // this record has to give them back
    bool prepared_as_fields;

    // Where sample (x, y) of the picture lies in each of the planes.
    ptrdiff_t position(int x, int y) const { return ptrdiff_t{y - origin_y} * stride + (x - origin_x); }
};

}  // namespace orbu
