// The coded picture size, and where the planes lie in a padded picture buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "h264/orbu.h"

namespace orbu {

// How far a predicted block may lie outside the picture, in luma samples. Beyond it every sample repeats the edge.
constexpr int mv_margin = 19;

// Luma figures; chroma has half of each.
struct frame_geometry {
    int coded_width;
    int coded_height;
    int pad_x;
    int pad_y;
    int plane_stride;
    size_t plane_size;  // bytes of a buffer for all three planes
    int mb_count;
};

frame_geometry derive_geometry(const orbu_params& params);

struct plane_origins {
    uint8_t* y;  // 16-byte aligned
    uint8_t* u;
    uint8_t* v;
};

// Sample (0, 0) of each plane in a buffer of plane_size bytes.
plane_origins locate_planes(const frame_geometry& geometry, uint8_t* buffer);

}  // namespace orbu
