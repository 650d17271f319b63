// Small generated pictures for encoder tests: each scene is a pure function of its kind, size, picture index and seed,
// so that a test can draw the same picture twice.
#pragma once

#include <cstdint>
#include <vector>

enum class scene_kind {
    gradient,         // smooth ramps that drift
    moving_shapes,    // a square and a disc crossing a ramp
    noise,            // uniform random samples
    fade,             // a texture that brightens from black
    flat,             // one grey
    black_and_white,  // 8x8 tiles of 0 and 255
    fast_pan,         // a texture sliding by (13, -9) samples a picture, out of the picture and in again
    colour_change,    // a still luma texture whose colours change with every picture
    smooth_pan,       // a smooth texture moving by (5, -3) samples a picture
    fractional_pan,   // the same texture moving by (3/4, -1/2) of a sample a picture
    textured_fade     // the same texture, still, brightening from dark
};

// One 4:2:0 picture in a buffer of its own, with chosen strides and an offset that can misalign its planes.
struct scene_picture {
    int width = 0;
    int height = 0;
    int stride = 0;  // luma; chroma has half
    std::vector<uint8_t> storage;
    uint8_t* y = nullptr;
    uint8_t* u = nullptr;
    uint8_t* v = nullptr;
};

// `stride` 0 means the width; `misalign` shifts every plane by that many bytes from a 16-byte boundary.
scene_picture draw_scene(scene_kind kind, int width, int height, int index, uint32_t seed, int stride = 0,
                         int misalign = 0);

// The picture's samples without padding: luma, then Cb, then Cr.
std::vector<uint8_t> packed_planes(const scene_picture& picture);
