/*
 * Computes frame sizes, margins and pixel aspects for resizing a picture. FitPicture turns the
 * source and target records into geometries without crops, resizes the picture by whichever size
 * and aspect the target gives, aligns both and writes the frame back with the leftover space as
 * margins. EstimateFrame works on the record directly and narrows the frame step by step until the
 * bit rate suffices. Both reject an empty source first and write their result only at the end. The
 * bits-per-pixel setting is read separately, and EstimateFrame takes its ratio as an argument.
 */
#include "profiles/output_size.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

using int64 = LONGLONG;

// Products that cannot trap: out-of-range inputs wrap instead.
int64 Times(int64 a, int64 b) { return int64(uint64_t(a) * uint64_t(b)); }

// Truncates toward zero; what no 64-bit integer holds becomes 0.
int64 Truncate(double value) {
    // The limit lies just below 2^63, since converting a larger double to int64 is undefined. The
    // test also catches the infinity or NaN that a zero divisor in SetSize produces.
    constexpr double kLimit = 9.2e18;
    return std::isfinite(value) && std::fabs(value) < kLimit ? int64(value) : 0;
}

// Negating in unsigned arithmetic also works for the lowest int64, whose positive counterpart does
// not fit the signed type.
uint64_t Magnitude(int64 value) { return value < 0 ? 0 - uint64_t(value) : uint64_t(value); }

// A picture in the working form: the display aspect stays pixelX * width : pixelY * height.
struct ResizeGeometry {
    int64 width, height;
    // The pixel pair is the shape of one pixel, the display pair that of the whole picture:
    // 720x576 with 16:15 pixels gives 11520:8640, which is 4:3.
    int64 pixel_x, pixel_y;
    int64 display_x, display_y;
};

enum class AspectMode { display, pixel };

ResizeGeometry GeometryOf(const AutoResizeRecord& r) {
    ResizeGeometry g{r.lWidth, r.lHeight, 0, 0, 0, 0};
    if (r.bDisplayAspect) {
        g.display_x = r.lAspectX;
        g.display_y = r.lAspectY;
        // A display aspect describes the uncropped picture, so this has to run before the crops
        // come off. For 720x576 at 4:3 it gives 2304:2160, which is 16:15.
        g.pixel_x = Times(r.lAspectX, r.lHeight);
        g.pixel_y = Times(r.lWidth, r.lAspectY);
    } else {
        g.pixel_x = r.lAspectX;
        g.pixel_y = r.lAspectY;
    }
    g.width -= int64(r.lCropLeft) + r.lCropRight;
    g.height -= int64(r.lCropUp) + r.lCropDown;
    // Cropping keeps the pixel shape but changes the display shape: 720x576 with 16:15 pixels,
    // cropped to 720x432, goes from 4:3 to 16:9.
    g.display_x = Times(g.pixel_x, g.width);
    g.display_y = Times(g.pixel_y, g.height);
    return g;
}

// Gives the geometry a width, a height or both, with an aspect term replaced where a or b is not 0. A missing
// dimension follows from the other and the aspect.
void SetSize(ResizeGeometry& g, AspectMode mode, int64 w, int64 h, int64 a, int64 b) {
    int64& x = mode == AspectMode::display ? g.display_x : g.pixel_x;
    int64& y = mode == AspectMode::display ? g.display_y : g.pixel_y;
    if (a) x = a;
    if (b) y = b;
    if (h == 0 && w > 0) {
        // Doubles keep the four-factor product from overflowing, and 0.5 rounds to nearest. A 4:3
        // picture given square pixels and width 640 gets 640 * 3 * 1 / (4 * 1) = 480.
        g.height = Truncate(
            double(w) * double(g.display_y) * double(g.pixel_x) / (double(g.display_x) * double(g.pixel_y)) + 0.5);
        g.width = w;
    } else if (w == 0 && h > 0) {
        g.width = Truncate(
            double(h) * double(g.display_x) * double(g.pixel_y) / (double(g.display_y) * double(g.pixel_x)) + 0.5);
        g.height = h;
    } else {
        if (w) g.width = w;
        if (h) g.height = h;
        // With the size fixed, the pair that the mode does not name is recomputed, or the two
        // aspects would contradict each other.
        if (mode == AspectMode::display) {
            g.pixel_x = Times(g.display_x, g.height);
            g.pixel_y = Times(g.display_y, g.width);
        } else {
            g.display_x = Times(g.pixel_x, g.width);
            g.display_y = Times(g.pixel_y, g.height);
        }
    }
}

// Fits the picture into the frame under the frame's aspect. A frame with one dimension takes the other from the
// fitted picture.
void FitWithAspect(ResizeGeometry& picture, ResizeGeometry& frame, AspectMode mode) {
    const int64 a = mode == AspectMode::display ? frame.display_x : frame.pixel_x;
    const int64 b = mode == AspectMode::display ? frame.display_y : frame.pixel_y;
    if (frame.width != 0 && frame.height != 0) {
        // The trial runs on a copy because fitting by height must start from the unchanged
        // picture. A 4:3 picture in a 640x360 frame of square pixels would be 480 high at full
        // width, so it is fitted by height and becomes 480x360.
        ResizeGeometry by_width = picture;
        SetSize(by_width, mode, frame.width, 0, a, b);
        if (frame.height >= by_width.height)
            picture = by_width;
        else
            SetSize(picture, mode, 0, frame.height, a, b);
    } else if (frame.width != 0) {
        SetSize(picture, mode, frame.width, 0, a, b);
        frame.height = picture.height;
    } else {
        SetSize(picture, mode, 0, frame.height, a, b);
        frame.width = picture.width;
    }
}

void Align(ResizeGeometry& g) {
    // Rounds to the nearest multiple, halves upward: width 712 becomes 720 and 711 becomes 704,
    // while height 540 becomes 544.
    g.width = (g.width + 8) & ~int64(15);
    g.height = (g.height + 4) & ~int64(7);
    ReduceAspect(g.pixel_x, g.pixel_y);
    ReduceAspect(g.display_x, g.display_y);
}

bool HasPicture(const AutoResizeRecord& r) {
    if (!r.lAspectX || !r.lAspectY || !r.lWidth || !r.lHeight) return false;
    // The subtraction is done in 64 bits, so extreme LONG crops cannot overflow.
    return int64(r.lWidth) - r.lCropLeft - r.lCropRight > 0 && int64(r.lHeight) - r.lCropUp - r.lCropDown > 0;
}

}  // namespace

void ReduceAspect(LONGLONG& x, LONGLONG& y) {
    if (x == 0 || y == 0) return;
    uint64_t a = Magnitude(x), b = Magnitude(y);
    while (b) a = std::exchange(b, a % b);
    x /= int64(a);
    y /= int64(a);
    // Halving drops remainders, so the ratio may shift slightly: 1001:900 becomes 500:450, then
    // 250:225. A term of 1 stays 1, so neither reaches 0.
    while (x >= 256 || y >= 256) {
        if (x >= 2) x /= 2;
        if (y >= 2) y /= 2;
    }
}

HRESULT FitPicture(const AutoResizeRecord& source, AutoResizeRecord* target) {
    if (!target) return E_POINTER;
    if (!HasPicture(source)) return E_INVALIDARG;
    ResizeGeometry picture = GeometryOf(source);
    ResizeGeometry frame = GeometryOf(*target);
    // A target with a display aspect and just one dimension also ends here, because GeometryOf
    // multiplies one of the pixel terms by the missing dimension.
    if ((frame.pixel_x == 0) != (frame.pixel_y == 0)) return E_INVALIDARG;

    const bool has_size = frame.width != 0 || frame.height != 0;
    const bool has_display = frame.display_x != 0 || frame.display_y != 0;
    const bool has_pixel = frame.pixel_x != 0 || frame.pixel_y != 0;
    if (has_size && has_pixel) {
        FitWithAspect(picture, frame, AspectMode::pixel);
    } else if (has_size && has_display) {
        FitWithAspect(picture, frame, AspectMode::display);
    } else if (has_size) {
        // A size without an aspect stretches the picture and keeps its display shape: 4:3 at
        // 720x480 ends up with 8:9 pixels. Copying the picture to the frame leaves no margins.
        SetSize(picture, AspectMode::display, frame.width, frame.height, 0, 0);
        frame = picture;
    } else {
        if (has_display && !has_pixel)
            SetSize(picture, AspectMode::display, picture.width, 0, frame.display_x, frame.display_y);
        else if (has_pixel && !has_display)
            SetSize(picture, AspectMode::pixel, picture.width, 0, frame.pixel_x, frame.pixel_y);
        frame = picture;
    }
    // Both are aligned before the margins are taken, so the differences are multiples of 16 and 8
    // and halve evenly.
    Align(picture);
    Align(frame);

    *target = {
        .lWidth = LONG(frame.width),
        .lHeight = LONG(frame.height),
        .lCropUp = LONG((frame.height - picture.height) / 2),
        .lCropDown = LONG((frame.height - picture.height) / 2),
        .lCropLeft = LONG((frame.width - picture.width) / 2),
        .lCropRight = LONG((frame.width - picture.width) / 2),
        .bDisplayAspect = 0,
        .lAspectX = LONG(frame.pixel_x),
        .lAspectY = LONG(frame.pixel_y),
    };
    return S_OK;
}

HRESULT EstimateFrame(const AutoResizeRecord& source, LONG bitrate, double frame_rate, LONG max_width,
                      double bits_per_pixel, bool h264, AutoResizeRecord* result) {
    if (!result) return E_POINTER;
    if (!HasPicture(source)) return E_INVALIDARG;
    int64 aspect_x = source.lAspectX, aspect_y = source.lAspectY;
    if (source.bDisplayAspect) {
        aspect_x = int64(source.lHeight) * source.lAspectX;
        aspect_y = int64(source.lWidth) * source.lAspectY;
    }
    const double bits_per_frame = double(bitrate) / frame_rate;
    const int64 visible_width = int64(source.lWidth) - source.lCropRight - source.lCropLeft;
    const int64 visible_height = int64(source.lHeight) - source.lCropDown - source.lCropUp;
    // The visible shares stay constant, so the source's crops scale with each width tried.
    const double fx = double(visible_width) / source.lWidth;
    const double fy = double(visible_height) / source.lHeight;
    const double height_per_width = 1 / (double(source.lWidth) / source.lHeight);

    constexpr int64 kNarrowest = 16;
    int64 height = source.lHeight;
    double visible_w = source.lWidth * fx, visible_h = source.lHeight * fy;
    auto try_width = [&](int64 w) {
        height = Truncate(height_per_width * double(w));
        visible_w = double(w) * fx;
        visible_h = double(height) * fy;
    };
    // The cap applies before rounding down, so a max_width of 700 starts at 688, not 704.
    int64 width = std::min<int64>(int64(source.lWidth) + 8, max_width) & ~int64(15);
    while (width > kNarrowest) {
        try_width(width);
        // The loop stops with height and visible size matching this width. For an uncropped
        // 720x576 source at 1000000 bits per second, 25 frames and 0.2 bits per pixel, 512x409
        // gets 0.191 and fails, while 496x396 gets 0.204 and is taken.
        if (bits_per_frame / (visible_h * visible_w) >= bits_per_pixel) break;
        width -= 16;
    }
    // The narrowest frame gets a height of its own.
    if (width <= kNarrowest) {
        width = kNarrowest;
        try_width(width);
    }
    ReduceAspect(aspect_x, aspect_y);

    const int64 out_width = (width + 8) & ~int64(15);
    int64 out_height = h264 ? (height + 4) & ~int64(7) : (height + 8) & ~int64(15);
    // A very flat picture could round to height 0, so one alignment unit is the minimum.
    out_height = std::max<int64>(out_height, h264 ? 8 : 16);
    // Rounding can make the frame lower than the picture, as when 409 becomes 408, and the cap
    // keeps the margins from going negative.
    visible_w = std::min(visible_w, double(out_width));
    visible_h = std::min(visible_h, double(out_height));

    *result = {
        .lWidth = LONG(out_width),
        .lHeight = LONG(out_height),
        .lCropUp = LONG((out_height - Truncate(visible_h)) / 2),
        .lCropDown = LONG((out_height - Truncate(visible_h)) / 2),
        .lCropLeft = LONG((out_width - Truncate(visible_w)) / 2),
        .lCropRight = LONG((out_width - Truncate(visible_w)) / 2),
        .bDisplayAspect = 0,
        .lAspectX = LONG(aspect_x),
        .lAspectY = LONG(aspect_y),
    };
    return S_OK;
}

double BitsPerPixelOverride(bool h264) {
    // The setting is read up to its 31st character.
    constexpr DWORD kSettingCapacity = 32;
    char text[kSettingCapacity] = {};
    // A file name without a path makes Windows look in its own directory.
    GetPrivateProfileStringA("VexaDigitalUI", h264 ? "dAVCBPP" : "dMPEG4BPP", "", text, sizeof(text),
                             "VexaDigital.ini");
    double value = std::strtod(text, nullptr);
    // Negative numbers, NaN and text without a leading number all end up as 0.
    return value > 0 ? value : 0;
}
