/*
 * Sizes one allocation for three padded planes and finds each plane's first sample in it. Both
 * functions must agree on the layout: lead bytes, padded luma, then Cb and Cr.
 */
#include "h264/core/records/frame_geometry.h"

namespace orbu {

namespace {

constexpr int round_up(int value, int unit) { return (value + unit - 1) / unit * unit; }

// Where the luma origin lies past the start of a buffer: the first 16-byte boundary after the top-left border.
size_t luma_lead(const frame_geometry& g) {
    const size_t border = size_t(g.pad_y) * size_t(g.plane_stride) + size_t(g.pad_x);
    // Ranges over 1..16, never 0, which the 16 spare bytes in plane_size cover.
    return 16 - border % 16;
}

}  // namespace

frame_geometry derive_geometry(const orbu_params& params) {
    const bool fields = (params.Feature & FEATURE_FIELD_CODING) != 0;
    frame_geometry g{};
    g.coded_width = round_up(params.nWidth, 16);
    // With field coding each field needs whole macroblock rows, so a height of 720 becomes 736
    // instead of staying 720.
    g.coded_height = round_up(params.nHeight, fields ? 32 : 16);
    g.pad_x = 32;
    g.pad_y = fields ? 48 : 24;
    g.plane_stride = round_up(g.coded_width + 2 * g.pad_x, 16);
    g.plane_size = ((size_t(g.coded_height) + 2 * size_t(g.pad_y)) * size_t(g.plane_stride) + 16) * 3 / 2;
    g.mb_count = g.coded_width / 16 * (g.coded_height / 16);
    return g;
}

plane_origins locate_planes(const frame_geometry& g, uint8_t* buffer) {
    const size_t luma_area = (size_t(g.coded_height) + 2 * size_t(g.pad_y)) * size_t(g.plane_stride);
    uint8_t* const start = buffer + luma_lead(g);
    uint8_t* const u = start + luma_area + size_t(g.pad_y / 2) * size_t(g.plane_stride / 2) + size_t(g.pad_x / 2);
    // Half the stride and half the rows make each chroma plane a quarter of luma_area.
    return {start + size_t(g.pad_y) * size_t(g.plane_stride) + size_t(g.pad_x), u, u + luma_area / 4};
}

}  // namespace orbu
