// Slots that work on whole planes: half-sample interpolation and edge replication.
#pragma once

#include <cstdint>

namespace orbu {

/// The work row of `hpel_filter` needs this many entries beyond the width.
inline constexpr int HPEL_WORK_ROW_EXTRA = 8;

/// Makes the horizontal, vertical and centre half-sample planes (b, h and j of H.264 8.4.2.2.1), and a copy of the
/// source in `full` unless that is null. Reads 2 samples left of the area, up to 9 right of it, 2 rows above and 3
/// below. For widths that are multiples of 16, `vertical`, `dst_stride` and `work_row` must be multiples of 16 too,
/// and the work row needs `width + HPEL_WORK_ROW_EXTRA` entries.
using hpel_filter_kernel = void(const uint8_t* src, int src_stride, int width, int height, uint8_t* full,
                                uint8_t* horizontal, uint8_t* vertical, uint8_t* centre, int dst_stride,
                                int16_t* work_row);
inline hpel_filter_kernel* hpel_filter = nullptr;

/// Repeats a plane's outermost samples into the `pad_x` columns and `pad_y` rows on each side of it.
using plane_pad_kernel = void(uint8_t* origin, int width, int height, int stride, int pad_x, int pad_y);
inline plane_pad_kernel* plane_pad = nullptr;

/// Copies a plane into one at least as large, repeating its last column and last row into the rest.
using plane_copy_padded_kernel = void(const uint8_t* src, int width, int height, int src_stride, uint8_t* dst,
                                      int dst_width, int dst_height, int dst_stride);
inline plane_copy_padded_kernel* plane_copy_padded = nullptr;

// The members, for the dispatch list and its tests. The SIMD members of `hpel_filter` hand every width that is not
// a multiple of 16 to the plain one.
void hpel_filter_c(const uint8_t* src, int src_stride, int width, int height, uint8_t* full, uint8_t* horizontal,
                   uint8_t* vertical, uint8_t* centre, int dst_stride, int16_t* work_row);
void hpel_filter_mmx(const uint8_t* src, int src_stride, int width, int height, uint8_t* full, uint8_t* horizontal,
                     uint8_t* vertical, uint8_t* centre, int dst_stride, int16_t* work_row);
void hpel_filter_sse2(const uint8_t* src, int src_stride, int width, int height, uint8_t* full, uint8_t* horizontal,
                      uint8_t* vertical, uint8_t* centre, int dst_stride, int16_t* work_row);
void plane_pad_c(uint8_t* origin, int width, int height, int stride, int pad_x, int pad_y);
void plane_copy_padded_c(const uint8_t* src, int width, int height, int src_stride, uint8_t* dst, int dst_width,
                         int dst_height, int dst_stride);

}  // namespace orbu
