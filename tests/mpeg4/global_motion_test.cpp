// Global motion: the warp against a direct evaluation of the three-point warping of ISO/IEC 14496-2 7.8.7, and the
// estimation on synthetic motion fields.
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "mpeg4/asp_dispatch.h"
#include "mpeg4/global_motion.h"

namespace {

// A picture and its padded reference planes.
struct scene {
    // border is the padding on each side of the luma plane, in samples; the chroma planes have
    // half of it.
    int width, height, border;
    std::vector<uint8_t> luma, chroma[2];
    int stride() const { return width + 2 * border; }
    int chroma_stride() const { return stride() / 2; }
    // Takes picture coordinates, so (0, 0) is the first sample inside the padding and values down
    // to -border reach into it.
    uint8_t luma_at(int x, int y) const { return luma[(y + border) * stride() + x + border]; }
    uint8_t chroma_at(int plane, int x, int y) const {
        return chroma[plane][(y + border / 2) * chroma_stride() + x + border / 2];
    }
};

// The padding gets noise of its own instead of repeated edge samples. The reference warp clamps
// positions to the picture, so a prediction that read the padding in their place would differ from
// it.
scene make_scene(int width, int height, int border, uint32_t seed) {
    scene s{width, height, border, {}, {}};
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> sample(0, 255);
    s.luma.resize(static_cast<size_t>(s.stride()) * (height + 2 * border));
    for (uint8_t& v : s.luma) v = static_cast<uint8_t>(sample(random));
    for (auto& plane : s.chroma) {
        // height / 2 + border rows are half the picture's height plus border / 2 above and below
        // it.
        plane.resize(static_cast<size_t>(s.chroma_stride()) * (height / 2 + border));
        for (uint8_t& v : plane) v = static_cast<uint8_t>(sample(random));
    }
    return s;
}

// Sets up what the warp and the macroblock decision need. The parameters of the motion model are
// left for the test to set, and asp_gmc_setup must run after that.
std::unique_ptr<asp_encoder> encoder_for(const scene& s) {
    auto enc = std::make_unique<asp_encoder>();
    asp_kernels_init(enc.get());
    enc->width = s.width;
    enc->height = s.height;
    enc->mb_width = s.width / 16;
    enc->mb_height = s.height / 16;
    enc->mb_count = static_cast<uint32_t>(enc->mb_width * enc->mb_height);
    enc->mv_range_max = static_cast<uint32_t>(s.border);
    enc->ref_stride = s.stride();
    enc->fcode_forward = 3;
    return enc;
}

// The reference pointers count from the corner of the padded plane, so they lie border rows and
// columns before the macroblock's own samples. They point into the scene, which must outlive their
// use.
void place_macroblock(asp_encoder* enc, const scene& s, int mb_x, int mb_y) {
    enc->mb_x = mb_x;
    enc->mb_y = mb_y;
    enc->ref_a[0] = s.luma.data() + 16 * mb_y * s.stride() + 16 * mb_x;
    enc->ref_a[1] = s.chroma[0].data() + 8 * mb_y * s.chroma_stride() + 8 * mb_x;
    enc->ref_a[2] = s.chroma[1].data() + 8 * mb_y * s.chroma_stride() + 8 * mb_x;
}

// Rounds halves away from zero for a positive d: 3 / 2 gives 2 and -3 / 2 gives -2. The division
// truncates toward zero, so the half that is added has to take the sign of n.
int64_t round_away(int64_t n, int64_t d) { return (n + (n < 0 ? -d / 2 : d / 2)) / d; }

// The smallest e for which 1 << e is at least size: 176 gives 8, 48 gives 6 and 64 gives 6.
int exponent(int size) {
    int e = 0;
    while ((1 << e) < size) ++e;
    return e;
}

// The warp of three warping points, evaluated directly in 64 bits.
struct reference_warp {
    // Positions are counted in steps of 1/s sample, and r converts them to sixteenths.
    int64_t s, r, alpha, beta, rho, w_virtual, h_virtual;
    int64_t i0, j0, di1, dj1, di2, dj2;  // i0', j0', and -r i0' + i1'', -r j0' + j1'', -r i0' + i2'', -r j0' + j2''

    reference_warp(const int32_t p[3], const int32_t q[3], int accuracy, int width, int height) {
        // Accuracies 0 to 3 give s = 2, 4, 8, 16 and r = 8, 4, 2, 1, which is 1 << rho.
        s = 2 << accuracy;
        r = 16 / s;
        rho = 3 - accuracy;
        alpha = exponent(width);
        beta = exponent(height);
        // The virtual size is the picture's size raised to a power of two, 256 for a width of 176,
        // so that the per-sample formulas can shift instead of divide.
        w_virtual = int64_t{1} << alpha;
        h_virtual = int64_t{1} << beta;
        // The points where the corners (0, 0), (W, 0) and (0, H) go, from half-sample displacements.
        i0 = p[0] * s / 2;
        // A displacement in half samples becomes one in steps of 1/s: 6 stays 6 when s is 2 and
        // becomes 48 when s is 16.
        j0 = q[0] * s / 2;
        // The second and third points are given relative to the first, so the displacements are
        // added to find where their corners go.
        const int64_t i1 = s * width + (p[0] + p[1]) * s / 2, j1 = (q[0] + q[1]) * s / 2;
        const int64_t i2 = (p[0] + p[2]) * s / 2, j2 = s * height + (q[0] + q[2]) * s / 2;
        const int64_t w = width, h = height;
        // Carries the motion of the corner at the real width on to the virtual width, in
        // sixteenths. Without motion r * i1 equals 16 * w, the rounded part is 0 and the corner
        // stays at 16 * w_virtual.
        const int64_t i1v = 16 * w_virtual + round_away((w - w_virtual) * r * i0 + w_virtual * (r * i1 - 16 * w), w);
        const int64_t j1v = round_away((w - w_virtual) * r * j0 + w_virtual * r * j1, w);
        const int64_t i2v = round_away((h - h_virtual) * r * i0 + h_virtual * r * i2, h);
        const int64_t j2v = 16 * h_virtual + round_away((h - h_virtual) * r * j0 + h_virtual * (r * j2 - 16 * h), h);
        // These are the changes of position across the virtual width and height, which the
        // formulas below spread over the samples.
        di1 = i1v - r * i0;
        dj1 = j1v - r * j0;
        di2 = i2v - r * i0;
        dj2 = j2v - r * j0;
    }
    // Dividing by both virtual sizes and by r turns the products of the gradients into steps of
    // 1/s sample.
    int64_t shift() const { return alpha + beta + rho; }
    int64_t luma_x(int64_t i, int64_t j) const {
        // The added half rounds to the nearest step. Without motion di1 is 16 * w_virtual and di2
        // is 0, so the result is 16 * i / r, which is s * i: the sample's own position.
        return i0 + ((di1 * h_virtual * i + di2 * w_virtual * j + (int64_t{1} << (shift() - 1))) >> shift());
    }
    int64_t luma_y(int64_t i, int64_t j) const {
        return j0 + ((dj1 * h_virtual * i + dj2 * w_virtual * j + (int64_t{1} << (shift() - 1))) >> shift());
    }
    int64_t chroma_x(int64_t i, int64_t j) const {
        // A chroma sample lies between luma samples, hence 4 * i + 1 and the shift by two more
        // bits. Without motion the subtracted 16 * w_virtual * h_virtual cancels the 1, and what
        // remains is again s * i.
        return (di1 * h_virtual * (4 * i + 1) + di2 * w_virtual * (4 * j + 1) + 2 * w_virtual * h_virtual * r * i0 -
                16 * w_virtual * h_virtual + (int64_t{1} << (shift() + 1))) >>
               (shift() + 2);
    }
    int64_t chroma_y(int64_t i, int64_t j) const {
        return (dj1 * h_virtual * (4 * i + 1) + dj2 * w_virtual * (4 * j + 1) + 2 * w_virtual * h_virtual * r * j0 -
                16 * w_virtual * h_virtual + (int64_t{1} << (shift() + 1))) >>
               (shift() + 2);
    }
    // Bilinear interpolation between the four samples around a position, each read within the picture.
    template <class Sample>
    int interpolate(int64_t x, int64_t y, int rounding, int width, int height, Sample at) const {
        // The shift divides by s and rounds down, also below zero, which keeps the fractions
        // within 0..s - 1. For x = -1 and s = 2, ix is -1 and fx is 1.
        const int64_t ix = x >> (4 - rho), iy = y >> (4 - rho);
        const int64_t fx = x - ix * s, fy = y - iy * s;
        const auto pick = [&](int64_t xx, int64_t yy) -> int64_t {
            // Each of the four neighbours is clamped separately, so a position past an edge
            // repeats the edge sample.
            return at(static_cast<int>(std::clamp<int64_t>(xx, 0, width - 1)),
                      static_cast<int>(std::clamp<int64_t>(yy, 0, height - 1)));
        };
        const int64_t value = (s - fy) * ((s - fx) * pick(ix, iy) + fx * pick(ix + 1, iy)) +
                              fy * ((s - fx) * pick(ix, iy + 1) + fx * pick(ix + 1, iy + 1));
        // The weights add up to s * s. Halfway between 100 and 101 with s = 2, value is 402:
        // rounding 0 gives 404 / 4 = 101 and rounding 1 gives 403 / 4 = 100.
        return static_cast<int>((value + s * s / 2 - rounding) / (s * s));
    }
};

TEST(GlobalMotion, WarpFollowsTheThreePointFormula) {
    struct size {
        int width, height;
    };
    std::mt19937 random(17);
    std::uniform_int_distribution<int> offset(-40, 40), change(-96, 96);
    int compared = 0;
    for (const size picture : {size{176, 48}, size{48, 144}, size{64, 64}, size{208, 112}}) {
        const scene s = make_scene(picture.width, picture.height, 32, static_cast<uint32_t>(picture.width));
        auto enc = encoder_for(s);
        for (int trial = 0; trial < 16; ++trial) {
            // Sixteen trials go twice through the eight pairings of accuracy and rounding.
            enc->gmc_accuracy = static_cast<uint8_t>(trial % 4);
            enc->rounding_type = (trial / 4) % 2;
            for (int k = 0; k < 3; ++k) {
                // The first point moves the whole picture by up to 20 samples; the other two
                // stretch, shear or turn it by up to 48 samples across its size.
                enc->gmc_p[k] = k == 0 ? offset(random) : change(random);
                enc->gmc_q[k] = k == 0 ? offset(random) : change(random);
            }
            asp_gmc_setup(enc.get());
            const reference_warp warp(enc->gmc_p, enc->gmc_q, enc->gmc_accuracy, s.width, s.height);
            // The displacement changes linearly over the picture, so the corner macroblocks see
            // its extremes.
            const int corners[4][2] = {
                {0, 0}, {enc->mb_width - 1, 0}, {0, enc->mb_height - 1}, {enc->mb_width - 1, enc->mb_height - 1}};
            for (const auto& corner : corners) {
                place_macroblock(enc.get(), s, corner[0], corner[1]);
                asp_vector vector;
                asp_gmc_predict(enc.get(), &vector);
                int64_t sum_x = 0, sum_y = 0;
                for (int y = 0; y < 16; ++y) {
                    for (int x = 0; x < 16; ++x) {
                        const int i = 16 * corner[0] + x, j = 16 * corner[1] + y;
                        const int64_t wx = warp.luma_x(i, j), wy = warp.luma_y(i, j);
                        // Adds up how far each sample moved from its own place, in steps of 1/s.
                        sum_x += wx - i * warp.s;
                        sum_y += wy - j * warp.s;
                        const int expected = warp.interpolate(wx, wy, enc->rounding_type, s.width, s.height,
                                                              [&](int xx, int yy) { return s.luma_at(xx, yy); });
                        ASSERT_EQ(enc->gmc_y[16 * y + x], expected) << "luma " << x << "," << y << " trial " << trial;
                    }
                }
                for (int plane = 0; plane < 2; ++plane) {
                    const uint8_t* out = plane == 0 ? enc->gmc_u : enc->gmc_v;
                    for (int y = 0; y < 8; ++y) {
                        for (int x = 0; x < 8; ++x) {
                            const int i = 8 * corner[0] + x, j = 8 * corner[1] + y;
                            const int expected = warp.interpolate(
                                warp.chroma_x(i, j), warp.chroma_y(i, j), enc->rounding_type, s.width / 2, s.height / 2,
                                [&](int xx, int yy) { return s.chroma_at(plane, xx, yy); });
                            ASSERT_EQ(out[8 * y + x], expected) << "chroma " << x << "," << y << " trial " << trial;
                        }
                    }
                }
                // The vector is the mean displacement in half samples, limited to the f_code's range.
                const int64_t limit = 16 << enc->fcode_forward;
                // The mean over 256 samples in steps of 1/s becomes half samples when the sum is
                // divided by s * 128. A shift of 6 steps with s = 2 sums to 1536, and 1536 / 256
                // is 6. With f_code 3 the range is -128..127.
                EXPECT_EQ(vector.x, std::clamp<int64_t>(round_away(sum_x, warp.s * 128), -limit, limit - 1));
                EXPECT_EQ(vector.y, std::clamp<int64_t>(round_away(sum_y, warp.s * 128), -limit, limit - 1));
                ++compared;
            }
        }
    }
    // Guards against loops that compare nothing: four sizes, sixteen trials and four corners.
    EXPECT_EQ(compared, 4 * 16 * 4);
}

TEST(GlobalMotion, ATranslationCopiesTheReference) {
    const scene s = make_scene(64, 48, 32, 1);
    auto enc = encoder_for(s);
    enc->gmc_p[0] = 6;  // three samples right, two up
    enc->gmc_q[0] = -4;
    asp_gmc_setup(enc.get());
    place_macroblock(enc.get(), s, 1, 1);
    asp_vector vector;
    asp_gmc_predict(enc.get(), &vector);
    // The other two points are zero, so the warp has no gradient, and whole-sample shifts need no
    // interpolation. The prediction must therefore be an exact copy.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(enc->gmc_y[16 * y + x], s.luma_at(16 + x + 3, 16 + y - 2));
    EXPECT_EQ(vector.x, 6);
    EXPECT_EQ(vector.y, -4);
    EXPECT_EQ(asp_gmc_inside(enc.get()), 1);
    enc->gmc_p[0] = 2 * 40;  // 40 samples: beyond a border of 32
    // The parameters have changed, so what setup derived from them has to be computed again before
    // the reach is asked for.
    asp_gmc_setup(enc.get());
    EXPECT_EQ(asp_gmc_inside(enc.get()), 0);
}

// A motion field of the previous picture: every macroblock of kind 0 with its vector from `motion`.
template <class Motion>
std::vector<asp_mv_record> field(asp_encoder* enc, Motion motion, uint8_t measure = 20) {
    std::vector<asp_mv_record> records(enc->mb_count);
    for (int r = 0; r < enc->mb_height; ++r)
        for (int c = 0; c < enc->mb_width; ++c) {
            const auto [u, v] = motion(c, r);
            // The cost of 100000 is far above the SAD limit of 1500 for global motion, so that
            // limit decides unless a test sets a cost of its own.
            records[r * enc->mb_width + c] = {static_cast<int16_t>(u), static_cast<int16_t>(v), 100000, 0, measure, 0};
        }
    return records;
}

// An encoder for estimation alone, with no planes. The caller hangs the records into mv_fields[0]
// and must keep them alive, since the encoder holds just a pointer to them.
std::unique_ptr<asp_encoder> field_encoder(int mb_width, int mb_height) {
    auto enc = std::make_unique<asp_encoder>();
    enc->mb_width = mb_width;
    enc->mb_height = mb_height;
    enc->mb_count = static_cast<uint32_t>(mb_width * mb_height);
    enc->width = 16 * mb_width;
    enc->height = 16 * mb_height;
    enc->vop_type = ASP_VOP_P;
    enc->mv_field_current = 1;  // the previous field is ring entry 0
    return enc;
}

TEST(GlobalMotion, AUniformFieldBecomesAnSVop) {
    auto enc = field_encoder(22, 18);
    // One vector everywhere needs no gradient: the first point takes the vector itself, the other
    // two stay zero and the fit leaves no error.
    auto records = field(enc.get(), [](int, int) { return std::pair{20, -30}; });
    enc->mv_fields[0] = records.data();
    asp_gmc_estimate(enc.get());
    EXPECT_EQ(enc->vop_type, ASP_VOP_S);
    EXPECT_EQ(enc->gmc_p[0], 20);
    EXPECT_EQ(enc->gmc_q[0], -30);
    for (int k = 1; k < 3; ++k) {
        EXPECT_EQ(enc->gmc_p[k], 0);
        EXPECT_EQ(enc->gmc_q[k], 0);
    }
    EXPECT_EQ(enc->gmc_error, 0u);

    // No macroblock of that S-VOP took global motion: the next 32 P pictures are not estimated.
    for (int picture = 0; picture < 32; ++picture) {
        // An estimation can change the type to S, so it is set back to P before the next one.
        enc->vop_type = ASP_VOP_P;
        asp_gmc_estimate(enc.get());
        ASSERT_EQ(enc->vop_type, ASP_VOP_P) << picture;
    }
    enc->vop_type = ASP_VOP_P;
    // With no global macroblock among 396 the wait is 1 << (395 / 79) = 32 pictures, so this one,
    // the 33rd, is estimated again.
    asp_gmc_estimate(enc.get());
    EXPECT_EQ(enc->vop_type, ASP_VOP_S);
}

TEST(GlobalMotion, FitsAZoom) {
    // 1280x720 zooming in by 5 percent about its centre, in half samples.
    auto enc = field_encoder(80, 45);
    const auto zoom = [](int c, int r) {
        // Five percent of the distance from the centre is 0.05 sample per sample, or 0.1 in half
        // samples. The first column, whose centre is at 8, gets 0.1 * (8 - 640) = -63.2, rounded
        // to -63.
        return std::pair{static_cast<int>(std::lround(0.1 * (16 * c + 8 - 640))),
                         static_cast<int>(std::lround(0.1 * (16 * r + 8 - 360)))};
    };
    auto records = field(enc.get(), zoom);
    enc->mv_fields[0] = records.data();
    asp_gmc_estimate(enc.get());
    EXPECT_EQ(enc->vop_type, ASP_VOP_S);
    EXPECT_NEAR(enc->gmc_p[0], -63, 2);
    // The difference across the whole picture: 0.1 * 1280 = 128 here, and 0.1 * 720 = 72 for the
    // height below.
    EXPECT_NEAR(enc->gmc_p[1], 128, 3);
    EXPECT_NEAR(enc->gmc_p[2], 0, 2);
    EXPECT_NEAR(enc->gmc_q[0], -35, 2);
    EXPECT_NEAR(enc->gmc_q[1], 0, 2);
    EXPECT_NEAR(enc->gmc_q[2], 72, 3);
}

TEST(GlobalMotion, WideFieldsSolveWithoutOverflow) {
    // Sums of 80x45 macroblocks: the elimination's products pass 32 bits.
    auto enc = field_encoder(80, 45);
    // The vectors run from -10 in the first column to 9 in the last. Summed over this field, c * c
    // is 7536600, and the square of that needs 46 bits.
    auto records = field(enc.get(), [](int c, int) { return std::pair{-10 + c / 4, 0}; });
    enc->mv_fields[0] = records.data();
    asp_gmc_fit(enc.get());
    EXPECT_EQ(enc->gmc_p[0], -9);
    EXPECT_EQ(enc->gmc_p[1], 19);
    EXPECT_EQ(enc->gmc_p[2], 0);

    // Large sums whose elimination once halved forever.
    records = field(enc.get(), [](int c, int) { return std::pair{-440 + 10 * c, 0}; });
    // A fit_err other than 0 keeps the macroblock out of the fit.
    records[0].fit_err = -1;
    enc->mv_fields[0] = records.data();
    asp_gmc_fit(enc.get());
    EXPECT_NEAR(enc->gmc_p[0], -440, 4);
    // Ten half samples more per column make 800 over 80 columns.
    EXPECT_NEAR(enc->gmc_p[1], 800, 8);
}

TEST(GlobalMotion, StaysAPWhenNothingEntersTheFit) {
    auto enc = field_encoder(22, 18);
    auto records = field(
        enc.get(),
        [](int, int) {
            return std::pair{8, 8};
        },
        0);
    enc->mv_fields[0] = records.data();
    // With no macroblock in the fit these must not be taken for a model and turn the picture into
    // an S-VOP.
    enc->gmc_p[0] = 77;  // stale parameters of another picture
    asp_gmc_estimate(enc.get());
    // 64 lies above the highest measure, 63, so the range of accepted measures is empty.
    EXPECT_EQ(enc->gmc_lo, 64u);
    EXPECT_EQ(enc->gmc_count, 0u);
    EXPECT_EQ(enc->vop_type, ASP_VOP_P);

    // Four macroblocks after an S-VOP: the interval is that of larger pictures.
    auto tiny = field_encoder(2, 2);
    auto few = field(tiny.get(), [](int, int) { return std::pair{2, 2}; });
    tiny->mv_fields[0] = few.data();
    tiny->gmc_was_s = 1;
    asp_gmc_estimate(tiny.get());
    // The wait is 32 pictures, and this call has already used one of them.
    EXPECT_EQ(tiny->gmc_skip, 31u);
    EXPECT_EQ(tiny->vop_type, ASP_VOP_P);
}

TEST(GlobalMotion, AMacroblockTakesGlobalMotionOnlyWhenItPredictsWell) {
    const scene s = make_scene(64, 48, 32, 3);
    auto enc = encoder_for(s);
    auto records = field(enc.get(), [](int, int) { return std::pair{0, 0}; });
    enc->mv_fields[enc->mv_field_current] = records.data();
    enc->vop_type = ASP_VOP_S;
    // Two half samples, so the global vector is one sample to the right.
    enc->gmc_p[0] = 2;
    asp_gmc_setup(enc.get());
    place_macroblock(enc.get(), s, 1, 1);
    // The source is the reference one sample to the right: the warp predicts it exactly.
    enc->src_y = &s.luma[(16 + s.border) * s.stride() + 17 + s.border];
    enc->src_stride = s.stride();
    asp_gmc_decide_mb(enc.get());
    const asp_mv_record& taken = records[enc->mb_width + 1];
    EXPECT_EQ(taken.cost, 0u);
    EXPECT_EQ(taken.mv_x, 2);
    // The last of the four block vectors must follow the global one as well.
    EXPECT_EQ(enc->mb_vec_a[3].x, 2);
    EXPECT_EQ(enc->gmc_count, 1u);

    // Elsewhere it predicts noise: 1500 or more keeps the macroblock's own motion, however dear.
    place_macroblock(enc.get(), s, 2, 1);
    // The source is now the picture's top-left corner, unrelated to what the warp reads. Two
    // random bytes differ by about 85 on average, which makes a SAD of about 21800.
    enc->src_y = &s.luma[s.border * s.stride() + s.border];
    asp_gmc_decide_mb(enc.get());
    const asp_mv_record& kept = records[enc->mb_width + 2];
    EXPECT_EQ(kept.cost, 100000u);
    EXPECT_EQ(enc->gmc_count, 1u);
}

// A flat reference of 100 predicts 100 through any warp, so the source alone sets the SAD of the global prediction.
struct GmcDecision {
    int p0, q0;  // a translation of the model, in half samples: the macroblock's global vector
    bool inside_only;
    uint32_t own_cost, sad;
    bool takes;
};

// Global motion has to beat the macroblock's own cost and also stay below 1500, and with the
// inside-only flag its warp must not reach too far. The rows stand in pairs on both sides of these
// limits.
TEST(GlobalMotion, AMacroblockTakesGlobalMotionByItsSadCostAndReach) {
    // Macroblock (1, 1) of 64x48, border 32: its warp stays inside for integer shifts of -32..31 samples.
    constexpr GmcDecision kDecisions[] = {
        {.p0 = 6, .q0 = -4, .inside_only = false, .own_cost = 1000, .sad = 999, .takes = true},
        {.p0 = 6, .q0 = -4, .inside_only = false, .own_cost = 1000, .sad = 1000, .takes = false},  // a tie keeps it
        {.p0 = 6, .q0 = -4, .inside_only = false, .own_cost = 100000, .sad = 1499, .takes = true},
        {.p0 = 6, .q0 = -4, .inside_only = false, .own_cost = 100000, .sad = 1500, .takes = false},
        {.p0 = 6, .q0 = -4, .inside_only = false, .own_cost = 1500, .sad = 1499, .takes = true},
        {.p0 = 62, .q0 = 0, .inside_only = true, .own_cost = 1000, .sad = 0, .takes = true},
        {.p0 = 64, .q0 = 0, .inside_only = true, .own_cost = 1000, .sad = 0, .takes = false},
        {.p0 = 64, .q0 = 0, .inside_only = false, .own_cost = 1000, .sad = 0, .takes = true},
        {.p0 = -64, .q0 = 0, .inside_only = true, .own_cost = 1000, .sad = 0, .takes = true},
        {.p0 = -66, .q0 = 0, .inside_only = true, .own_cost = 1000, .sad = 0, .takes = false},
        {.p0 = 0, .q0 = 62, .inside_only = true, .own_cost = 1000, .sad = 0, .takes = true},
        {.p0 = 0, .q0 = 64, .inside_only = true, .own_cost = 1000, .sad = 0, .takes = false},
        {.p0 = 0, .q0 = -64, .inside_only = true, .own_cost = 1000, .sad = 0, .takes = true},
        {.p0 = 0, .q0 = -66, .inside_only = true, .own_cost = 1000, .sad = 0, .takes = false},
    };
    scene s = make_scene(64, 48, 32, 4);
    std::fill(s.luma.begin(), s.luma.end(), uint8_t{100});
    for (auto& plane : s.chroma) std::fill(plane.begin(), plane.end(), uint8_t{100});
    const asp_vector own = {5, -7};
    for (const GmcDecision& row : kDecisions) {
        // A fresh encoder and field for each row, because the decision changes the flag, the
        // count, the record and the vectors.
        auto enc = encoder_for(s);
        auto records = field(enc.get(), [](int, int) { return std::pair{5, -7}; });
        asp_mv_record& rec = records[enc->mb_width + 1];
        rec.cost = row.own_cost;
        // Neither 0 nor a default, so the checks can tell a kind that was reset from one that was
        // left alone.
        rec.mb_kind = 2;
        enc->mv_fields[enc->mv_field_current] = records.data();
        enc->vop_type = ASP_VOP_S;
        enc->enc_flags = row.inside_only ? ASP_ENC_GMC_INSIDE_ONLY : 0;
        enc->gmc_p[0] = row.p0;
        enc->gmc_q[0] = row.q0;
        asp_gmc_setup(enc.get());
        place_macroblock(enc.get(), s, 1, 1);
        uint8_t source[256];
        // Spreads the wanted SAD over 256 samples. For 999 = 3 * 256 + 231, the first 231 samples
        // are 104 and the other 25 are 103: 231 * 4 + 25 * 3 = 999.
        for (uint32_t i = 0; i < 256; ++i) source[i] = static_cast<uint8_t>(100 + row.sad / 256 + (i < row.sad % 256));
        enc->src_y = source;
        enc->src_stride = 16;
        for (asp_vector& v : enc->mb_vec_a) v = own;
        enc->gmc_flag = 1;  // left by the macroblock before
        // Starts above zero to show that the count is raised by one and not set.
        enc->gmc_count = 3;

        asp_gmc_decide_mb(enc.get());
        const asp_vector expected =
            row.takes ? asp_vector{static_cast<int16_t>(row.p0), static_cast<int16_t>(row.q0)} : own;
        const std::string what = "vector " + std::to_string(row.p0) + "," + std::to_string(row.q0) + ", SAD " +
                                 std::to_string(row.sad) + " against " + std::to_string(row.own_cost);
        // The flag must be written in both cases, or the 1 left from before would mark this
        // macroblock as global.
        EXPECT_EQ(enc->gmc_flag, row.takes ? 1 : 0) << what;
        EXPECT_EQ(enc->gmc_count, row.takes ? 4u : 3u) << what;
        EXPECT_EQ(rec.cost, row.takes ? row.sad : row.own_cost) << what;
        EXPECT_EQ(rec.mb_kind, row.takes ? 0 : 2) << what;
        EXPECT_EQ(rec.mv_x, expected.x) << what;
        EXPECT_EQ(rec.mv_y, expected.y) << what;
        for (const asp_vector& v : enc->mb_vec_a) {
            EXPECT_EQ(v.x, expected.x) << what;
            EXPECT_EQ(v.y, expected.y) << what;
        }
    }
}

// A 4x4 field mirrored about both centre lines from its top-left quarter (a, b in the first row, d, e in the second).
// Its vectors sum to zero also when weighted by column or row, so the fit is the zero model and each macroblock's
// squared distance is its vector's length squared.
struct MirroredField {
    const char* what;
    std::pair<int, int> a, b, d, e;
    // In squared half samples. Each of the four vectors occurs four times in the field, so a
    // vector of squared length 1 adds 4.
    uint32_t error;  // over the macroblocks that stay within the mean distance
    int32_t vop_type;
};

TEST(GlobalMotion, ThePictureBecomesAnSVopWhenItsFitErrorIsBelowThreeQuartersOfItsMacroblocks) {
    constexpr MirroredField kFields[] = {
        // a and b lie beyond the mean of 40/16; d and e stay with 8, and 4 * 8 < 3 * 16.
        {.what = "error 8", .a = {2, 0}, .b = {-2, 0}, .d = {1, 0}, .e = {-1, 0}, .error = 8, .vop_type = ASP_VOP_S},
        // The mean is 48/16 = 3; d and e stay with 12, and 4 * 12 is not below 3 * 16.
        {.what = "error 12", .a = {2, 0}, .b = {-2, -1}, .d = {1, 1}, .e = {-1, 0}, .error = 12, .vop_type = ASP_VOP_P},
        // The mean is 16/16 = 1: b and d, exactly at it, stay beside e.
        {.what = "at the mean",
         .a = {1, 1},
         .b = {-1, 0},
         .d = {0, -1},
         .e = {0, 0},
         .error = 8,
         .vop_type = ASP_VOP_S},
    };
    for (const MirroredField& row : kFields) {
        auto enc = field_encoder(4, 4);
        auto records = field(enc.get(), [&](int c, int r) {
            // True in the outer columns and the outer rows, which mirrors the quarter about both
            // centre lines.
            const bool left = c == 0 || c == 3, top = r == 0 || r == 3;
            return top ? (left ? row.a : row.b) : (left ? row.d : row.e);
        });
        enc->mv_fields[0] = records.data();
        asp_gmc_estimate(enc.get());
        // The macroblocks beyond the mean distance are left out of the error: the first row has a
        // sum of 40, of which 8 counts.
        EXPECT_EQ(enc->gmc_error, row.error) << row.what;
        EXPECT_EQ(enc->vop_type, row.vop_type) << row.what;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(enc->gmc_p[k], 0) << row.what;
            EXPECT_EQ(enc->gmc_q[k], 0) << row.what;
        }
    }
}

TEST(GlobalMotion, AfterAnSVopTheEstimationWaitsLongerTheFewerMacroblocksTookGlobalMotion) {
    // 396 macroblocks: k = 79, and the wait is 1 << (395 / (79 + 5 * count)) pictures.
    struct wait {
        uint32_t global_macroblocks, pictures;
    };
    // Counts 3 and 4 sit on either side of a step: 395 / 94 is 4 and 395 / 99 is 3, so one more
    // macroblock halves the wait. From 79 on the quotient is 0 and one picture is skipped.
    constexpr wait kWaits[] = {{0, 32}, {3, 16}, {4, 8}, {16, 4}, {79, 1}};
    for (const wait& row : kWaits) {
        auto enc = field_encoder(22, 18);
        auto records = field(enc.get(), [](int, int) { return std::pair{20, -30}; });
        enc->mv_fields[0] = records.data();
        // Sets by hand the state that a finished S-VOP leaves, so the first estimation below
        // starts the wait.
        enc->gmc_was_s = 1;
        enc->gmc_count = row.global_macroblocks;
        uint32_t waited = 0;
        for (;; ++waited) {
            enc->vop_type = ASP_VOP_P;
            asp_gmc_estimate(enc.get());
            // waited counts the pictures that stayed P before the S-VOP. The bound of 40 lies
            // above the longest wait of 32 and ends the loop if no S-VOP comes.
            if (enc->vop_type == ASP_VOP_S || waited > 40) break;
        }
        EXPECT_EQ(waited, row.pictures) << row.global_macroblocks << " macroblocks";
    }
}

// Three groups of macroblocks by measure, in raster order; the histogram's fullest bin sets the share t that a bin
// needs to bound the fit: t = (fullest - 1) / 5 + 1, since the emptiest count any bin reaches is 1.
struct MeasureGroups {
    const char* what;
    uint8_t measure[3];
    uint32_t count[3];
    uint32_t other_kind;  // macroblocks of the first group that are of kind 3
    // The lowest and highest measure that the fit accepts, and how many macroblocks it takes.
    uint32_t lo, hi, in_fit;
};

TEST(GlobalMotion, TheFitTakesTheMeasuresWhoseBinsHoldAFifthOfTheFullest) {
    constexpr MeasureGroups kGroups[] = {
        // t = 20 / 5 + 1 = 5: the five of measure 40 reach it; measure 10 lies below 15.
        {.what = "a bin at t",
         .measure = {20, 40, 10},
         .count = {21, 5, 4},
         .other_kind = 0,
         .lo = 20,
         .hi = 40,
         .in_fit = 26},
        {.what = "a bin below t",
         .measure = {20, 40, 10},
         .count = {21, 4, 5},
         .other_kind = 0,
         .lo = 20,
         .hi = 20,
         .in_fit = 21},
        {.what = "another kind",
         .measure = {20, 40, 10},
         .count = {21, 5, 4},
         .other_kind = 3,
         .lo = 20,
         .hi = 40,
         .in_fit = 23},
        {.what = "measures above 63",
         .measure = {20, 70, 10},
         .count = {21, 5, 4},
         .other_kind = 0,
         .lo = 20,
         .hi = 63,
         .in_fit = 26},
        {.what = "a lower bin at t",
         .measure = {40, 16, 10},
         .count = {21, 5, 4},
         .other_kind = 0,
         .lo = 16,
         .hi = 40,
         .in_fit = 26},
    };
    for (const MeasureGroups& row : kGroups) {
        // Thirty macroblocks, the sum of the three counts in each row.
        auto enc = field_encoder(5, 6);
        auto records = field(enc.get(), [](int, int) { return std::pair{0, 0}; });
        size_t i = 0;
        for (int group = 0; group < 3; ++group)
            for (uint32_t n = 0; n < row.count[group]; ++n, ++i) {
                records[i].measure = row.measure[group];
                // In the row with another kind, three of the first 21 are kept out of the fit,
                // which leaves 18 + 5 = 23.
                records[i].mb_kind = group == 0 && n < row.other_kind ? 3 : 0;
            }
        enc->mv_fields[0] = records.data();
        asp_gmc_preselect(enc.get());
        // Measure 10 must not lower the bound even where its five macroblocks reach t, as in the
        // second row, because it lies below 15.
        EXPECT_EQ(enc->gmc_lo, row.lo) << row.what;
        EXPECT_EQ(enc->gmc_hi, row.hi) << row.what;
        EXPECT_EQ(enc->gmc_count, row.in_fit) << row.what;
        uint32_t marked = 0;
        for (const asp_mv_record& rec : records) {
            // The limit is written back to the record itself: a measure of 70 comes back as no
            // more than 63.
            EXPECT_LE(rec.measure, 63) << row.what;
            // Preselection marks a macroblock as part of the fit with a fit_err of 0, and the
            // number marked must agree with gmc_count.
            marked += rec.fit_err == 0;
        }
        EXPECT_EQ(marked, row.in_fit) << row.what;
    }
}

}  // namespace
