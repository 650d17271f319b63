#include "mpeg4/rate_model.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <iterator>

#include "mpeg4/asp_encoder.h"
#include "mpeg4/clamp.h"
#include "mpeg4/global_motion.h"
#include "mpeg4/rate_control.h"

namespace {

constexpr int32_t kReciprocalNumerator = 1 << 17;
constexpr auto kReciprocals = [] {
    std::array<int32_t, 256> table{};
    table[0] = kReciprocalNumerator;
    for (int i = 1; i < 256; ++i) table[i] = kReciprocalNumerator / i;
    return table;
}();

constexpr int NEWTON_STEPS = 12;
constexpr int32_t NEWTON_SETTLED = 3;       // a step shorter than this ends the walk
constexpr int32_t NEWTON_FLAT_STEP = 1000;  // the step taken where the slope is 0
constexpr int32_t Q_SMOOTH_MIN = 2 * ASP_Q_SMOOTH_ONE, Q_SMOOTH_MAX = 30 * ASP_Q_SMOOTH_ONE;
constexpr int32_t Q_SMOOTH_OVERSHOOT = ASP_Q_SMOOTH_ONE / 4;
constexpr int32_t FCODE_BASE = 27;
constexpr int32_t FCODE_MAX = 7;  // vop_fcode has three bits
constexpr uint32_t QUARTER_PIXEL_RANGE_MAX = 512;

// At the start of a GOP the constant-rate chooser raises the reference quantiser by at most GOP_START_RISE, and
// never gives less than GOP_START_QUANT_MIN.
constexpr int32_t GOP_START_RISE = 6, GOP_START_QUANT_MIN = 2;
constexpr int32_t MARGIN_MAX = 5;  // quantiser steps that the constant-rate margin adds below a full buffer

// The constant-rate target scales the frame target by (4f + 2(S - f)) / ((8f - f + S) / 256) at a fullness f of a
// buffer of S: by 2 when the buffer is empty, falling to 1/2 when it is full. The weights of f, in twentieths:
constexpr int64_t TARGET_FULL_NUMERATOR = 80;     // 4
constexpr int64_t TARGET_FULL_DENOMINATOR = 160;  // 8
constexpr int64_t TWENTIETHS = 20;
// The predicted fullness that the buffer check keeps, in 1024ths of the buffer: a twentieth and 95 percent.
constexpr int64_t VBV_LOW_MARK = 51, VBV_HIGH_MARK = 973;

constexpr uint32_t INTRA_FINER_UNTIL_END = 256;  // pictures before the end from which an I-VOP is not finer
// The share of the balance taken back per picture is 1 / weight; the weight falls from 1024 at the start to 32 at
// the end of a sequence of known length, within 32..512, and stays 512 when the length is not known.
constexpr int64_t BALANCE_WEIGHT_START = 1024, BALANCE_WEIGHT_END = 32, BALANCE_WEIGHT_MAX = 512;
// Overspent by more than this, near the end, the adaptive offset turns toward coarser quantisers.
constexpr int32_t OVERSPENT = 65536;
constexpr uint32_t OFFSET_NEAR_END = 2500;        // pictures before the end from which the overspending counts
constexpr uint32_t FINER_OFFSET_UNTIL_END = 512;  // a negative offset is dropped from here to the end
// The bytes overspent that raise the balance bounds by one quantiser step; from BOUNDS_NEAR_END pictures before
// the end the upper bound rises twice as fast.
constexpr int32_t BOUNDS_STEP = 1 << 19, BOUNDS_STEP_NEAR_END = 1 << 18;
constexpr uint32_t BOUNDS_NEAR_END = 512;

// The end-of-sequence bands, nearest the end first: within `pictures` of the end, a balance above `above` bytes
// moves the quantiser by 1 + (balance >> shift), that part at most limit_num * q / limit_den + limit_add.
struct end_band {
    uint32_t pictures;
    int64_t above;
    int shift;
    int32_t limit_num, limit_den, limit_add;
};
constexpr end_band kEndBands[] = {
    {.pictures = 256, .above = 32768, .shift = 15, .limit_num = 3, .limit_den = 2, .limit_add = 0},
    {.pictures = 1024, .above = 32768, .shift = 16, .limit_num = 1, .limit_den = 2, .limit_add = 1},
    {.pictures = 2048, .above = 65536, .shift = 17, .limit_num = 1, .limit_den = 3, .limit_add = 1},
    {.pictures = 2500, .above = 131072, .shift = 18, .limit_num = 0, .limit_den = 1, .limit_add = 1},
};

// The model's arithmetic is that of 32-bit registers: products wrap.
int32_t wrap_mul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
int32_t wrap_add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t wrap_sub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t wrap_div(int32_t n, int32_t d) { return d == -1 ? static_cast<int32_t>(0u - static_cast<uint32_t>(n)) : n / d; }
uint32_t product_shift(uint32_t a, uint32_t b, int shift) { return (a * b) >> shift; }

bool is_predicted(int32_t type) { return type == ASP_VOP_P || type == ASP_VOP_S || type == ASP_VOP_P_UNREFERENCED; }

int32_t smooth_quant(const asp_quantisers* quantisers) { return quantisers->q_smooth >> ASP_Q_SMOOTH_SHIFT; }

// The quantiser pinned to within d of the reference quantiser.
int32_t limit_to_reference(int32_t q, int32_t q_ref, int32_t d) {
    if (q >= q_ref + d) {
        q = q_ref + d;
    } else if (q <= q_ref - d) {
        q = q_ref - d;
    }
    return q;
}

// A quantiser below 4 becomes 3 while the reference quantiser is above 3.
int32_t floor_at_three(int32_t q, int32_t q_ref) { return q < 4 && q_ref > 3 ? 3 : q; }

uint32_t solve_target(const asp_encoder* enc) {
    const int64_t t = int64_t{enc->picture_target} * ASP_COMPLEXITY_SCALE / std::max(enc->complexity, 1);
    return static_cast<uint32_t>(t);
}

int32_t apply_offset(int32_t o, int32_t q) {
    if (o > 0) return asp_offset_eighths(o, q);
    if (o < 0) return asp_offset_sevenths(o, q);
    return q;
}

// Macroblocks of the three classes that the macroblock layer counts.
int64_t classified_mbs(const asp_picture_measures* measures) {
    return int64_t{measures->mb_intra} + measures->mb_class2 + measures->mb_class3;
}

bool near_end(const asp_encoder* enc, uint32_t k) {
    return enc->total_frames != 0 && enc->pictures_coded > static_cast<uint32_t>(enc->total_frames) - k;
}

}  // namespace

bool asp_p_gop(const asp_rc_settings* settings) { return settings->gop_max > 1 && asp_p_vops_on(settings); }

bool asp_gop_start(const asp_encoder* enc) {
    return asp_p_gop(enc) && (enc->vop_type == ASP_VOP_I || enc->p_since_i == 0);
}

int32_t asp_reciprocal(int i) { return kReciprocals[static_cast<size_t>(std::clamp(i, 0, 255))]; }

int32_t asp_sign_bits(int32_t x) {
    const uint32_t v = static_cast<uint32_t>(x < 0 ? ~x : x);
    return std::countl_zero(v) - 1;
}

int32_t asp_offset_eighths(int32_t o, int32_t q) {
    const int32_t r = ((o + 8) * q + 4) / 8;
    return r < 2 && q > 1 ? 2 : r;
}

int32_t asp_offset_sevenths(int32_t o, int32_t q) {
    const int32_t r = ((o + 7) * q + 3) / 7;
    return r < 2 && q > 1 ? 2 : r;
}

int32_t asp_b_quant(const asp_rc_settings* settings, int32_t q) {
    int32_t b;
    if (settings->q_flags & ASP_Q_HIGH_B_QUANT) {
        b = q < 3 ? q + 2 : 2 * q;
    } else {
        b = q < 5 ? q + 2 : 3 * q / 2 + 1;
    }
    return asp_clamp_quant(b);
}

int32_t asp_rc_solve(uint32_t target, int32_t a, int32_t b, int32_t q0) {
    const int32_t t = static_cast<int32_t>(target);
    if (t == 0) return q0;
    // The model in x = 4q reads t x^2 + 4a x + 16b = 0.
    const int32_t a4 = wrap_mul(4, a), b16 = wrap_mul(16, b);
    const int32_t half_t = t / 2;  // rounds the divisions by t
    const auto slope_at = [&](int32_t x) { return wrap_add(a4, wrap_mul(wrap_mul(2, x), t)); };  // 2t x + 4a
    int32_t x;
    if (b16 == 0) {
        // Without the constant term the root is -4a / t.
        x = -wrap_div(wrap_add(half_t, a4), t);
    } else {
        x = wrap_mul(4, q0);
        int step = 1;
        int32_t next = x;
        for (;; ++step) {
            const int32_t slope = slope_at(x);
            const int32_t linear = wrap_add(wrap_mul(x, t), a4);  // t x + 4a
            const int32_t value = wrap_add(wrap_mul(linear, x), b16);
            const int32_t newton_step = slope == 0 ? NEWTON_FLAT_STEP : wrap_div(value, slope);
            next = wrap_sub(x, newton_step);
            const int64_t moved = int64_t{next} - x;
            if (moved > -NEWTON_SETTLED && moved < NEWTON_SETTLED) break;
            if (step == NEWTON_STEPS) return q0;
            x = next;
        }
        if (step == NEWTON_STEPS) return q0;
        if (slope_at(next) >= 0) {
            x = next;
        } else {
            // The other root, where the model rises: the two sum to -4a / t.
            const int32_t linear = wrap_add(wrap_mul(next, t), half_t);
            x = -wrap_div(wrap_add(linear, a4), t);
        }
    }
    return asp_clamp_quant(wrap_add(x, 2) / 4);
}

namespace {

// Outside the middle luma levels only a busy picture takes a coarser quantiser; within them a flat or smooth one
// takes a finer quantiser.
constexpr uint32_t MID_LEVEL_LOW = 64, MID_LEVEL_HIGH = 192;
constexpr uint32_t BUSY_TEXTURE = 8, FLAT_TEXTURE = 4, SMOOTH_TEXTURE = 10;

}  // namespace

int32_t asp_aq_offset(asp_encoder* enc) {
    int32_t g = 0;
    if (asp_p_gop(enc)) g = asp_clamp(-2, 0, enc->p_since_i - 2);
    int32_t m = 0;
    if (enc->mv_range == 16) {
        m = -2;
    } else if (enc->mv_range >= 64) {
        m = 2;
    }
    const uint32_t count = std::max<uint32_t>(enc->mb_count, 1);
    // The mean deviation (at least 1) and the mean luma level of the picture's macroblocks.
    const uint32_t texture = std::max<uint32_t>((static_cast<uint32_t>(enc->activity_a) / count + 128) >> 8, 1);
    const uint32_t level = (count / 2 + static_cast<uint32_t>(enc->activity_b)) / count;
    int32_t v;
    if (level < MID_LEVEL_LOW || level > MID_LEVEL_HIGH) {
        v = texture > BUSY_TEXTURE ? 1 : 0;
    } else if (texture <= FLAT_TEXTURE) {
        v = -2;
    } else if (texture <= SMOOTH_TEXTURE) {
        v = -1;
    } else {
        // The brighter against its texture, the finer.
        const uint32_t r = level / texture;
        v = r <= 10 ? 1 : r <= 20 ? 0 : r <= 30 ? -1 : -2;
    }
    const int32_t o = asp_clamp(-2, 2, (v + g + m) / 2);
    enc->aq_offset = o + 2;
    return o;
}

int32_t asp_rc_predict_bytes(const asp_rate_model* model, int32_t q) {
    const int64_t quadratic = int64_t{model->model_b} / (q * q);
    const int64_t linear = model->model_a / q;
    // (a / q + b / q^2) / 64 bytes for each 16 of complexity, both rounded.
    const int64_t bytes_per_16 = (quadratic + 32 + linear) >> 6;
    const int64_t complexity_16s = (int64_t{model->complexity} + 8) >> 4;
    return static_cast<int32_t>(bytes_per_16 * complexity_16s);
}

int32_t asp_rc_quant_fixed(asp_encoder* enc) {
    if (enc->vop_type == ASP_VOP_B) return asp_clamp(enc->q_min, enc->q_max, asp_b_quant(enc, enc->q_ref));
    return enc->q_ref;
}

namespace {

// At the start of a GOP: the reference quantiser, raised by how far the last reference picture would overfill the
// buffer's seven eighths.
int32_t cbr_gop_start_quant(asp_encoder* enc) {
    const int64_t room = std::max<int64_t>(7 * int64_t{enc->vbv_size} / 8 - enc->vbv_fullness, 1);
    int32_t q = enc->q_ref;
    if (room < enc->last_ref_bytes) {
        const int64_t scaled = (int64_t{enc->last_ref_bytes} * enc->q_ref / room) >> 1;
        q = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(scaled, enc->q_ref), enc->q_ref + GOP_START_RISE));
    }
    if (q <= GOP_START_QUANT_MIN) q = GOP_START_QUANT_MIN;
    enc->picture_target = enc->frame_target;
    enc->model_q = q;
    return asp_clamp(enc->q_min, enc->q_max, q);
}

// Bytes for this picture: more while the buffer is empty, fewer as it fills, and room for the B-VOPs that follow.
int64_t cbr_target(const asp_encoder* enc, int64_t S, int64_t f) {
    const int64_t T = enc->frame_target, F = enc->vbv_fullness;
    if (F >= enc->vbv_size) return T / 2;
    if (F < 1) return 2 * T;
    int64_t c = (T - enc->last_bytes[ASP_SLOT_B]) * enc->b_run + T;
    if (c < 0) c = T / 2;
    int64_t a = (TARGET_FULL_NUMERATOR * f) / TWENTIETHS + 2 * (S - f);
    const int64_t d = ((TARGET_FULL_DENOMINATOR * f) / TWENTIETHS - f + S) >> 8;
    if (d > 0) a /= d;
    return (a * c) >> 8;
}

// The smallest quantiser that the buffer's fullness f of S allows.
int32_t fullness_floor(int64_t f, int64_t S) {
    struct floor_step {
        int64_t num, den;  // above num / den of the buffer ...
        int32_t floor;     // ... the quantiser is at least this
    };
    constexpr floor_step kFloors[] = {
        {.num = 7, .den = 8, .floor = 6}, {.num = 3, .den = 4, .floor = 5}, {.num = 2, .den = 3, .floor = 4},
        {.num = 1, .den = 2, .floor = 3}, {.num = 1, .den = 4, .floor = 2},
    };
    for (const floor_step& step : kFloors)
        if (step.den * f > step.num * S) return step.floor;
    return ASP_QUANT_MIN;
}

// Moves the quantiser until the predicted fullness lies between a twentieth and 95 percent of the buffer.
int32_t keep_buffer_in_range(const asp_encoder* enc, int32_t q) {
    const int64_t K = enc->vbv_size >> 10;
    const auto predicted = [&](int32_t quant) {
        return int64_t{asp_rc_predict_bytes(enc, quant)} - enc->frame_target + enc->vbv_fullness;
    };
    if (predicted(q) < VBV_LOW_MARK * K) {
        while (predicted(q) < VBV_LOW_MARK * K && q > ASP_QUANT_MIN) --q;
    } else {
        while (predicted(q) > VBV_HIGH_MARK * K && q < ASP_QUANT_MAX) ++q;
    }
    return q;
}

}  // namespace

int32_t asp_rc_quant_cbr(asp_encoder* enc) {
    if (enc->frame_number == 0) return enc->q_ref;
    if (enc->vop_type == ASP_VOP_B) return asp_b_quant(enc, enc->q_ref);
    if (asp_gop_start(enc)) return cbr_gop_start_quant(enc);

    const int64_t T = enc->frame_target, S = enc->vbv_size >> 8, f = enc->vbv_fullness >> 8;
    enc->picture_target = static_cast<int32_t>(std::clamp<int64_t>(cbr_target(enc, S, f), T / 2, 2 * T));
    const int32_t q0 = asp_rc_solve(solve_target(enc), -enc->model_a, -enc->model_b, enc->q_ref);
    enc->model_q = asp_clamp_quant(q0);

    const int32_t floor = fullness_floor(f, S);
    // A margin that grows as the buffer fills: S / (S - f) - 1 steps, up to MARGIN_MAX, and the most in a full one.
    const int32_t margin = S > f ? asp_clamp(0, MARGIN_MAX, static_cast<int32_t>(S / (S - f)) - 1) : ASP_QUANT_MAX;
    int32_t q = q0 < floor ? floor : std::min(q0, smooth_quant(enc) + 1);
    q = asp_clamp_quant(q + margin);
    q = limit_to_reference(q, enc->q_ref, std::max(enc->q_ref / 3, 1));
    q = asp_clamp(enc->q_min, enc->q_max, floor_at_three(q, enc->q_ref));
    if (enc->aq_level != 0) q = asp_clamp(enc->q_min, enc->q_max, apply_offset(asp_aq_offset(enc), q));
    return std::min(std::max(keep_buffer_in_range(enc, q), enc->q_min), ASP_QUANT_MAX);
}

namespace {

int32_t abr_gop_start_quant(asp_encoder* enc) {
    const uint32_t total = static_cast<uint32_t>(enc->total_frames);
    int32_t q = enc->q_ref;
    // An I-VOP costs less at a slightly finer quantiser than the P-VOPs around it, unless the sequence is ending.
    if (enc->vop_type == ASP_VOP_I && enc->q_ref > 2 &&
        (total == 0 || enc->pictures_coded < total - INTRA_FINER_UNTIL_END))
        q = (ASP_KEY_QUANT_256THS * enc->q_ref + 128) >> 8;
    enc->model_q = q;
    enc->picture_target = enc->frame_target;
    return asp_clamp(enc->q_min, enc->q_max, q);
}

// The frame target, less a share of the bytes overspent that grows towards the end of a sequence of known length.
int64_t abr_target(const asp_encoder* enc) {
    const int64_t T = enc->frame_target;
    const uint32_t total = static_cast<uint32_t>(enc->total_frames);
    const int64_t fall = BALANCE_WEIGHT_START - BALANCE_WEIGHT_END;
    const int64_t weight = total == 0
                               ? BALANCE_WEIGHT_MAX
                               : std::clamp<int64_t>(BALANCE_WEIGHT_START - int64_t{enc->pictures_coded} * fall / total,
                                                     BALANCE_WEIGHT_END, BALANCE_WEIGHT_MAX);
    const int64_t t = (T - enc->last_bytes[ASP_SLOT_B]) * enc->b_run - enc->bit_balance / weight + T;
    return std::clamp<int64_t>(t, T / 2, 3 * T / 2);
}

// The adaptive offset, in the form that the balance and the distance to the end call for.
int32_t abr_offset(asp_encoder* enc, int32_t q) {
    const uint32_t total = static_cast<uint32_t>(enc->total_frames);
    const bool overspent_near_end = near_end(enc, OFFSET_NEAR_END) && enc->bit_balance > OVERSPENT;
    const int32_t o = asp_aq_offset(enc);
    if (o > 0) return overspent_near_end ? asp_offset_sevenths(o, q) : asp_offset_eighths(o, q);
    if (o < 0) {
        if (total == 0) return asp_offset_sevenths(o, q);
        if (enc->pictures_coded < total - FINER_OFFSET_UNTIL_END)
            return overspent_near_end ? asp_offset_eighths(o, q) : asp_offset_sevenths(o, q);
    }
    return q;
}

// Bounds that widen with the bytes overspent.
int32_t balance_bounds(const asp_encoder* enc, int32_t q) {
    const int32_t B = enc->bit_balance;
    int32_t lo, hi;
    if (B < 1) {
        lo = 1;
        hi = asp_clamp_quant(smooth_quant(enc) + 2);
    } else {
        const int32_t k = B / BOUNDS_STEP;
        lo = asp_clamp_quant(k + 2);
        hi = smooth_quant(enc) + 2 + (near_end(enc, BOUNDS_NEAR_END) ? B / BOUNDS_STEP_NEAR_END : k);
        hi = std::min(std::max(hi, lo), 3 * q / 2);
    }
    return std::min(std::max(q, lo), hi);
}

// Towards the end of a sequence of known length the balance itself moves the quantiser.
int32_t end_of_sequence(const asp_encoder* enc, int32_t q) {
    if (enc->total_frames == 0) return q;
    const int64_t A = std::abs(int64_t{enc->bit_balance});
    // The first band that holds the picture decides.
    const end_band* band =
        std::ranges::find_if(kEndBands, [&](const end_band& b) { return near_end(enc, b.pictures); });
    if (band == std::end(kEndBands) || A <= band->above) return q;
    const int64_t limit = int64_t{band->limit_num} * q / band->limit_den + band->limit_add;
    int64_t delta = std::clamp<int64_t>(A >> band->shift, 0, limit) + 1;
    if (enc->bit_balance < 1) delta = -delta;
    return static_cast<int32_t>(q + delta);
}

}  // namespace

int32_t asp_rc_quant_abr(asp_encoder* enc) {
    if (enc->frame_number == 0) return enc->q_ref;
    if (enc->vop_type == ASP_VOP_B) return asp_b_quant(enc, enc->q_ref);
    if (asp_gop_start(enc)) return abr_gop_start_quant(enc);

    enc->picture_target = static_cast<int32_t>(abr_target(enc));
    int32_t q = asp_rc_solve(solve_target(enc), -enc->model_a, -enc->model_b, enc->q_ref);
    q = limit_to_reference(q, enc->q_ref, enc->q_ref / 3 + 1);
    q = asp_clamp_quant(floor_at_three(q, enc->q_ref));
    enc->model_q = q;
    if (enc->aq_level != 0) q = abr_offset(enc, q);
    q = balance_bounds(enc, q);
    return asp_clamp(enc->q_min, enc->q_max, end_of_sequence(enc, q));
}

namespace {

int32_t chooser_quant(asp_encoder* enc) {
    switch (enc->rc_mode) {
        case ASP_RC_CBR: return asp_rc_quant_cbr(enc);
        case ASP_RC_ABR:
        case ASP_RC_FIRST_PASS:
        case ASP_RC_ANALYSIS: return asp_rc_quant_abr(enc);
        case ASP_RC_SECOND_PASS: return asp_rc_quant_2pass(enc);
        default: return asp_rc_quant_fixed(enc);
    }
}

/// The quantiser raised by how far the picture, expected at the size of the last of its type, would take the window
/// of the last pictures beyond what the peak rate allows.
int32_t peak_limited(const asp_encoder* enc, int32_t quant) {
    int slot = asp_type_slot_of(enc->vop_type);
    if (enc->last_bytes[slot] == 0) slot = ASP_SLOT_I;
    const int64_t expected = int64_t{static_cast<uint32_t>(enc->last_bytes[slot])} *
                             static_cast<uint32_t>(enc->last_q[slot]) / std::max(quant, 1);
    const int64_t budget = std::max(enc->window_budget, 1);
    const int64_t room =
        int64_t{enc->window_budget} - enc->window_excess / 2 - enc->window[enc->window_index] - enc->window_sum;
    if (room > expected) return quant;
    // A step for each picture's share of the budget that the window lacks.
    const int64_t growth =
        room <= 0 ? -room * ASP_PEAK_WINDOW / budget + 1 : (expected - room) * ASP_PEAK_WINDOW / budget;
    return static_cast<int32_t>(std::clamp<int64_t>(quant + growth, ASP_QUANT_MIN, ASP_QUANT_MAX));
}

/// vop_rounding_type and the f_codes of the picture's header.
void set_header_values(asp_encoder* enc) {
    if (enc->enc_flags & ASP_ENC_REDUCED_TOOLS) {
        enc->rounding_type = 0;
    } else if (is_predicted(enc->vop_type)) {
        enc->rounding_type ^= 1;
    }
    // For a range of 2^k, FCODE_BASE - asp_sign_bits is k - 3; quarter-pixel vectors take one more.
    const bool quarter = (enc->enc_flags & ASP_ENC_QUARTER_PIXEL) != 0;
    int32_t fcode = (quarter ? FCODE_BASE + 1 : FCODE_BASE) - asp_sign_bits(static_cast<int32_t>(enc->mv_range));
    if (quarter) fcode = std::min(fcode, FCODE_MAX);
    enc->fcode_forward = enc->fcode_backward = fcode;
}

/// The measures of a new picture; a B-VOP keeps those of its references but for the macroblock classes.
void clear_measures(asp_picture_measures* measures, bool b_vop) {
    measures->mb_intra = measures->mb_class2 = measures->mb_class3 = 0;
    if (!b_vop) measures->mv_hits = measures->complexity_sum = measures->activity_a = measures->activity_b = 0;
}

}  // namespace

int32_t asp_rc_update(asp_encoder* enc) {
    const bool b_vop = enc->vop_type == ASP_VOP_B;
    enc->quant = chooser_quant(enc);
    if (b_vop) {
        // Between the B-VOP quantisers of the two references around it.
        enc->quant = (asp_b_quant(enc, enc->q_ref_prev) + 1 + asp_b_quant(enc, enc->q_ref_last)) / 2;
    } else {
        enc->q_ref = enc->quant;
    }
    if (enc->peak_rate > 0) enc->quant = peak_limited(enc, enc->quant);
    if (!b_vop) enc->q_last = enc->quant;

    set_header_values(enc);
    if (enc->vop_type == ASP_VOP_I) enc->last_i_frame = enc->frame_number;

    if ((enc->enc_flags & ASP_ENC_GMC) && enc->vop_type == ASP_VOP_P && enc->p_since_i != 0) {
        asp_gmc_estimate(enc);
        if (enc->vop_type == ASP_VOP_S) asp_gmc_setup(enc);
    }
    clear_measures(enc, enc->vop_type == ASP_VOP_B);
    return enc->vop_type;
}

int32_t asp_scene_cut(asp_encoder* enc) {
    const int64_t n = classified_mbs(enc);
    if (n == 0 || !(enc->q_flags & ASP_Q_SCENE_CUT)) return 0;
    if (enc->vop_type != ASP_VOP_P && enc->vop_type != ASP_VOP_S) return 0;
    if (static_cast<int64_t>(enc->frame_number) - enc->last_i_frame < static_cast<int64_t>(enc->gop_min)) return 0;
    if (enc->scene_cut_thr * n < int64_t{enc->mb_intra} * 100) {
        enc->scene_cut_thr = ASP_SCENE_CUT_MAX;
        return 1;
    }
    // Each picture without a cut makes the next one easier to detect, down to the block's threshold.
    enc->scene_cut_thr = std::min(std::max(enc->scene_cut_thr - 1, enc->scene_cut_min), ASP_SCENE_CUT_MAX);
    return 0;
}

uint32_t asp_blockiness(const asp_encoder* enc, const uint8_t* plane, int stride) {
    if (enc->vop_type != ASP_VOP_P && enc->vop_type != ASP_VOP_S) return UINT32_MAX;
    const int border = static_cast<int>(enc->mv_range_max);
    uint64_t sum = 0;
    for (int y = 0; y < enc->height; ++y) {
        const uint8_t* p = plane + (y + border) * stride + border;
        for (int x = 7; x + 1 < enc->width; x += 8) {
            const int d = std::abs(p[x] - p[x + 1]);
            if (std::abs(p[x - 2] - p[x]) < 3 && std::abs(p[x + 1] - p[x + 3]) < 3 && d < 2 * enc->quant) sum += d;
        }
    }
    return static_cast<uint32_t>(sum / std::max<uint32_t>(enc->mb_count, 1));
}

namespace {

/// The sliding window of picture sizes that the peak rate holds, and how far it has run over its budget.
void slide_peak_window(asp_encoder* enc) {
    const int64_t excess = int64_t{enc->window_excess} + enc->window_sum - enc->window_budget;
    enc->window_excess = static_cast<int32_t>(std::clamp<int64_t>(excess, 0, 128 * int64_t{enc->window_budget}));
    enc->window_sum += enc->picture_bytes - enc->window[enc->window_index];
    enc->window[enc->window_index] = enc->picture_bytes;
    enc->window_index = (enc->window_index + 1) % ASP_PEAK_WINDOW;
}

/// The picture in the statistics of the pass that runs.
void book_statistics(asp_encoder* enc, int32_t spent) {
    switch (enc->rc_mode) {
        case ASP_RC_FIRST_PASS: asp_stats_book(&enc->stats_main, enc->q_ref, spent); break;
        case ASP_RC_ANALYSIS: {
            // The sampler marks itself done at the last picture of its last run, which still stands for the
            // pictures after it; only the tail's pictures stand for themselves alone.
            const int32_t picture = static_cast<int32_t>(enc->pictures_coded) - 1;
            const bool tail = enc->sample_done != 0 && picture >= enc->total_frames - enc->sample_tail;
            asp_stats_book_sampled(&enc->stats_main, enc->q_ref, spent, picture, tail);
            break;
        }
        case ASP_RC_SECOND_PASS:
            asp_stats_advance(&enc->stats_main, spent);
            if (enc->stats_aux_on) asp_stats_book(&enc->stats_aux, enc->q_ref, spent);
            break;
        default: break;
    }
}

/// A reference picture's size and quantiser, by its type, for the pictures that refer to it.
void remember_reference(asp_encoder* enc) {
    enc->last_ref_bytes = enc->picture_bytes;
    const int slot = asp_type_slot_of(enc->vop_type);
    if (enc->vop_type == ASP_VOP_I && !asp_p_gop(enc)) enc->last_bytes[ASP_SLOT_P] = enc->picture_bytes;
    enc->last_bytes[slot] = enc->picture_bytes;
    enc->last_q[slot] = enc->quant;
    if (slot == ASP_SLOT_I) enc->p_q1_count = 0;
    if (slot == ASP_SLOT_P && enc->quant == 1) ++enc->p_q1_count;
}

/// The search range doubles where many vectors reached its edge and halves where none did.
void adapt_vector_range(asp_encoder* enc) {
    // Quarter-pixel f_codes end at 7: such vectors reach 512 pixels at most.
    const uint32_t range_max = (enc->enc_flags & ASP_ENC_QUARTER_PIXEL)
                                   ? std::min(enc->mv_range_max, QUARTER_PIXEL_RANGE_MAX)
                                   : enc->mv_range_max;
    if (static_cast<uint32_t>(enc->mv_hits) > enc->mb_count / 16 && enc->mv_range < range_max) {
        enc->mv_range *= 2;
    } else if (enc->mv_hits == 0 && enc->mv_range > ASP_MV_RANGE_MIN) {
        enc->mv_range /= 2;
    }
}

/// With runs of at most one B-VOP and no fixed run, a predicted picture with many intra macroblocks drops the B-VOP
/// and one with few brings it back.
void adapt_b_run(asp_encoder* enc) {
    const int64_t n = classified_mbs(enc);
    if (!asp_b_vops_on(enc) || !is_predicted(enc->vop_type) || enc->b_run_max != 1 || enc->b_run_fixed != 0 || n == 0)
        return;
    if (enc->b_run == 1 && 4 * enc->mb_intra > n) {
        enc->b_run = 0;
        if (enc->gop_state == ASP_GOP_NEXT_B) enc->gop_state = ASP_GOP_NEXT_P;
    } else if (enc->b_run == 0 && 6 * enc->mb_intra < n) {
        enc->b_run = 1;
    }
}

}  // namespace

void asp_rc_picture_end(asp_encoder* enc) {
    const int32_t spent = enc->picture_bytes + enc->extra_bytes;
    if (enc->peak_rate > 0) slide_peak_window(enc);
    enc->bit_balance += spent - enc->frame_target;
    enc->vbv_fullness = std::max(enc->vbv_fullness + spent - enc->frame_target, 0);
    book_statistics(enc, spent);

    if (enc->vop_type != ASP_VOP_B) {
        enc->q_ref_prev = enc->q_ref_last;
        enc->q_ref_last = enc->quant;
    }
    if (!enc->is_reference) return;

    remember_reference(enc);
    if (is_predicted(enc->vop_type) && !(enc->enc_flags & ASP_ENC_REDUCED_TOOLS)) adapt_vector_range(enc);
    if (enc->rc_mode != ASP_RC_VBR) asp_rc_model_update(enc);
    adapt_b_run(enc);
}

namespace {

void smooth(asp_encoder* enc) {
    int32_t w = 1024;
    if (enc->rc_mode == ASP_RC_CBR) {
        const int32_t units = std::max(enc->vbv_size >> 10, 1);
        w = (((enc->vbv_size - enc->vbv_fullness) >> 10) << 10) / units;
    }
    if (enc->q_ref < smooth_quant(enc)) w /= 64;
    w = std::max(w, 1);
    int64_t s = enc->q_smooth + (int64_t{enc->model_q} * ASP_Q_SMOOTH_ONE - enc->q_smooth) / w;
    if (enc->picture_target != 0 && enc->q_ref > 1 && 8 * int64_t{enc->picture_target} < enc->picture_bytes)
        s += Q_SMOOTH_OVERSHOOT;
    enc->q_smooth = static_cast<int32_t>(std::clamp<int64_t>(s, Q_SMOOTH_MIN, Q_SMOOTH_MAX));
}

void push_history(asp_encoder* enc) {
    const int32_t c = std::max(enc->complexity_sum >> 8, 1);
    const int64_t below_gop = std::max<int64_t>(int64_t{enc->gop_max} - 1, 0);
    enc->p_since_i = static_cast<int32_t>(std::min<int64_t>(enc->p_since_i + 1, below_gop));
    for (int i = ASP_HISTORY_LENGTH - 1; i > 0; --i) {
        enc->history[i] = enc->history[i - 1];
        if (enc->history[i].bytes == 0) enc->history[i].excluded = 1;
    }
    enc->history[0] = {enc->q_ref, static_cast<int32_t>(int64_t{enc->picture_bytes} * ASP_COMPLEXITY_SCALE / c), 0};
    // Pictures of a very different complexity say little about this one.
    const int32_t keep =
        static_cast<int32_t>(int64_t{20} * std::min(c, enc->complexity) / std::max(c, enc->complexity));
    const int32_t limit = asp_clamp(1, std::min(20, enc->frame_number), keep);
    for (int i = std::max(limit, 0); i < ASP_HISTORY_LENGTH; ++i) enc->history[i].excluded = 1;
    enc->complexity = c;
}

// Least squares of bytes against 1/q in Q14, in the wrapping unsigned arithmetic of 32-bit registers.
void fit_model(asp_encoder* enc) {
    uint32_t s1 = 0, s2 = 0, sy = 0, sqy = 0;
    int n = 0;
    bool one_quant = true;
    int32_t first_q = 0;
    for (const asp_history_entry& e : enc->history) {
        if (e.excluded) continue;
        const uint32_t iq = static_cast<uint32_t>(asp_reciprocal(e.quant) >> 3);
        s1 += iq;
        s2 += (iq * iq) >> 14;
        sy += static_cast<uint32_t>(e.bytes);
        sqy += static_cast<uint32_t>(e.bytes) * static_cast<uint32_t>(e.quant);
        if (n == 0) first_q = e.quant;
        one_quant = one_quant && e.quant == first_q;
        ++n;
    }
    // Means over the n entries, by the Q14 reciprocal of n.
    const uint32_t inv_n = static_cast<uint32_t>(asp_reciprocal(n) >> 3);
    const uint32_t mean_iq = product_shift(inv_n, s1, 14);
    const uint32_t mean_qy = product_shift(inv_n, sqy, 14);
    const uint32_t mean_y = product_shift(inv_n, sy, 14);
    const uint32_t spread_of_mean = product_shift(mean_iq, mean_iq, 14) * static_cast<uint32_t>(n);
    const int32_t variance = static_cast<int32_t>(s2 - spread_of_mean);  // of 1/q, times n
    if (variance == 0 || one_quant) {
        enc->model_a = static_cast<int32_t>(mean_qy);
        enc->model_b = 0;
        return;
    }
    // The slope's sign matters: its product is signed, and a negative slope counts as none.
    const int32_t covariance = static_cast<int32_t>(mean_y - product_shift(mean_qy, mean_iq, 14));
    const int32_t inverse_variance = wrap_div(1 << 20, variance);
    int32_t b = wrap_mul(covariance, inverse_variance) >> 6;
    if (b < 0) b = 0;
    const uint32_t mean_iq_32nds = product_shift(inv_n, s1, 19);  // mean_iq / 32
    const uint32_t slope_part = product_shift(static_cast<uint32_t>(b) >> 5, mean_iq_32nds, 4);
    enc->model_a = static_cast<int32_t>(mean_qy - slope_part * static_cast<uint32_t>(n));
    enc->model_b = wrap_mul(b, n);
}

}  // namespace

void asp_rc_model_update(asp_encoder* enc) {
    const bool gop = asp_p_gop(enc);
    const bool predicted = is_predicted(enc->vop_type);
    if (predicted || (enc->vop_type == ASP_VOP_I && !gop)) smooth(enc);
    if (enc->vop_type == ASP_VOP_I && gop) {
        asp_rc_reset_history(enc);
        return;
    }
    if (!predicted && gop) return;
    push_history(enc);
    fit_model(enc);
}
