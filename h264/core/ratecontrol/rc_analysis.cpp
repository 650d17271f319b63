#include "h264/core/ratecontrol/rc_analysis.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "h264/core/ratecontrol/rc_context.h"
#include "h264/core/ratecontrol/rc_integer.h"

namespace orbu {

namespace {

// A macroblock prefers intra coding when its texture costs clearly less than its best motion-compensated match.
constexpr int kIntraMargin = 250;

// A fade starts with a fit of at least this, of RC_UNITY, and a change of mean luma of at most kFadeStep; it goes on
// while the mean changes by less than kFadeStep a picture. A steep fade, by a weight beyond these, starts with a run
// of two.
constexpr int32_t kFadeLeastFit = 700;
constexpr int kFadeStep = 35;
constexpr int32_t kSteepBrightening = 1200;
constexpr int32_t kSteepDarkening = 873;

// The fade tests pass a fit whose weight and r2 pass one of their rows, of RC_UNITY: the steeper the change of
// brightness, the looser the fit may be. Brightening needs at least both; darkening a weight below and an r2 above.
struct fade_row {
    int32_t weight;
    int32_t r2;
};
constexpr fade_row kBrightening[] = {{1501, 701}, {1201, 801}, {1101, 901}, {1051, 991}};
constexpr fade_row kDarkening[] = {{700, 700}, {873, 800}, {953, 900}, {999, 990}};

// A scene cut: a fit of the means that collapses (to below a quarter of a previous fit above kCutFitBefore, or below
// kCutLeastFit) where many macroblocks prefer intra coding, a jump in mean luma, or a jump in the inter cost.
constexpr int32_t kCutIntraShare = 300;  // of RC_UNITY
constexpr int64_t kCutFitDrop = 4;
constexpr int32_t kCutFitBefore = 250;
constexpr int32_t kCutLeastFit = 50;
constexpr int64_t kCutLumaJump = 100;
constexpr int64_t kCutCostGrowth = 5;

// B pictures only for pictures that the one before predicts almost perfectly: every B picture needs a fit of
// kLeastBFit, of RC_UNITY, and a run has at most kMostBRun. A second and a third B picture in a run need the fits of
// the picture and of the one before to reach these, and no more than this share of the macroblocks to prefer intra
// coding.
constexpr int32_t kLeastBFit = 750;
constexpr int kMostBRun = 3;
struct b_extension {
    int32_t fit;
    int32_t previous_fit;
    int32_t intra_share;
};
constexpr b_extension kSecondB = {.fit = 1020, .previous_fit = 1018, .intra_share = 15};
constexpr b_extension kThirdB = {.fit = 1023, .previous_fit = 1023, .intra_share = 1};

bool falls_short(const b_extension& need, const rc_frame_info& picture, const rc_scene_memory& previous) {
    return picture.luma_fit < need.fit || previous.luma_fit < need.previous_fit ||
           picture.intra_share > need.intra_share;
}

bool prefers_intra(const rc_mb_entry& entry) { return entry.act4 < entry.inter_cost - kIntraMargin; }

template <typename Field>
void copy_field(const rc_mb_entry* entries, int count, Field field, uint8_t* out) {
    for (int i = 0; i < count; ++i) out[i] = entries[i].*field;
}

bool fade_goes_on(rc_fade_kind kind, bool brightening, bool darkening, int run, int previous, int mean) {
    const bool rising = previous < mean;
    const bool falling = mean < previous;
    const bool same = previous == mean;
    switch (kind) {
        case RC_FADE_BRIGHTENING_RISING:
            return (brightening && rising) || (run > 2 && ((brightening && same) || (!brightening && rising)));
        case RC_FADE_BRIGHTENING_FALLING:
            return (brightening && falling) || (run > 2 && ((brightening && same) || (!brightening && falling)));
        case RC_FADE_DARKENING_RISING:
            return (darkening && rising) || (run > 2 && ((darkening && same) || (!darkening && rising)));
        case RC_FADE_DARKENING_FALLING:
            return (darkening && falling) || (run > 2 && ((darkening && same) || (!darkening && falling)));
        case RC_FADE_NONE: break;
    }
    return false;
}

void follow_fade(rc_context& rc, rc_frame_info& picture, rc_line_fit fit) {
    const bool brightening = rc_fade_brightening(fit);
    const bool darkening = rc_fade_darkening(fit);
    const int previous = rc.previous.mean_luma;
    const int mean = picture.mean_luma;
    const int change = std::abs(previous - mean);
    rc_fade_state& fade = rc.fade;

    if (fade.kind == RC_FADE_NONE) {
        const bool may_start = mean != previous && fit.r2 >= kFadeLeastFit && change <= kFadeStep;
        if (may_start && brightening) {
            fade = {mean > previous ? RC_FADE_BRIGHTENING_RISING : RC_FADE_BRIGHTENING_FALLING,
                    fit.weight > kSteepBrightening ? 2 : 1};
        } else if (may_start && darkening) {
            fade = {mean > previous ? RC_FADE_DARKENING_RISING : RC_FADE_DARKENING_FALLING,
                    fit.weight < kSteepDarkening ? 2 : 1};
        } else {
            fade = {RC_FADE_NONE, 0};
            picture.fade_end = 0;
        }
        return;
    }
    if (change < kFadeStep && fade_goes_on(fade.kind, brightening, darkening, fade.run, previous, mean)) {
        ++fade.run;
        picture.fade_end = 0;
    } else {
        fade = {RC_FADE_NONE, 0};
        picture.fade_end = 1;
    }
}

// How far a macroblock's QP moves: up where busy texture hides coarser coding, down where smooth areas show it.
// In H.264 the steps reach the QPs at which the macroblock takes these shares of its bits, of RC_UNITY.
constexpr int32_t kCoarserShare = 700;
constexpr int32_t kFinerShare = 1300;

struct psy_steps {
    int up;
    int down;
};

psy_steps mb_offset_steps(const rc_context& rc, const rc_frame_info& picture) {
    switch (rc.params.codec_id) {
        case RC_CODEC_MPEG4: return {1, 1};
        case RC_CODEC_H264: {
            const int16_t* table = rc.model(picture.type).table;
            const int length = rc.model(picture.type).table_length;
            const int64_t value = rc_table_value(table, rc.range, int64_t{picture.qp} * 100);
            const int coarser = rc_nearest_qp(rc_scaled_position(table, length, value, kCoarserShare));
            const int finer = rc_nearest_qp(rc_scaled_position(table, length, value, kFinerShare));
            return {std::clamp(coarser - picture.qp, 1, 3), std::clamp(picture.qp - finer, 1, 3)};
        }
        case RC_CODEC_OTHER: break;
    }
    return {2, 2};
}

// The psychovisual offsets run from -kPsyOffsetMost (spend more) to kPsyOffsetMost (spend less).
constexpr int kPsyOffsetMost = 2;

// A picture's activity a macroblock below which it is quiet, and above which it is busy.
constexpr int64_t kQuietActivity = 256;
constexpr int64_t kBusyActivity = 4095;

// Coarse coding shows least in dark and in bright areas.
constexpr int kMidLumaLowest = 64;
constexpr int kMidLumaHighest = 192;

bool mid_luma(int mean) { return mean >= kMidLumaLowest && mean <= kMidLumaHighest; }

// A macroblock whose act4 is above this has busy texture.
constexpr int kBusyAct4 = 1536;

// Busy texture hides coarser coding, smooth areas show it.
enum class texture_kind { busy, plain, smooth };

// A mid-luma macroblock with busy texture that falls between the two tests keeps the kind of the one before.
texture_kind classify_texture(const rc_mb_entry& entry, int x, int y, int64_t area, texture_kind before) {
    if (!mid_luma(entry.mean_luma)) return entry.act4 > kBusyAct4 ? texture_kind::busy : texture_kind::plain;
    if (entry.act4 <= kBusyAct4) return texture_kind::smooth;
    // Texture matters less toward the edges of the picture, and in darker areas.
    const int64_t left = (512 * area - int64_t{x} * x - int64_t{y} * y) * entry.mean_luma;
    const int64_t right = (256 * area / 4) * (entry.act4 / 8);
    if (left < 2 * right) return texture_kind::busy;
    if (left > 5 * right) return texture_kind::smooth;
    return before;
}

}  // namespace

rc_line_fit rc_mean_fit(const uint8_t* a, const uint8_t* b, int count) {
    int64_t sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (int i = 0; i < count; ++i) {
        sa += a[i];
        sb += b[i];
        saa += a[i] * a[i];
        sbb += b[i] * b[i];
        sab += a[i] * b[i];
    }
    const int64_t n = std::max(count, 1);
    int64_t da = n * saa - sa * sa;
    int64_t db = n * sbb - sb * sb;
    int64_t c = n * sab - sa * sb;

    rc_line_fit fit = {};
    if (da >= 1) {
        const int64_t weight = c * 1024 / da;
        fit.weight = rc_saturate(weight);
        fit.offset = rc_saturate((1024 * sb - weight * sa) / n);
    } else if (rc_abs(sa) >= 1) {
        fit.weight = rc_saturate(1024 * sb / sa);
    }

    while (da != 0 && db > INT64_MAX / da) {
        da /= 2;
        db /= 2;
        c /= 2;
    }
    int64_t product = da * db;
    // A covariance of either sign: its square times 1024 must stay within 64 bits.
    while (rc_abs(c) >= int64_t{1} << 26) {
        product /= 4;
        c /= 2;
    }
    fit.r2 = product < 1 ? -1 : rc_saturate(c * c * 1024 / product);
    return fit;
}

bool rc_fade_brightening(rc_line_fit fit) {
    return std::any_of(std::begin(kBrightening), std::end(kBrightening),
                       [fit](const fade_row& row) { return fit.weight >= row.weight && fit.r2 >= row.r2; });
}

bool rc_fade_darkening(rc_line_fit fit) {
    return std::any_of(std::begin(kDarkening), std::end(kDarkening),
                       [fit](const fade_row& row) { return fit.weight < row.weight && fit.r2 > row.r2; });
}

bool rc_fade_test(rc_line_fit fit) { return rc_fade_brightening(fit) || rc_fade_darkening(fit); }

rc_picture_state rc_skip_decision(const rc_context& rc, const rc_frame_info& picture) {
    if (rc.params.mode == RC_MODE_SAMPLED_FIRST_PASS && picture.frame_number < rc.sampling.next_frame)
        return RC_STATE_DROP;
    if (rc.params.total_frames > 0 && picture.frame_number >= rc.params.total_frames) return RC_STATE_DROP;
    return RC_STATE_CODE;
}

int32_t rc_next_frame(rc_context& rc, int32_t frame_number) {
    rc_sampling& sampling = rc.sampling;
    int64_t next = int64_t{frame_number} + 1;
    if (rc.params.mode == RC_MODE_SAMPLED_FIRST_PASS) {
        if (frame_number < sampling.next_frame) return sampling.next_frame;
        next = int64_t{sampling.next_frame} + 1;
        if (!sampling.ended && int64_t{sampling.run_start} + RC_SAMPLE_RUN <= next) {
            next = int64_t{sampling.run_start} + RC_SAMPLE_PERIOD;
            sampling.ended = int64_t{rc.params.total_frames} - sampling.tail <= next;
            sampling.run_start = rc_saturate(next);
        }
    }
    if (rc.params.total_frames > 0) next = std::min<int64_t>(next, rc.params.total_frames);
    sampling.next_frame = rc_saturate(next);
    return sampling.next_frame;
}

void rc_activity_sums(const rc_context& rc, rc_frame_info& picture) {
    const int mbs = rc.mb_count();
    int64_t intra_mbs = 0;
    if (picture.mb_entries != nullptr) {
        int64_t inter_cost = 0, act4 = 0, act16 = 0, complexity = 0;
        for (int i = 0; i < mbs; ++i) {
            const rc_mb_entry& entry = picture.mb_entries[i];
            const bool intra = prefers_intra(entry);
            inter_cost += entry.inter_cost;
            act4 += entry.act4;
            act16 += entry.act16;
            complexity += picture.type == RC_TYPE_I || intra ? entry.act16 : entry.inter_cost;
            intra_mbs += intra;
        }
        if (picture.inter_cost_sum == RC_UNKNOWN) picture.inter_cost_sum = rc_saturate(inter_cost);
        if (picture.act4_sum == RC_UNKNOWN) picture.act4_sum = rc_saturate(act4);
        if (picture.act16_sum == RC_UNKNOWN) picture.act16_sum = rc_saturate(act16);
        if (picture.inter_complexity == RC_UNKNOWN) picture.inter_complexity = rc_saturate(complexity);
    }
    if (picture.intra_share == RC_UNKNOWN) picture.intra_share = rc_saturate((intra_mbs * 1024 + mbs / 2) / mbs);
}

void rc_fade_detect(rc_context& rc, rc_frame_info& picture) {
    if (picture.mb_entries == nullptr) return;
    const int mbs = rc.mb_count();
    if (picture.mean_luma == RC_UNKNOWN) {
        int64_t sum = 0;
        for (int i = 0; i < mbs; ++i) sum += picture.mb_entries[i].mean_luma;
        picture.mean_luma = rc_saturate((sum + mbs / 2) / mbs);
    }

    rc_mean_buffers& means = rc.means;
    uint8_t* current = means.means[means.current];
    const uint8_t* previous = means.means[1 - means.current];
    copy_field(picture.mb_entries, mbs, &rc_mb_entry::mean_luma, current);
    const rc_line_fit fit = rc_mean_fit(previous, current, mbs);
    means.current = 1 - means.current;

    if (rc.params.weighted_prediction != 0) picture.fade = rc_fade_test(fit);
    follow_fade(rc, picture, fit);
    picture.luma_fit = fit.r2;
    picture.luma_weight = fit.weight;
    picture.luma_offset = fit.offset;
}

void rc_wp_estimate(rc_context& rc, rc_frame_info& picture) {
    picture.fade = 0;
    if (picture.mb_entries == nullptr) return;
    struct plane_fit {
        uint8_t rc_mb_entry::*reference;
        uint8_t rc_mb_entry::*current;
        int32_t rc_frame_info::*weight;
        int32_t rc_frame_info::*offset;
    };
    static constexpr plane_fit kPlanes[] = {
        {.reference = &rc_mb_entry::ref_mean_luma,
         .current = &rc_mb_entry::mean_luma,
         .weight = &rc_frame_info::luma_weight,
         .offset = &rc_frame_info::luma_offset},
        {.reference = &rc_mb_entry::ref_mean_cb,
         .current = &rc_mb_entry::mean_cb,
         .weight = &rc_frame_info::cb_weight,
         .offset = &rc_frame_info::cb_offset},
        {.reference = &rc_mb_entry::ref_mean_cr,
         .current = &rc_mb_entry::mean_cr,
         .weight = &rc_frame_info::cr_weight,
         .offset = &rc_frame_info::cr_offset},
    };
    const int mbs = rc.mb_count();
    uint8_t* a = rc.means.work;
    uint8_t* b = rc.means.work + mbs;
    for (const plane_fit& plane : kPlanes) {
        copy_field(picture.mb_entries, mbs, plane.reference, a);
        copy_field(picture.mb_entries, mbs, plane.current, b);
        const rc_line_fit fit = rc_mean_fit(a, b, mbs);
        if (!rc_fade_test(fit)) continue;
        picture.fade = 1;
        picture.*plane.weight = fit.weight;
        picture.*plane.offset = fit.offset;
    }
}

void rc_scene_cut(const rc_context& rc, rc_frame_info& picture) {
    const rc_params& params = rc.params;
    picture.scene_cut = 0;
    const bool b_allowed = params.b_pictures != 0 && params.max_b_run > 0;
    if (picture.type == RC_TYPE_I || !(b_allowed || params.p_pictures != 0)) return;

    const rc_scene_memory& previous = rc.previous;
    const bool fit_collapsed =
        picture.intra_share > kCutIntraShare && picture.luma_fit != RC_UNKNOWN &&
        ((kCutFitDrop * picture.luma_fit < previous.luma_fit && previous.luma_fit > kCutFitBefore) ||
         picture.luma_fit < kCutLeastFit);
    const bool cut = params.gop_range > 0 && rc.gop.since_intra >= params.min_gop &&
                     (fit_collapsed || std::abs(int64_t{picture.mean_luma} - previous.mean_luma) > kCutLumaJump ||
                      kCutCostGrowth * previous.inter_cost_sum < picture.inter_cost_sum);
    if (cut) {
        picture.type = RC_TYPE_I;
        picture.scene_cut = 1;
        return;
    }
    if (!b_allowed) return;

    const int run = rc.gop.b_run;
    bool reference = false;
    if (run >= params.min_b_run) {
        reference = run >= kMostBRun || run >= params.max_b_run ||
                    (params.weighted_prediction != 0 && picture.fade != 0) || picture.luma_fit < kLeastBFit ||
                    (run >= 2 && falls_short(kThirdB, picture, previous)) ||
                    (run >= 1 && falls_short(kSecondB, picture, previous));
    }
    picture.type = reference ? RC_TYPE_P : RC_TYPE_B;
}

void rc_gop_next_type(rc_context& rc, rc_picture_type type) {
    const rc_params& params = rc.params;
    rc_gop_state& gop = rc.gop;
    const rc_picture_type after_reference = params.max_b_run >= 1 ? RC_TYPE_B : RC_TYPE_P;
    switch (type) {
        case RC_TYPE_I:
            gop.b_run = 0;
            gop.since_intra = 0;
            gop.next_type = after_reference;
            break;
        case RC_TYPE_P:
            gop.b_run = 0;
            ++gop.since_intra;
            gop.next_type = gop.since_intra >= params.max_gop - 1 ? RC_TYPE_I : after_reference;
            break;
        case RC_TYPE_B:
            ++gop.b_run;
            ++gop.since_intra;
            gop.next_type = gop.since_intra >= params.max_gop - 1 ? RC_TYPE_I
                            : gop.b_run >= params.max_b_run       ? RC_TYPE_P
                                                                  : RC_TYPE_B;
            break;
        case RC_TYPE_UNDECIDED: return;
    }
    if (gop.next_type == RC_TYPE_B && params.b_pictures == 0) gop.next_type = RC_TYPE_P;
    if (gop.next_type == RC_TYPE_P && params.p_pictures == 0) gop.next_type = RC_TYPE_I;
}

int rc_psy_picture_offset(const rc_context& rc, rc_frame_info& picture) {
    if (picture.type == RC_TYPE_I) return picture.psy_offset = 0;
    const int64_t mbs = rc.mb_count();

    const int recency = picture.type == RC_TYPE_P ? std::clamp(rc.gop.since_intra / 2 - 2, -2, 0) : 0;

    const int64_t activity = picture.activity / mbs;
    const int busyness = activity < kQuietActivity ? -2 : activity > kBusyActivity ? 2 : 0;

    // Texture in units of 256 a macroblock: faint texture shows coarse coding, and so does texture faint for its
    // brightness.
    const int64_t texture = std::max<int64_t>((picture.act4_sum / mbs + 128) / 256, 1);
    const int mean = picture.mean_luma;
    int contrast = 0;
    if (!mid_luma(mean)) {
        contrast = texture > 8 ? 1 : 0;
    } else if (texture < 5) {
        contrast = -2;
    } else if (texture < 11) {
        contrast = -1;
    } else {
        const int64_t q = mean / texture;
        contrast = q < 11 ? 1 : q >= 31 ? -2 : q >= 21 ? -1 : 0;
    }

    const bool fading = rc.fade.kind == RC_FADE_BRIGHTENING_RISING || rc.fade.kind == RC_FADE_DARKENING_FALLING ||
                        picture.fade_end != 0;
    const int fade = fading ? -4 : 0;

    return picture.psy_offset = std::clamp((recency + busyness + contrast + fade) / 2, -kPsyOffsetMost, kPsyOffsetMost);
}

void rc_psy_mb_offsets(const rc_context& rc, rc_frame_info& picture) {
    if (picture.mb_entries == nullptr) return;
    const rc_params& params = rc.params;
    const psy_steps steps = mb_offset_steps(rc, picture);
    const int64_t side = std::max(params.width_mbs, params.height_mbs);
    const int64_t area = side * side;
    texture_kind kind = texture_kind::plain;
    for (int y = 0, address = 0; y < params.height_mbs; ++y) {
        for (int x = 0; x < params.width_mbs; ++x, ++address) {
            rc_mb_entry& entry = picture.mb_entries[address];
            kind = classify_texture(entry, x, y, area, kind);
            int offset = 0;
            if (kind == texture_kind::busy && picture.psy_offset < kPsyOffsetMost) offset = steps.up;
            if (kind == texture_kind::smooth && picture.psy_offset > -kPsyOffsetMost) offset = -steps.down;
            if (picture.qp + offset > params.max_qp) offset = params.max_qp - picture.qp;
            if (picture.qp + offset < params.min_qp) offset = params.min_qp - picture.qp;
            entry.qp_offset = static_cast<int8_t>(std::clamp(offset, -128, 127));
        }
    }
}

}  // namespace orbu
