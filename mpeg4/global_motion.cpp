/*
 * Fits an affine motion model to the macroblock vectors of the picture before, chooses between an
 * S-VOP and a P-VOP by how well it fits, and predicts macroblocks by warping the reference with
 * it. asp_gmc_estimate leaves the model in gmc_p and gmc_q; asp_gmc_setup must then turn it into
 * fixed-point factors before asp_gmc_decide_mb runs on each macroblock. The sign of fit_err marks
 * which macroblocks are in the fit. gmc_count first counts those, then, in an S-VOP, the
 * macroblocks that took global motion, from which the next estimation derives its waiting time.
 */
#include "mpeg4/global_motion.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <utility>

#include "mpeg4/asp_encoder.h"
#include "mpeg4/pixel_kernels.h"

namespace {

constexpr int MEASURES = 64;
constexpr uint32_t MEASURE_FIT_START = 15;
constexpr uint32_t IDLE_INTERVAL = 32;  // pictures between estimations after an S-VOP that used no global motion
// Compared with a sum over 256 luma samples, so about 5.9 per sample.
constexpr uint32_t GLOBAL_SAD_LIMIT = 1500;
// Offsets of -2..2 in both directions make 25 trials for each of the three parameter pairs, and
// each trial walks all macroblocks.
constexpr int REFINE_REACH = 2;

// Kind 0 is also what asp_gmc_decide_mb writes, so macroblocks that took global motion can feed
// the next fit.
bool may_enter_fit(const asp_mv_record& rec) {
    return rec.mb_kind == 0 || rec.mb_kind == 1 || rec.mb_kind == 2 || rec.mb_kind == 10;
}

constexpr int PREVIOUS_FIELD = -1;  // the estimation reads the vectors of the picture before

// Rounds up: 5 and 8 give 3, 9 gives 4. Zero gives 0, like 1.
int ceil_log2_u(uint32_t v) { return v <= 1 ? 0 : std::bit_width(v - 1); }

int32_t to_int32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Model prediction for the macroblock in column c and row r.
int32_t model_at(const int32_t m[3], int32_t c, int32_t r, int32_t w, int32_t h) {
    const int64_t area = int64_t{w} * h;
    if (area == 0) return m[0];
    // m[1] and m[2] are the change over the full width and height, so the slope per column is m[1]
    // / w. With w = 20, h = 10, m = {3, 40, 0} and c = 5 this is (600 + 2000) / 200 = 13. A single
    // division means a single truncation.
    return to_int32((int64_t{m[0]} * area + int64_t{m[1]} * h * c + int64_t{m[2]} * w * r) / area);
}

int smallest_exponent(int size) { return ceil_log2_u(static_cast<uint32_t>(std::max(size, 1))); }

int32_t shl(int32_t v, int n) { return static_cast<int32_t>(static_cast<uint32_t>(v) << n); }

// The picture origin of reference plane `plane` (0 luma) from the macroblock-relative plane address.
const uint8_t* picture_origin(const asp_encoder* enc, int plane) {
    const int scale = plane == 0 ? 1 : 2;
    const int stride = enc->ref_stride / scale;
    const int border = static_cast<int>(enc->mv_range_max) / scale;
    const int size = 16 / scale;
    // The plane address lies `border` rows and columns before the current macroblock. Adding the
    // border and taking off the macroblock's own offset leads back to sample (0, 0); chroma uses
    // half of each distance.
    return enc->ref_a[plane] + static_cast<ptrdiff_t>(border - size * enc->mb_y) * stride + border - size * enc->mb_x;
}

// A bilinear sample of the reference at a position in units of 1 / 2^(s + 1), each neighbour clamped to the picture.
uint8_t warped_sample(const uint8_t* origin, int stride, int width, int height, int64_t u, int64_t v, int s,
                      int rounding) {
    const int one = 1 << (s + 1);
    // The shift rounds down and the mask below takes the matching remainder, so negative positions
    // work too: with s = 0, u = -1 gives ix = -1 and fx = 1, halfway between columns -1 and 0.
    const int64_t ix = u >> (s + 1), iy = v >> (s + 1);
    const int fx = static_cast<int>(u & (one - 1)), fy = static_cast<int>(v & (one - 1));
    const auto at = [&](int64_t x, int64_t y) -> int {
        const int64_t cx = std::clamp<int64_t>(x, 0, width - 1), cy = std::clamp<int64_t>(y, 0, height - 1);
        return origin[cy * stride + cx];
    };
    const int top = (one - fx) * at(ix, iy) + fx * at(ix + 1, iy);
    const int bottom = (one - fx) * at(ix, iy + 1) + fx * at(ix + 1, iy + 1);
    // The four weights add up to 2^(2s + 2), and half of that is added to round. A rounding of 1
    // turns ties down: with s = 0, the midpoint of 10 and 11 is 44 >> 2 = 11 without it and 43 >>
    // 2 = 10 with it.
    return static_cast<uint8_t>(((one - fy) * top + fy * bottom - rounding + (1 << (2 * s + 1))) >> (2 * s + 2));
}

// The warped position of luma sample (x, y), in units of 1 / 2^(accuracy + 1).
int64_t luma_u(const asp_global_motion* gm, int x, int y) {
    return ((int64_t{gm->gmc_a} * x + int64_t{gm->gmc_b} * y + gm->gmc_r) >> gm->gmc_shift) + gm->gmc_e;
}
int64_t luma_v(const asp_global_motion* gm, int x, int y) {
    return ((int64_t{gm->gmc_c} * x + int64_t{gm->gmc_d} * y + gm->gmc_r) >> gm->gmc_shift) + gm->gmc_f;
}

}  // namespace

// Rounds to nearest with halves away from zero, for positive d: 7 / 2 gives 4 and -7 / 2 gives -4.
// d must not be zero.
int32_t asp_round_div(int32_t n, int32_t d) {
    const int32_t half = n < 0 ? -(d >> 1) : d >> 1;
    return static_cast<int32_t>((int64_t{n} + half) / d);
}

int32_t asp_ceil_log2(int32_t v) {
    // Negating as unsigned keeps the most negative value defined; its magnitude 2^31 gives 31.
    const uint32_t m = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    return ceil_log2_u(m);
}

void asp_add64(asp_pair64* pair, int32_t v) {
    // v is sign-extended, so carries and borrows reach the high half: high 0, low 0xFFFFFFFF plus
    // 1 becomes high 1, low 0.
    const int64_t sum = ((int64_t{pair->high} << 32) | pair->low) + v;
    pair->low = static_cast<uint32_t>(sum);
    pair->high = static_cast<int32_t>(sum >> 32);
}

uint32_t asp_shr64(const asp_pair64* pair, int n) {
    const int64_t value =
        static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(pair->high)) << 32) | pair->low);
    return static_cast<uint32_t>(value >> n);
}

asp_mv_record* asp_mv_field(asp_motion_fields* fields, int k, int i) {
    if (k == 1) return fields->mv_field_apart + i;
    // The fields form a ring of three. A remainder of a negative number is negative in C++, hence
    // the second step: current 0 with k = -1 gives field 2.
    const int field = ((fields->mv_field_current + k) % 3 + 3) % 3;
    return fields->mv_fields[field] + i;
}

void asp_gmc_preselect(asp_encoder* enc) {
    std::fill(std::begin(enc->gmc_hist), std::end(enc->gmc_hist), 0u);
    uint32_t largest_measure = 0, smallest_count = enc->mb_count, largest_count = 0;
    for (uint32_t i = 0; i < enc->mb_count; ++i) {
        asp_mv_record& rec = *asp_mv_field(enc, PREVIOUS_FIELD, static_cast<int>(i));
        // The limit is written back, because the second loop and asp_gmc_select compare the same
        // measure with gmc_lo and gmc_hi.
        rec.measure = std::min<uint8_t>(rec.measure, MEASURES - 1);
        const uint32_t count = ++enc->gmc_hist[rec.measure];
        largest_measure = std::max<uint32_t>(largest_measure, rec.measure);
        smallest_count = std::min(smallest_count, count);
        largest_count = std::max(largest_count, count);
    }
    // The fullness a bin needs to bound the range: a largest count of 101 and a smallest of 1 give
    // 100 / 5 + 1 = 21.
    const uint32_t t = (largest_count - smallest_count) / 5 + smallest_count;
    // The lower bound stops past the histogram when no bin from 15 up is full enough; then nothing enters the fit.
    enc->gmc_lo = MEASURE_FIT_START;
    while (enc->gmc_lo < MEASURES && enc->gmc_hist[enc->gmc_lo] < t) ++enc->gmc_lo;
    // The upper bound walks down from the highest measure in use. If it ends below gmc_lo, the
    // range is empty.
    enc->gmc_hi = largest_measure;
    while (enc->gmc_hi > 0 && enc->gmc_hist[enc->gmc_hi] < t) --enc->gmc_hi;

    enc->gmc_count = 0;
    for (uint32_t i = 0; i < enc->mb_count; ++i) {
        asp_mv_record& rec = *asp_mv_field(enc, PREVIOUS_FIELD, static_cast<int>(i));
        if (may_enter_fit(rec) && enc->gmc_lo <= rec.measure && rec.measure <= enc->gmc_hi) {
            // Zero or more means in the fit, -1 means out. Only this function puts a macroblock
            // back in.
            rec.fit_err = 0;
            ++enc->gmc_count;
        } else {
            rec.fit_err = -1;
        }
    }
}

// Solves three equations by elimination and back substitution, overwriting s. If a pivot or a
// picture dimension is zero, out keeps its earlier values, so callers must not take it as freshly
// set.
void asp_gmc_solve3(int32_t s[12], int32_t w, int32_t h, int32_t out[3]) {
    // Row k holds s[3k], s[3k + 1], s[3k + 2] and its right side s[9 + k].
    int32_t* row1[4] = {&s[3], &s[4], &s[5], &s[10]};
    int32_t* row2[4] = {&s[6], &s[7], &s[8], &s[11]};
    const auto halve_until = [&](int32_t* const* row, int multiplier,
                                 std::initializer_list<std::pair<int, int>> pairs) {
        for (;;) {
            bool fits = true;
            for (const auto& [a, b] : pairs) fits = fits && asp_ceil_log2(s[a]) + asp_ceil_log2(s[b]) < 31;
            // A logarithm sum below 31 keeps each product within 2^30. The row is halved as a
            // whole, right side included, so its solution changes only by the bits lost. The test
            // for -1 ends the loop, since -1 >> 1 is -1 again.
            if (fits || s[multiplier] == 0 || s[multiplier] == -1) return;
            for (int k = 0; k < 4; ++k) *row[k] >>= 1;
        }
    };
    // Products are formed in 64 bits; the halving keeps the rows' proportions as the reduced sums were meant to.
    const auto eliminate = [&](int32_t* const* row, int lead) {
        // Both factors are read before the loop, whose first step overwrites s[lead]. Subtracting
        // m times row 0 from p times the row clears the lead without dividing.
        const int64_t m = s[lead], p = s[0];
        const int32_t r0[4] = {s[0], s[1], s[2], s[9]};
        for (int k = 0; k < 4; ++k) *row[k] = to_int32(p * *row[k] - m * r0[k]);
    };
    if (s[3] != 0) {
        halve_until(row1, 3, {{0, 3}, {0, 4}, {0, 5}, {0, 10}, {3, 1}, {3, 2}, {3, 9}});
        eliminate(row1, 3);
    }
    if (s[6] != 0) {
        halve_until(row2, 6, {{0, 6}, {0, 7}, {0, 8}, {0, 11}, {6, 1}, {6, 2}, {6, 9}});
        eliminate(row2, 6);
    }
    if (s[7] != 0) {
        halve_until(row2, 7, {{4, 7}, {5, 7}, {10, 7}});
        // This step divides by s[4] instead. When s[4] is zero the row stays as it is, and the
        // check before the back substitution then rejects the system.
        if (s[4] != 0) {
            const int64_t s7 = s[7], s4 = s[4];
            s[11] = to_int32(s[11] - int64_t{s[10]} * s7 / s4);
            s[8] = to_int32(s[8] - int64_t{s[5]} * s7 / s4);
            s[7] = to_int32(s7 - s4 * s7 / s4);
        }
    }
    if (s[8] != 0 && s[4] != 0 && s[0] != 0 && w != 0 && h != 0) {
        // Back substitution starts with the last unknown. o1 and o2 keep the factors w and h,
        // which saves the fraction of small slopes in whole numbers and is the form model_at
        // expects; each use divides the factor out again.
        const int64_t o2 = to_int32(int64_t{s[11]} * h / s[8]);
        const int64_t o1 = to_int32((int64_t{s[10]} - int64_t{s[5]} * o2 / h) * w / s[4]);
        const int64_t o0 = to_int32((int64_t{s[9]} - int64_t{s[2]} * o2 / h - int64_t{s[1]} * o1 / w) / s[0]);
        out[0] = static_cast<int32_t>(o0);
        out[1] = static_cast<int32_t>(o1);
        out[2] = static_cast<int32_t>(o2);
    }
}

// Least-squares fit of a plane over column and row, one for mv_x and one for mv_y. Macroblocks
// with a negative fit_err add nothing.
void asp_gmc_fit(asp_encoder* enc) {
    // Sums of 1, c, r, c r, c c, r r, u, v, u c, u r, v c, v r.
    enum { N, C, R, CR, CC, RR, U, V, UC, UR, VC, VR, SUMS };
    int64_t sum[SUMS] = {};
    for (int r = 0; r < enc->mb_height; ++r) {
        for (int c = 0; c < enc->mb_width; ++c) {
            const asp_mv_record& rec = *asp_mv_field(enc, PREVIOUS_FIELD, r * enc->mb_width + c);
            if (rec.fit_err < 0) continue;
            const int64_t u = rec.mv_x, v = rec.mv_y;
            const int64_t terms[SUMS] = {1, c, r,     int64_t{c} * r, int64_t{c} * c, int64_t{r} * r,
                                         u, v, u * c, u * r,          v * c,          v * r};
            for (int k = 0; k < SUMS; ++k) sum[k] += terms[k];
        }
    }
    uint32_t largest_high = 0;
    for (int64_t v : sum) {
        const int32_t high = static_cast<int32_t>(v >> 32);
        largest_high =
            std::max(largest_high, high < 0 ? 0u - static_cast<uint32_t>(high) : static_cast<uint32_t>(high));
    }
    // One shift for all sums keeps the equations' solution and brings the largest into 31 bits and
    // a sign. A high half of 5 has width 3 and gives shift 4: below 6 * 2^32, the sum ends below 6
    // * 2^28.
    const int shift = std::bit_width(largest_high) + 1;
    int32_t reduced[SUMS];
    for (int k = 0; k < SUMS; ++k) reduced[k] = static_cast<int32_t>(static_cast<uint32_t>(sum[k] >> shift));

    // Both directions share the left side and differ in the last three values; each needs its own
    // copy because the solver destroys it.
    int32_t sys_p[12] = {reduced[N], reduced[C],  reduced[R],  reduced[C], reduced[CC], reduced[CR],
                         reduced[R], reduced[CR], reduced[RR], reduced[U], reduced[UC], reduced[UR]};
    int32_t sys_q[12] = {reduced[N], reduced[C],  reduced[R],  reduced[C], reduced[CC], reduced[CR],
                         reduced[R], reduced[CR], reduced[RR], reduced[V], reduced[VC], reduced[VR]};
    asp_gmc_solve3(sys_p, enc->mb_width, enc->mb_height, enc->gmc_p);
    asp_gmc_solve3(sys_q, enc->mb_width, enc->mb_height, enc->gmc_q);
    // asp_gmc_setup reads the model in half samples, so quarter-sample values are halved here,
    // truncating toward zero.
    if (enc->enc_flags & ASP_ENC_QUARTER_PIXEL) {
        for (int k = 0; k < 3; ++k) {
            enc->gmc_p[k] /= 2;
            enc->gmc_q[k] /= 2;
        }
    }
}

// Returns the summed squared distance between vectors and model over the macroblocks in the fit.
// `store` also records each one's share in fit_err; asp_gmc_refine passes false so that its trials
// leave the records alone.
uint32_t asp_gmc_fit_error(asp_encoder* enc, const int32_t p[3], const int32_t q[3], bool store) {
    uint32_t total = 0;
    for (int r = 0; r < enc->mb_height; ++r) {
        for (int c = 0; c < enc->mb_width; ++c) {
            asp_mv_record& rec = *asp_mv_field(enc, PREVIOUS_FIELD, r * enc->mb_width + c);
            if (rec.fit_err < 0) continue;
            const int64_t du = int64_t{rec.mv_x} - model_at(p, c, r, enc->mb_width, enc->mb_height);
            const int64_t dv = int64_t{rec.mv_y} - model_at(q, c, r, enc->mb_width, enc->mb_height);
            const uint64_t d = static_cast<uint64_t>(du * du + dv * dv);
            // Limited to what int8_t holds, so a stored error can't turn negative and drop its
            // macroblock. Distances 3 and 4 store 25, while 12 and 0 store 127 and still add 144
            // to the total.
            if (store) rec.fit_err = static_cast<int8_t>(std::min<uint64_t>(d, 127));
            total += static_cast<uint32_t>(d);
        }
    }
    return total;
}

void asp_gmc_select(asp_encoder* enc) {
    enc->gmc_error = asp_gmc_fit_error(enc, enc->gmc_p, enc->gmc_q, true);
    enc->gmc_count = 0;
    for (uint32_t i = 0; i < enc->mb_count; ++i) {
        asp_mv_record& rec = *asp_mv_field(enc, PREVIOUS_FIELD, static_cast<int>(i));
        // Keeps errors up to gmc_error divided by all macroblocks, not only those in the fit: 3960
        // over 396 allows 10. Multiplying avoids the division and its truncation.
        const bool close =
            rec.fit_err >= 0 && uint64_t{static_cast<uint32_t>(rec.fit_err)} * enc->mb_count <= enc->gmc_error;
        if (close && enc->gmc_lo <= rec.measure && rec.measure <= enc->gmc_hi && may_enter_fit(rec)) {
            ++enc->gmc_count;
        } else {
            // Out for the rest of this estimation, so repeated calls can only shrink the fit.
            // gmc_error still includes the macroblocks removed here.
            rec.fit_err = -1;
        }
    }
}

// Searches around one parameter pair at a time, so later pairs start from the earlier ones'
// improved values. Only a strictly smaller error replaces the fitted value.
void asp_gmc_refine(asp_encoder* enc) {
    uint32_t best = enc->gmc_error;
    for (int k = 0; k < 3; ++k) {
        const int32_t p0 = enc->gmc_p[k], q0 = enc->gmc_q[k];
        int32_t best_p = p0, best_q = q0;
        int32_t p[3], q[3];
        std::copy(enc->gmc_p, enc->gmc_p + 3, p);
        std::copy(enc->gmc_q, enc->gmc_q + 3, q);
        for (int dq = -REFINE_REACH; dq <= REFINE_REACH; ++dq) {
            for (int dp = -REFINE_REACH; dp <= REFINE_REACH; ++dp) {
                p[k] = p0 + dp;
                q[k] = q0 + dq;
                const uint32_t error = asp_gmc_fit_error(enc, p, q, false);
                if (error < best) {
                    best = error;
                    best_p = p[k];
                    best_q = q[k];
                }
            }
        }
        enc->gmc_p[k] = best_p;
        enc->gmc_q[k] = best_q;
    }
    enc->gmc_error = best;
}

void asp_gmc_estimate(asp_encoder* enc) {
    const uint64_t w = static_cast<uint32_t>(enc->mb_width), h = static_cast<uint32_t>(enc->mb_height);
    if (enc->gmc_was_s) {
        // The fewer macroblocks the last S-VOP coded with global motion, the longer until the next estimation.
        const uint32_t k = enc->mb_count / 5;
        // With 100 macroblocks k is 20: no global macroblock gives 100 / 20 = 5 and a wait of 32
        // pictures, 4 give 100 / 40 = 2 and a wait of 4, and 20 give 0 and a wait of 1. So at
        // least one P-VOP follows an S-VOP.
        const uint32_t divisor = k + 5 * enc->gmc_count;
        enc->gmc_skip = divisor == 0 ? IDLE_INTERVAL : 1u << std::min<uint32_t>((5 * k) / divisor, 31);
    }
    if (enc->gmc_skip != 0) {
        // Cleared so that the next call counts down instead of computing the wait anew.
        enc->gmc_was_s = 0;
        --enc->gmc_skip;
        enc->vop_type = ASP_VOP_P;
        return;
    }
    // The largest value lets the first round pass the comparison with `previous`.
    enc->gmc_error = std::numeric_limits<uint32_t>::max();
    asp_gmc_preselect(enc);
    uint32_t previous = enc->gmc_error;
    for (;;) {
        asp_gmc_fit(enc);
        asp_gmc_select(enc);
        // Stops when the error no longer falls, which also bounds the loop, or is small enough:
        // for a width of 22 macroblocks, 968 or less.
        if (enc->gmc_error >= previous || enc->gmc_error <= 2 * w * w) break;
        previous = enc->gmc_error;
        // Another round needs more than three quarters of w * w macroblocks still in the fit, 364
        // or more for a width of 22.
        if (!(3 * w * w < 4 * uint64_t{enc->gmc_count})) break;
    }
    asp_gmc_refine(enc);
    // A fit over no macroblock has error 0 and parameters from another picture: no S-VOP for it.
    if (enc->gmc_count != 0 && 4 * uint64_t{enc->gmc_error} < 3 * w * h) {
        enc->vop_type = ASP_VOP_S;
        // From here on it counts the macroblocks that asp_gmc_decide_mb gives global motion.
        enc->gmc_count = 0;
        enc->gmc_was_s = 1;
    } else {
        enc->vop_type = ASP_VOP_P;
        // A rejected model sets no wait, so the next picture is estimated again.
        enc->gmc_skip = 0;
        enc->gmc_was_s = 0;
    }
}

// Turns the half-sample model into integer factors over a power of two, so that warping needs
// shifts and no divisions. Without motion gmc_a is 16 << alpha; for a width of 352, alpha is 9 and
// gmc_a 8192. At accuracy 0 and shift 12, x = 10 gives (81920 + 2048) >> 12 = 20 half samples, its
// own position.
void asp_gmc_setup(asp_encoder* enc) {
    const int w = enc->width, h = enc->height;
    const int alpha = smallest_exponent(w), beta = smallest_exponent(h);
    // rho takes the factors' sixteenths down to units of 1 / 2^(s + 1); s must not exceed 3, or
    // the shifts by rho would be negative.
    const int s = enc->gmc_accuracy, rho = 3 - s;
    enc->gmc_a = asp_round_div(shl(enc->gmc_p[1], alpha + 3), w) + shl(16, alpha);
    enc->gmc_b = asp_round_div(shl(enc->gmc_p[2], beta + 3), h);
    enc->gmc_c = asp_round_div(shl(enc->gmc_q[1], alpha + 3), w);
    enc->gmc_d = asp_round_div(shl(enc->gmc_q[2], beta + 3), h) + shl(16, beta);
    enc->gmc_e = shl(enc->gmc_p[0], s);
    enc->gmc_f = shl(enc->gmc_q[0], s);
    // The -16 cancels the extra 1 in predict_chroma's 4 * position + 1 when there is no motion,
    // since gmc_a and gmc_d then hold 16 per sample.
    enc->gmc_gx = 16 * enc->gmc_p[0] - 16;
    enc->gmc_gy = 16 * enc->gmc_q[0] - 16;
    // Both increments over the larger of the two powers of two.
    if (h < w) {
        enc->gmc_gx = shl(enc->gmc_gx, alpha);
        enc->gmc_gy = shl(enc->gmc_gy, alpha);
        // gmc_b and gmc_d were built over 2^beta, the smaller power in this branch, so they are
        // scaled up to share one shift with gmc_a and gmc_c.
        enc->gmc_d = shl(enc->gmc_d, alpha - beta);
        enc->gmc_b = shl(enc->gmc_b, alpha - beta);
        enc->gmc_r = alpha > 0 ? 1 << (alpha - 1) : 0;
        enc->gmc_shift = alpha + rho;
    } else {
        enc->gmc_a = shl(enc->gmc_a, beta - alpha);
        enc->gmc_c = shl(enc->gmc_c, beta - alpha);
        enc->gmc_gx = shl(enc->gmc_gx, beta);
        enc->gmc_gy = shl(enc->gmc_gy, beta);
        enc->gmc_r = beta > 0 ? 1 << (beta - 1) : 0;
        enc->gmc_shift = beta + rho;
    }
    // Now half of 1 << gmc_shift. The chroma offsets add four times this, half of their own
    // divisor, so this line must come before them.
    enc->gmc_r <<= rho;
    enc->gmc_gx += 4 * enc->gmc_r;
    enc->gmc_gy += 4 * enc->gmc_r;
    enc->gmc_cshift = enc->gmc_shift + 2;
}

// Tests only the four corner samples, because an affine map takes its extremes there. Returns 1
// when all stay within mv_range_max of the macroblock.
int asp_gmc_inside(const asp_encoder* enc) {
    const int s = enc->gmc_accuracy;
    const int x0 = 16 * enc->mb_x, y0 = 16 * enc->mb_y;
    const int64_t reach = enc->mv_range_max;
    for (const int dy : {0, 15}) {
        for (const int dx : {0, 15}) {
            const int64_t u = luma_u(enc, x0 + dx, y0 + dy) >> (s + 1);
            const int64_t v = luma_v(enc, x0 + dx, y0 + dy) >> (s + 1);
            // The upper limit has 14, not 15, because the bilinear sample also reads the neighbour
            // one further on.
            if (u < x0 - reach || u > x0 + reach + 14 || v < y0 - reach || v > y0 + reach + 14) return 0;
        }
    }
    return 1;
}

namespace {

struct displacement {
    int64_t u, v;  // summed over the macroblock's luma samples, in units of 1 / 2^(accuracy + 1)
};

// The warped luma of the current macroblock into gmc_y; returns how far its samples moved in all.
displacement predict_luma(asp_encoder* enc) {
    const int s = enc->gmc_accuracy, r = enc->rounding_type;
    const int x0 = 16 * enc->mb_x, y0 = 16 * enc->mb_y;
    const uint8_t* luma = picture_origin(enc, 0);
    displacement moved = {.u = 0, .v = 0};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const int64_t u = luma_u(enc, x0 + x, y0 + y), v = luma_v(enc, x0 + x, y0 + y);
            enc->gmc_y[16 * y + x] = warped_sample(luma, enc->ref_stride, enc->width, enc->height, u, v, s, r);
            // Subtracting the sample's own position in the same units leaves its displacement,
            // which asp_gmc_predict averages into a vector.
            moved.u += u - (int64_t{x0 + x} << (s + 1));
            moved.v += v - (int64_t{y0 + y} << (s + 1));
        }
    }
    return moved;
}

// The warped chroma of the current macroblock into gmc_u and gmc_v.
void predict_chroma(asp_encoder* enc) {
    const int s = enc->gmc_accuracy, r = enc->rounding_type;
    const int cx0 = 8 * enc->mb_x, cy0 = 8 * enc->mb_y;
    const int chroma_stride = enc->ref_stride / 2;
    uint8_t* const outs[2] = {enc->gmc_u, enc->gmc_v};
    for (int plane = 1; plane <= 2; ++plane) {
        const uint8_t* origin = picture_origin(enc, plane);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                // Four times the chroma position plus 1; the factor 4 is undone by the two extra
                // bits in gmc_cshift.
                const int64_t ic = 4 * (cx0 + x) + 1, jc = 4 * (cy0 + y) + 1;
                const int64_t u =
                    (int64_t{enc->gmc_a} * ic + int64_t{enc->gmc_b} * jc + enc->gmc_gx) >> enc->gmc_cshift;
                const int64_t v =
                    (int64_t{enc->gmc_c} * ic + int64_t{enc->gmc_d} * jc + enc->gmc_gy) >> enc->gmc_cshift;
                outs[plane - 1][8 * y + x] =
                    warped_sample(origin, chroma_stride, enc->width / 2, enc->height / 2, u, v, s, r);
            }
        }
    }
}

}  // namespace

void asp_gmc_predict(asp_encoder* enc, asp_vector* vector) {
    const displacement moved = predict_luma(enc);
    predict_chroma(enc);
    // The mean displacement as a vector of the macroblock's own precision.
    const bool quarter = (enc->enc_flags & ASP_ENC_QUARTER_PIXEL) != 0;
    // 256 samples over 2 or 4 vector units per sample leave 128 or 64. At accuracy 0 in half
    // samples, a macroblock moved by 3 units everywhere sums to 768, and 768 / 256 is 3.
    const int64_t divisor = (int64_t{1} << (enc->gmc_accuracy + 1)) * (quarter ? 64 : 128);
    // The range a vector can take with this fcode: -32..31 for fcode 1.
    const int64_t lo = -(int64_t{16} << enc->fcode_forward), hi = (int64_t{16} << enc->fcode_forward) - 1;
    const auto mean = [&](int64_t total) {
        const int64_t rounded = (total + (total < 0 ? -divisor / 2 : divisor / 2)) / divisor;
        return static_cast<int16_t>(std::clamp(rounded, lo, hi));
    };
    vector->x = mean(moved.u);
    vector->y = mean(moved.v);
}

void asp_gmc_decide_mb(asp_encoder* enc) {
    // The flag may still be the previous macroblock's; it ends set only when this one takes global motion.
    enc->gmc_flag = 0;
    if ((enc->enc_flags & ASP_ENC_GMC_INSIDE_ONLY) && !asp_gmc_inside(enc)) return;
    asp_vector vector;
    asp_gmc_predict(enc, &vector);
    const uint32_t sad = asp_sad16(enc->src_y, enc->src_stride, enc->gmc_y, 16);
    asp_mv_record& rec = *asp_mv_field(enc, 0, enc->mb_y * enc->mb_width + enc->mb_x);
    // A tie keeps the choice already recorded. The record stays untouched on this path, but gmc_y,
    // gmc_u and gmc_v have been overwritten.
    if (sad >= rec.cost || sad >= GLOBAL_SAD_LIMIT) return;
    rec.cost = sad;
    rec.mv_x = vector.x;
    rec.mv_y = vector.y;
    rec.mb_kind = 0;
    // Every vector of the macroblock gets the mean, so code that reads any of them sees the same
    // motion as the record.
    for (asp_vector& v : enc->mb_vec_a) v = vector;
    enc->gmc_flag = 1;
    ++enc->gmc_count;
}
