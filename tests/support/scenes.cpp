/*
 * Draws a 4:2:0 test picture into one zero-filled buffer. draw_scene lays out the three planes,
 * and draw_plane fills each from a formula over position, component and picture index, mostly
 * scaling chroma positions to luma units so that the patterns line up. Only the noise scene reads
 * the seed. packed_planes strips the padding again, so pictures that differ just in stride or
 * misalignment give equal bytes.
 */
#include "tests/support/scenes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct plane_view {
    uint8_t* data;
    int width;
    int height;
    int stride;
};

// A small linear congruential generator: the same samples on every platform.
struct lcg {
    uint32_t state;
    uint8_t next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<uint8_t>(state >> 24);
    }
};

uint8_t clip(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// A smooth texture at any position, in 16ths of a sample, from a table of its values at full samples interpolated
// bilinearly; integer arithmetic keeps it the same on every platform.
uint8_t smooth_texture(int x16, int y16) {
    static const auto table = [] {
        std::vector<uint8_t> t(256 * 256);
        lcg random{12345};
        std::vector<int> coarse(34 * 34);
        for (int& c : coarse) c = 48 + random.next() * 160 / 255;
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                // Each coarse cell covers 8x8 samples. The four weights sum to 64, so adding 32
                // rounds to nearest. Sample 255 lies in cell 31 and also reads point 32, which is
                // why the grid must reach past 32 points a side.
                const int cx = x / 8, cy = y / 8, fx = x % 8, fy = y % 8;
                const int a = coarse[cy * 34 + cx], b = coarse[cy * 34 + cx + 1];
                const int c = coarse[(cy + 1) * 34 + cx], d = coarse[(cy + 1) * 34 + cx + 1];
                t[y * 256 + x] =
                    uint8_t(((8 - fx) * (8 - fy) * a + fx * (8 - fy) * b + (8 - fx) * fy * c + fx * fy * d + 32) / 64);
            }
        }
        return t;
    }();
    // Splits a position into whole samples and sixteenths: 4108 is sample 256 and 12/16, which
    // blends columns 0 and 1 with weights 4 and 12, as the table wraps every 256 samples. The
    // weights of both axes multiply to a sum of 256, hence the 128 for rounding and the shift by
    // 8.
    const int x = x16 >> 4, y = y16 >> 4, fx = x16 & 15, fy = y16 & 15;
    auto at = [&](int u, int v) { return int{table[(v & 255) * 256 + (u & 255)]}; };
    return uint8_t(((16 - fx) * (16 - fy) * at(x, y) + fx * (16 - fy) * at(x + 1, y) + (16 - fx) * fy * at(x, y + 1) +
                    fx * fy * at(x + 1, y + 1) + 128) >>
                   8);
}

template <typename Sample>
void fill(plane_view plane, Sample sample) {
    // Calls sample once for each position, row by row; the noise generator's output depends on
    // that order. Bytes between width and stride keep the buffer's zeros.
    for (int y = 0; y < plane.height; ++y) {
        for (int x = 0; x < plane.width; ++x) plane.data[y * plane.stride + x] = sample(x, y);
    }
}

void draw_plane(scene_kind kind, plane_view p, int component, int index, uint32_t seed) {
    const int scale = component == 0 ? 1 : 2;  // chroma planes are half size
    switch (kind) {
        case scene_kind::gradient:
            fill(p, [&](int x, int y) { return clip(x * scale + 2 * y * scale + 3 * index + 40 * component); });
            break;
        case scene_kind::moving_shapes: {
            // Distances halve in chroma by integer division: at index 3 the square starts at x =
            // 15 in luma and 7 in chroma. Where the shapes meet the square wins, being tested
            // first.
            const int sx = (5 * index) / scale, sy = (3 * index) / scale, side = std::max(2, 20 / scale);
            const int cx = p.width - 1 - (4 * index) / scale, cy = p.height / 2, r = std::max(2, 12 / scale);
            fill(p, [&](int x, int y) {
                if (x >= sx && x < sx + side && y >= sy && y < sy + side) return clip(220 - 60 * component);
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) return clip(30 + 80 * component);
                return clip(64 + x * scale / 2 + y * scale / 3 + 16 * component);
            });
            break;
        }
        case scene_kind::noise: {
            // Index and component enter the start state, so that one seed gives different noise to
            // each plane and picture.
            lcg random{seed * 2654435761u + uint32_t(index) * 40503u + uint32_t(component) * 977u};
            fill(p, [&](int, int) { return random.next(); });
            break;
        }
        case scene_kind::fade:
            fill(p, [&](int x, int y) {
                const int texture = component == 0 ? 128 + ((x * 7 + y * 13) % 64) : 128 + ((x + y) % 16) - 8;
                // Only luma fades: a texture value of 160 gives 0 at index 0, 40 at index 4 and
                // 160 from index 16 on.
                return clip(component == 0 ? texture * std::min(index, 16) / 16 : texture);
            });
            break;
        case scene_kind::flat: fill(p, [&](int, int) { return uint8_t(component == 0 ? 120 : 128); }); break;
        case scene_kind::black_and_white:
            fill(p, [&](int x, int y) { return uint8_t(((x * scale / 8 + y * scale / 8 + index) & 1) ? 255 : 0); });
            break;
        case scene_kind::fast_pan:
            fill(p, [&](int x, int y) {
                const int u = x * scale + 13 * index, v = y * scale - 9 * index;
                return clip(128 + ((u * 5 + v * 3) % 41) + ((u / 8 + v / 8) & 1 ? 40 : -40) + 20 * component);
            });
            break;
        case scene_kind::smooth_pan:
        case scene_kind::fractional_pan: {
            // In 16ths of a sample per picture.
            const int step_x = kind == scene_kind::smooth_pan ? 80 : 12,
                      step_y = kind == scene_kind::smooth_pan ? -48 : -8;
            fill(p, [&](int x, int y) {
                // 4096 is 256 whole samples, one period of the texture, so it changes no value; it
                // keeps vertical positions from going negative up to index 85 at -48 a picture.
                const uint8_t luma =
                    smooth_texture(16 * x * scale + step_x * index + 4096, 16 * y * scale + step_y * index + 4096);
                return component == 0 ? luma : clip(128 + (luma - 128) / 4 * (component == 1 ? 1 : -1));
            });
            break;
        }
        case scene_kind::textured_fade:
            fill(p, [&](int x, int y) {
                // Starts at 8/20 of the brightness and reaches all of it at index 12. Chroma
                // follows the dimmed luma: a texture value of 200 at index 0 gives luma 80 and
                // chroma 116 and 140.
                const int luma =
                    smooth_texture(16 * x * scale + 4096, 16 * y * scale + 4096) * std::min(8 + index, 20) / 20;
                return component == 0 ? uint8_t(luma) : clip(128 + (luma - 128) / 4 * (component == 1 ? 1 : -1));
            });
            break;
        case scene_kind::colour_change:
            fill(p, [&](int x, int y) {
                if (component == 0) return clip(96 + ((x * 3 + y * 5) % 32));
                // Repeats every three pictures: the base value runs 104, 128, 152 in U and 152,
                // 128, 104 in V.
                return clip(128 + (component == 1 ? 24 : -24) * ((index % 3) - 1) + ((x + y) % 4));
            });
            break;
    }
}

}  // namespace

scene_picture draw_scene(scene_kind kind, int width, int height, int index, uint32_t seed, int stride, int misalign) {
    scene_picture pic;
    pic.width = width;
    pic.height = height;
    pic.stride = stride ? stride : width;
    const size_t luma = size_t(pic.stride) * size_t(height);
    const size_t chroma = size_t(pic.stride / 2) * size_t(height / 2);
    // Each plane starts 16-byte aligned, then moves by `misalign`.
    auto round16 = [](size_t n) { return (n + 15) / 16 * 16; };
    // An 18x10 picture has 180 luma bytes, so U starts at 208, and its 45 chroma bytes put V at
    // 272. The 64 bytes added at the end cover up to 15 for aligning the base, which leaves room
    // for a misalign of up to 49.
    const size_t u_at = round16(luma + 16), v_at = u_at + round16(chroma + 16);
    pic.storage.assign(v_at + chroma + 64, 0);
    uint8_t* base = pic.storage.data();
    base += (16 - reinterpret_cast<uintptr_t>(base) % 16) % 16;
    // The plane pointers lead into storage's heap block: they stay valid when the picture is
    // moved, but a copy's pointers still lead to the original's buffer.
    pic.y = base + misalign;
    pic.u = base + u_at + misalign;
    pic.v = base + v_at + misalign;
    draw_plane(kind, {pic.y, width, height, pic.stride}, 0, index, seed);
    draw_plane(kind, {pic.u, width / 2, height / 2, pic.stride / 2}, 1, index, seed);
    draw_plane(kind, {pic.v, width / 2, height / 2, pic.stride / 2}, 2, index, seed);
    return pic;
}

std::vector<uint8_t> packed_planes(const scene_picture& pic) {
    std::vector<uint8_t> out;
    // Exact for even sizes: 16x16 gives 256 + 64 + 64 = 384 bytes.
    out.reserve(size_t(pic.width) * size_t(pic.height) * 3 / 2);
    auto append = [&out](const uint8_t* plane, int w, int h, int stride) {
        for (int y = 0; y < h; ++y) out.insert(out.end(), plane + size_t(y) * stride, plane + size_t(y) * stride + w);
    };
    append(pic.y, pic.width, pic.height, pic.stride);
    append(pic.u, pic.width / 2, pic.height / 2, pic.stride / 2);
    append(pic.v, pic.width / 2, pic.height / 2, pic.stride / 2);
    return out;
}
