// Padded planes against the picture they stand for: every sample of a border is the nearest edge sample, and every
// half sample is the six-tap filter of ITU-T H.264 8.4.2.2.1 evaluated here directly on the edge-extended picture.
#include "h264/core/prediction/reference_planes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "h264/core/records/enc_context.h"
#include "h264/kernels/registry.h"

namespace orbu {
namespace {

// A source picture that is no multiple of 16 in either direction.
constexpr int kWidth = 40;
// Its half, 13, is the number of chroma rows, so the last valid chroma row is 12.
constexpr int kHeight = 26;

// Builds just enough encoder state to prepare one picture without opening an encoder. The context
// and the picture point at each other's storage (cur_picture, frame, hpel_row), so the scene must
// stay where it was constructed.
struct plane_scene {
    std::unique_ptr<enc_context> enc = std::make_unique<enc_context>();
    mem_account account{};
    std::vector<int16_t> hpel_row;
    picture pic{};
    uint8_t* buffer = nullptr;

    explicit plane_scene(uint32_t features) {
        dsp_init_emms();
        dsp_dispatch_init(dsp_registry);
        orbu_params& p = enc->params;
        p.nWidth = kWidth;
        p.nHeight = kHeight;
        // Ten bytes wider than the picture, so that code which steps by the width instead of the
        // stride reads the wrong samples.
        p.nStride = kWidth + 10;
        p.Feature = features;
        // Must follow the parameters above, and everything below takes its sizes from the result.
        enc->geometry = derive_geometry(p);
        const frame_geometry& g = enc->geometry;
        // Exactly one set of three half planes, and below a single full plane, so that a buffer
        // kept too long leaves the pool empty. The checks are non-fatal because GoogleTest's fatal
        // assertions cannot be used in a constructor.
        EXPECT_EQ(buffer_pool_create(account, enc->store.pools.half_planes, 3, g.plane_size), 0);
        EXPECT_EQ(buffer_pool_create(account, enc->store.pools.planes, 1, g.plane_size), 0);
        hpel_row.resize(g.plane_stride);
        enc->mb.hpel_row = hpel_row.data();

        // Zeroed memory is part of the tests: a border that still reads 0 has not been padded.
        buffer = static_cast<uint8_t*>(mem_alloc_zeroed(g.plane_size, account));
        const plane_origins origins = locate_planes(g, buffer);
        pic.rec_y = origins.y;
        pic.rec_u = origins.u;
        pic.rec_v = origins.v;
        pic.rec_stride = g.plane_stride;
        pic.width = g.coded_width;
        pic.height = g.coded_height;
        pic.pad_x = g.pad_x;
        pic.pad_y = g.pad_y;
        // The picture is its own frame.
        pic.frame = &pic;
        pic.pic_flags = PIC_REFERENCE;
        std::mt19937 random(5);
        // Fills the coded area only; the border is left for the code under test.
        for (int y = 0; y < pic.height; ++y) {
            for (int x = 0; x < pic.width; ++x) pic.rec_y[y * pic.rec_stride + x] = static_cast<uint8_t>(random());
        }
        enc->cur_picture = &pic;
    }
    ~plane_scene() {
        // The three half planes go back to their pool before it is destroyed. LUMA_FULL is left
        // out because it does not belong to that pool.
        for (const int plane : {LUMA_VERTICAL_HALF, LUMA_HORIZONTAL_HALF, LUMA_CENTRE_HALF}) {
            buffer_pool_give(enc->store.pools.half_planes, pic.luma_planes.planes[plane]);
        }
        buffer_pool_give(enc->store.pools.planes, pic.src_buffer);
        buffer_pool_destroy(enc->store.pools.half_planes);
        buffer_pool_destroy(enc->store.pools.planes);
        mem_free_aligned(buffer);
    }

    // The reconstruction extended without end by its edge samples.
    int sample(int x, int y) const {
        // Clamping each coordinate separately gives corners as well as edges: (-5, -7) becomes (0,
        // 0).
        return pic.rec_y[std::clamp(y, 0, pic.height - 1) * pic.rec_stride + std::clamp(x, 0, pic.width - 1)];
    }
};

// The weights add up to 32, so one pass is normalised by a shift of 5 and two passes by a shift of
// 10. A flat area of 100 gives 3200, and (3200 + 16) >> 5 is 100 again.
int six_tap(int a, int b, int c, int d, int e, int f) { return a - 5 * b + 20 * c + 20 * d - 5 * e + f; }
int clip(int v) { return std::clamp(v, 0, 255); }

TEST(ReferencePlanes, HalfSamplesEqualTheSixTapFilterOverTheWholeBorder) {
    plane_scene scene(FEATURE_HALF_SAMPLE);
    reference_prepare(*scene.enc, scene.pic);
    const luma_plane_set& set = scene.pic.luma_planes;
    // Fatal, since the loop below reads through the half plane pointers.
    ASSERT_TRUE(set.holds_half_planes);
    const auto s = [&](int x, int y) { return scene.sample(x, y); };
    // b and h unrounded, then j from six unrounded h (or b; both give the same).
    const auto b1 = [&](int x, int y) {
        return six_tap(s(x - 2, y), s(x - 1, y), s(x, y), s(x + 1, y), s(x + 2, y), s(x + 3, y));
    };
    const auto h1 = [&](int x, int y) {
        return six_tap(s(x, y - 2), s(x, y - 1), s(x, y), s(x, y + 1), s(x, y + 2), s(x, y + 3));
    };
    const int pad_x = scene.pic.pad_x;
    const int pad_y = scene.pic.pad_y;
    // Covers the entire border, out to its last row and column. There the filter taps reach up to
    // three samples past the padding, and the planes must still hold what an endlessly extended
    // picture would give.
    for (int y = -pad_y; y < scene.pic.height + pad_y; ++y) {
        for (int x = -pad_x; x < scene.pic.width + pad_x; ++x) {
            // One offset serves all four planes, which therefore share a layout.
            const ptrdiff_t at = set.position(x, y);
            ASSERT_EQ(set.planes[LUMA_FULL][at], s(x, y)) << x << "," << y;
            ASSERT_EQ(set.planes[LUMA_HORIZONTAL_HALF][at], clip((b1(x, y) + 16) >> 5)) << x << "," << y;
            ASSERT_EQ(set.planes[LUMA_VERTICAL_HALF][at], clip((h1(x, y) + 16) >> 5)) << x << "," << y;
            // Works on the unrounded, unclipped h values; rounding them first would change the
            // result. 512 is half of the final divisor 1024.
            const int j1 = six_tap(h1(x - 2, y), h1(x - 1, y), h1(x, y), h1(x + 1, y), h1(x + 2, y), h1(x + 3, y));
            ASSERT_EQ(set.planes[LUMA_CENTRE_HALF][at], clip((j1 + 512) >> 10)) << x << "," << y;
        }
    }
}

// The pool holds one set: preparing the frame again must give its set back before it takes one.
TEST(ReferencePlanes, PreparingAgainGivesBackTheHalfPlanesItHeld) {
    plane_scene scene(FEATURE_HALF_SAMPLE);
    reference_prepare(*scene.enc, scene.pic);
    // A top of 0 means that the pool has nothing left to hand out.
    EXPECT_EQ(scene.enc->store.pools.half_planes.top, 0);
    reference_set_structure(*scene.enc, scene.pic, false);  // already a frame
    reference_prepare_frame(*scene.enc, scene.pic);
    // Still empty: the frame holds one set again, neither leaked nor left in the pool.
    EXPECT_EQ(scene.enc->store.pools.half_planes.top, 0);
    EXPECT_TRUE(scene.pic.luma_planes.holds_half_planes);
    EXPECT_FALSE(scene.pic.luma_planes.prepared_as_fields);
    EXPECT_NE(scene.pic.luma_planes.planes[LUMA_CENTRE_HALF], nullptr);
}

TEST(ReferencePlanes, WithoutHalfSampleSearchOnlyTheBorderIsFilled) {
    plane_scene scene(0);
    reference_prepare(*scene.enc, scene.pic);
    const luma_plane_set& set = scene.pic.luma_planes;
    EXPECT_FALSE(set.holds_half_planes);
    EXPECT_EQ(set.planes[LUMA_CENTRE_HALF], nullptr);
    // Left of and above the picture, so the nearest sample is the top-left one; the next check
    // reaches past the right edge within row 2.
    EXPECT_EQ(set.planes[LUMA_FULL][set.position(-5, -7)], scene.sample(0, 0));
    EXPECT_EQ(set.planes[LUMA_FULL][set.position(scene.pic.width + 3, 2)], scene.sample(scene.pic.width - 1, 2));
}

TEST(ReferencePlanes, APictureNobodyRefersToIsNeitherPaddedNorFiltered) {
    plane_scene scene(FEATURE_HALF_SAMPLE);
    // Cleared before the call, because the constructor marks the picture as a reference.
    scene.pic.pic_flags = 0;
    reference_prepare(*scene.enc, scene.pic);
    EXPECT_FALSE(scene.pic.luma_planes.holds_half_planes);
    // The samples just left of and just above the picture keep the zero from the allocation.
    EXPECT_EQ(scene.pic.rec_y[-1], 0);
    EXPECT_EQ(scene.pic.rec_y[-scene.pic.rec_stride], 0);
}

TEST(PictureImport, ExtendsTheCallersPictureToTheCodedSizeAndPadsIt) {
    // Each pass builds a new scene, as the pool has one plane and the import keeps it in
    // src_buffer until the scene ends.
    for (const bool black_and_white : {false, true}) {
        plane_scene scene(0);
        scene.enc->params.isBlackAndWhite = black_and_white;
        const int stride = scene.enc->params.nStride;
        std::vector<uint8_t> y(stride * kHeight);
        // 25 * 26 / 2 = 325 bytes, 13 rows of half the caller's stride.
        std::vector<uint8_t> u(stride / 2 * kHeight / 2);
        std::vector<uint8_t> v(stride / 2 * kHeight / 2);
        std::mt19937 random(9);
        for (auto* plane : {&y, &u, &v}) {
            for (uint8_t& sample : *plane) sample = static_cast<uint8_t>(random());
        }
        // These point at the caller's planes until the import, which replaces them with pointers
        // into a padded buffer of its own.
        scene.pic.src_y = y.data();
        scene.pic.src_u = u.data();
        scene.pic.src_v = v.data();
        picture_import(*scene.enc);
        const picture& pic = scene.pic;
        ASSERT_NE(pic.src_buffer, nullptr);
        ASSERT_EQ(pic.src_stride, scene.enc->geometry.plane_stride);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pic.src_y) % 16, 0u);
        for (int row = -pic.pad_y; row < pic.height + pic.pad_y; ++row) {
            for (int column = -pic.pad_x; column < pic.width + pic.pad_x; ++column) {
                // Clamps to the caller's 40 by 26, not to the coded size, so the samples added to
                // complete the last macroblocks and those of the border both repeat the caller's
                // last row and column.
                const int from = std::clamp(row, 0, kHeight - 1) * stride + std::clamp(column, 0, kWidth - 1);
                ASSERT_EQ(pic.src_y[row * pic.src_stride + column], y[from]) << column << "," << row;
            }
        }
        const int chroma_stride = pic.src_stride / 2;
        // Chroma has half the padding and half the stride of luma, and its edges clamp to column
        // 19 and row 12.
        for (int row = -pic.pad_y / 2; row < (pic.height + pic.pad_y) / 2; ++row) {
            for (int column = -pic.pad_x / 2; column < (pic.width + pic.pad_x) / 2; ++column) {
                const int from =
                    std::clamp(row, 0, kHeight / 2 - 1) * (stride / 2) + std::clamp(column, 0, kWidth / 2 - 1);
                // In black and white the caller's chroma is ignored and every sample is the
                // neutral 128, although u and v hold random values.
                const int expected_u = black_and_white ? 128 : u[from];
                const int expected_v = black_and_white ? 128 : v[from];
                ASSERT_EQ(pic.src_u[row * chroma_stride + column], expected_u) << column << "," << row;
                ASSERT_EQ(pic.src_v[row * chroma_stride + column], expected_v) << column << "," << row;
            }
        }
    }
}

}  // namespace
}  // namespace orbu
