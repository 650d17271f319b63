#include "h264/core/ratecontrol/rc_modes.h"

#include <algorithm>

#include "h264/core/ratecontrol/rc_context.h"
#include "h264/core/ratecontrol/rc_integer.h"

namespace orbu {

namespace {

constexpr int32_t kTrackerOne = 65536;  // one QP in a tracker
constexpr int64_t kBalanceLimit = int64_t{1} << 30;

// How much of the distance to a picture's QP a tracker covers, by how far apart their table values lie.
struct tracker_speeds {
    int far_above;   // the tracker's value above 4 x the picture's
    int above;       // above 2 x
    int near_above;  // above 1 x
    int below;       // not above
};
constexpr tracker_speeds kAverageSpeeds = {8, 4, 2, 1};
constexpr tracker_speeds kConstantSpeeds = {1, 2, 4, 2};

void track(const rc_context& rc, rc_trackers& trackers, int type, int qp, const tracker_speeds& speeds) {
    const int16_t* table = rc.model(type).table;
    int32_t& tracker = trackers.qp_x65536[type];
    const int64_t a = rc_table_value(table, rc.range, int64_t{qp} * 100);
    const int64_t b = rc_table_value(table, rc.range, int64_t{tracker} * 100 / kTrackerOne);
    const int s = b > 4 * a ? speeds.far_above : b > 2 * a ? speeds.above : b > a ? speeds.near_above : speeds.below;
    const int divisor = type == RC_TYPE_I ? std::max(128 / s / 16, 1) : 128 / s;
    tracker = rc_saturate(tracker + (int64_t{qp} * kTrackerOne - tracker) / divisor);
}

// Intra pictures never need a coarser QP than P pictures, nor B pictures a finer one.
void order_trackers(const rc_params& params, rc_trackers& trackers) {
    int32_t* qp = trackers.qp_x65536;
    if (params.p_pictures != 0 && qp[RC_TYPE_I] > qp[RC_TYPE_P]) qp[RC_TYPE_I] = qp[RC_TYPE_P];
    if (params.b_pictures != 0) {
        const int32_t floor = params.p_pictures != 0 ? qp[RC_TYPE_P] : qp[RC_TYPE_I];
        if (qp[RC_TYPE_B] < floor) qp[RC_TYPE_B] = floor;
    }
}

void clamp_tracker(int32_t& tracker, int lowest, int highest) {
    tracker = rc_bound(tracker, lowest * kTrackerOne, highest * kTrackerOne);
}

int clamp_qp(const rc_context& rc, int qp) { return rc.range.clamp(rc_bound(qp, rc.params.min_qp, rc.params.max_qp)); }

// The caller's average size of a picture, or else the one of the target rate, which is stored.
int64_t take_average(rc_frame_info& picture, int64_t rate_bits) {
    if (picture.reserved1 < 0) picture.reserved1 = 0;
    if (picture.average_bits > 0) return picture.average_bits;
    picture.average_bits = rc_saturate(rate_bits);
    return rate_bits;
}

// Near the end of a sequence of known length the balance left over is paid back faster.
int end_game_correction(const rc_context& rc, const rc_frame_info& picture, int64_t k) {
    const int64_t total = rc.params.total_frames;
    if (total <= 0) return 0;
    const int64_t balance = rc.abr.balance;
    const int64_t e = rc_abs(balance) / 8;
    const int64_t u = k * 128;
    const int64_t r = picture.frame_number;
    int64_t d = 0;
    if (r > total - 256 && e > u)
        d = std::min<int64_t>(e / u + 1, 5);
    else if (r > total - 1024 && e > u)
        d = std::min<int64_t>(e / (2 * u) + 1, 3);
    else if (r > total - 2048 && e > 2 * u)
        d = std::min<int64_t>(e / (4 * u) + 1, 2);
    else if (r > total - 2500 && e > 4 * u)
        d = std::min<int64_t>(e / (8 * u) + 1, 1);
    return static_cast<int>(balance > 0 ? d : -d);
}

}  // namespace

void rc_modes_init(rc_context& rc) {
    for (int type = 0; type < RC_TYPE_COUNT; ++type) {
        rc.abr.trackers.qp_x65536[type] = rc.params.qp * kTrackerOne;
        rc.cbr.trackers.qp_x65536[type] = rc.params.qp * kTrackerOne;
    }
    rc.abr.balance = 0;
    rc.cbr.fullness = 8 * int64_t{rc.params.vbv_occupancy};
    rc_peak_window_reset(rc.peak);
}

int64_t rc_rate_bits(const rc_context& rc, int64_t duration) {
    const int64_t time_scale = rc.params.time_scale;
    return (int64_t{rc.params.bit_rate} * duration + time_scale / 2) / time_scale;
}

int rc_qp_for_target(rc_context& rc, int q0, int64_t target, rc_frame_info& picture, bool psy, int64_t lower,
                     int64_t upper) {
    if (upper < 1) upper = 4 * target;
    if (lower < 1) lower = 0;
    const int64_t complexity = std::max<int64_t>(rc_picture_complexity(picture), 0);
    if (picture.type == RC_TYPE_P && rc.params.psy_level > 0 && psy) {
        const int d = rc_psy_picture_offset(rc, picture);
        target = d > 0 ? target * 100 / ((d + 2) * 50) : (2 - d) * target * 50 / 100;
    }

    const rc_model& model = rc.model(picture.type);
    const int64_t p0 = rc_model_predict(model, rc.range, complexity, q0);
    int q = q0;
    if (p0 < 0) {
        q = rc.range.lowest;
    } else if (target != 0 && p0 != 0) {
        // Move a third of the way toward a smaller target, two fifths toward a larger one.
        int64_t damped = target;
        if (target < p0)
            damped = p0 + (target - p0) / 3;
        else if (target > p0)
            damped = p0 + 2 * (target - p0) / 5;
        damped = rc_bound(damped, lower, upper);

        bool found = false;
        q = static_cast<int>(rc_model_predict(model, rc.range, complexity, std::nullopt, damped, &found));
        if (!found) q = q0;
        // The QP never moves against the bits.
        if ((p0 < damped && q > q0) || (damped < p0 && q < q0)) q = q0;
        if (damped == p0 && q != q0 && !(lower == p0 && upper == p0)) q = q0;
    }

    if (rc.params.mode == RC_MODE_CBR) return std::max(q, q0 / 2);
    return rc_bound(q, q0 - 4, q0 + 5);
}

int64_t rc_predicted_bits(const rc_context& rc, const rc_frame_info& picture, int qp, int64_t average) {
    const int64_t bits = rc_model_predict(rc.model(picture.type), rc.range, rc_picture_complexity(picture), qp);
    return bits > 0 ? bits : average;
}

int rc_qp_reference(const rc_context& rc, const rc_frame_info& picture, int own_qp) {
    if (picture.type == RC_TYPE_P && picture.first_p != 0) return own_qp;
    return rc.model(picture.type).newest().qp;
}

int rc_qp_step(const rc_context& rc, int reference) {
    if (rc.params.codec_id == RC_CODEC_H264) return rc.gop.p_since_intra < 3 ? 3 : 2;
    return reference / 3 + 1;
}

int64_t rc_share_target(const rc_context& rc, const rc_frame_info& picture, int64_t bits) {
    const int64_t weight = rc.inter_pictures() ? rc.model(picture.type).weight : rc.model(RC_TYPE_P).weight;
    const int64_t target = (weight * bits + 128) / 256;
    if (picture.type == RC_TYPE_B) return target;
    // A reference picture also pays for what the B pictures that lean on it save.
    const rc_model_entry& b = rc.model(RC_TYPE_B).newest();
    return std::max(target + (target - b.header_bits - b.texture_bits) * rc.gop.b_run, target);
}

int rc_abr_analyse_qp(const rc_context& rc, const rc_frame_info& picture) {
    int qp = picture.qp;
    if (qp == RC_UNKNOWN) {
        if (picture.frame_number == 0)
            qp = rc.params.qp;
        else if (rc.model(picture.type).count == 0)
            qp = rc.model(RC_TYPE_I).newest().qp;
        else
            qp = rc.model(picture.type).newest().qp;
    }
    return clamp_qp(rc, qp);
}

void rc_abr_picture_qp(rc_context& rc, rc_frame_info& picture) {
    const rc_params& params = rc.params;
    const int64_t rate_bits = rc_rate_bits(rc, picture.duration);
    const int64_t k = std::max<int64_t>(rate_bits * 256 / 32000, 1);
    const int64_t average = take_average(picture, rate_bits);
    if (picture.size_limit < 1) picture.size_limit = rc_saturate(8 * average);
    if (picture.frame_number == 0) {
        picture.qp = params.qp;
        return;
    }

    const int type = picture.type;
    const int q0 = rc.abr.trackers.qp(type);

    int64_t target = picture.target_bits;
    if (target < 0) {
        target = rc_share_target(rc, picture, average);
        const int64_t balance = rc.abr.balance;
        int64_t r = balance / 512 * 256 / k;
        if (balance > 0) r /= 2;
        r = rc_bound(r, -target, target / 2);
        target -= r;
        picture.target_bits = rc_saturate(target);
    }

    const bool psy =
        params.total_frames > 0 && picture.frame_number > int64_t{params.total_frames} - 256 && params.psy_level > 0;
    const bool pinned_intra = type == RC_TYPE_I && rc.inter_pictures();
    const int64_t bound = pinned_intra ? target : 0;
    int qp = rc_qp_for_target(rc, q0, target, picture, psy, bound, bound);
    picture.predicted_bits = rc_saturate(pinned_intra ? target : rc_predicted_bits(rc, picture, qp, average));

    if (type == RC_TYPE_I && params.p_pictures != 0) {
        const int p = rc.abr.trackers.qp(RC_TYPE_P);
        qp = rc_bound(qp, p - 5, p + 3);
    }
    qp += end_game_correction(rc, picture, k);

    const int reference = rc_qp_reference(rc, picture, qp);
    const int step = rc_qp_step(rc, reference);
    qp = rc_bound(qp, reference - step, reference + step);
    picture.qp_high = std::min(reference + 8, rc.range.highest);
    picture.qp_low = std::max(reference - step, rc.range.lowest);
    picture.qp = clamp_qp(rc, qp);
}

void rc_cbr_picture_qp(rc_context& rc, rc_frame_info& picture) {
    const rc_params& params = rc.params;
    const int64_t size = params.vbv_size;
    const int64_t fullness = rc.cbr.fullness;
    const int64_t percent = params.vbv_occupancy_percent;
    const int64_t average = take_average(picture, rc_rate_bits(rc, picture.duration));
    if (picture.size_limit < 1) picture.size_limit = rc_saturate(std::min(6 * average, 8 * (size * 15 / 100)));

    int qp = params.qp;
    if (picture.frame_number != 0) {
        const int type = picture.type;
        const int q0 = rc.cbr.trackers.qp(type);

        int64_t target = picture.target_bits;
        if (target < 0) {
            target = rc_share_target(rc, picture, average);
            if (type == RC_TYPE_P && params.max_gop > 1) {
                // Each P picture gives up its share of the next intra picture.
                target -= rc.model(RC_TYPE_I).weight * average / std::min(params.max_gop - 1, 50) / 256;
                if (target < average / 2) target = average;
            }
        }

        // Scale the target so that the buffer drifts toward its target fullness.
        const int64_t s8 = size / 256;
        const int64_t f11 = fullness / 2048;
        int64_t k = 2;
        if (fullness >= percent * s8 / 100) {
            if (fullness / 8 > 2 * size / 3) k = 3;
            if (fullness / 8 > 3 * size / 4) ++k;
        }
        int64_t n = (100 - percent) * f11 / percent + (s8 - f11) * k;
        const int64_t m = rc_floor_div((100 - percent) * k * f11 / percent - f11 + s8, 256);
        if (m > 0) n /= m;
        int64_t scaled = rc_floor_div(n * target, 256);

        const int64_t carried = picture.carried_count;
        const int64_t lower = std::max(size * 10 / 100 * 8 - fullness - carried + average, average / 4);
        int64_t upper = size * 85 / 100 * 8 - fullness - carried + average;
        upper = std::min(upper, std::max(2 * scaled, average));
        if (upper < 0) upper = scaled / 2;
        static constexpr int kUpperEighths[RC_TYPE_COUNT] = {32, 16, 12};
        upper = std::min(upper, average * kUpperEighths[type] / 8);
        if (picture.size_limit < upper) picture.size_limit = rc_saturate(upper);
        scaled = rc_bound(scaled, lower, upper);
        picture.target_bits = rc_saturate(scaled);

        qp = rc_qp_for_target(rc, q0, scaled, picture, params.psy_level > 0, lower, upper);
        const int reference = rc_qp_reference(rc, picture, qp);
        const int step = rc_qp_step(rc, reference);
        if (type != RC_TYPE_I || !rc.inter_pictures()) qp = std::max(qp, reference - step);
        if (type == RC_TYPE_I && params.p_pictures != 0) qp = std::max(qp, rc.cbr.trackers.qp(RC_TYPE_P) - 5);
    }

    const int64_t filler = (average - picture.carried_count - fullness + 2048) / 8;
    picture.filler_bytes = filler < 1 ? 0 : rc_saturate(filler);
    picture.qp = clamp_qp(rc, qp);
}

void rc_abr_update(rc_context& rc, const rc_frame_info& picture, const rc_picture_result& result) {
    const rc_params& params = rc.params;
    rc_abr_state& abr = rc.abr;
    abr.balance = rc_bound(abr.balance + picture.carried_count - picture.average_bits + result.bits, -kBalanceLimit,
                           kBalanceLimit);
    track(rc, abr.trackers, picture.type, picture.qp, kAverageSpeeds);

    if (picture.type == RC_TYPE_P && picture.target_bits > 0) {
        // A picture far above its target pushes the P tracker up at once.
        const int64_t bits = result.bits;
        const int64_t target = picture.target_bits;
        int32_t push = 0;
        if (bits > 16 * target)
            push = 0x20000;
        else if (bits > 8 * target)
            push = 0x10000;
        else if (bits > 4 * target)
            push = 0x8000;
        else if (bits > 2 * target)
            push = 0x4000;
        abr.trackers.qp_x65536[RC_TYPE_P] += push;
    }
    order_trackers(params, abr.trackers);

    int32_t& tracker = abr.trackers.qp_x65536[picture.type];
    if (params.mode == RC_MODE_ABR) clamp_tracker(tracker, params.min_qp, params.max_qp);
    clamp_tracker(tracker, rc.range.lowest, rc.range.highest);
}

void rc_cbr_update(rc_context& rc, const rc_frame_info& picture, const rc_picture_result& result) {
    const rc_params& params = rc.params;
    rc_cbr_state& cbr = rc.cbr;
    cbr.fullness =
        std::max<int64_t>(cbr.fullness + picture.carried_count - picture.average_bits + result.stream_bits, 0);
    track(rc, cbr.trackers, picture.type, picture.qp, kConstantSpeeds);

    if (picture.type == RC_TYPE_P && picture.target_bits > 0) {
        // The fuller the buffer, the harder an oversized picture pushes.
        const int64_t size = params.vbv_size;
        const int shift = cbr.fullness / 8 > size * 3 / 4 ? 2 : cbr.fullness / 8 > size * 2 / 3 ? 1 : 0;
        const int64_t bits = result.bits;
        const int64_t target = picture.target_bits;
        int32_t& tracker = cbr.trackers.qp_x65536[RC_TYPE_P];
        if (bits > 8 * target)
            tracker += 1 << (17 + shift);
        else if (bits > 4 * target)
            tracker += 1 << (16 + shift);
        else if (2 * bits > 3 * target && tracker < (picture.qp - 1) * kTrackerOne)
            tracker += 1 << (14 + shift);
    }
    order_trackers(params, cbr.trackers);

    int32_t& tracker = cbr.trackers.qp_x65536[picture.type];
    clamp_tracker(tracker, params.min_qp, params.max_qp);
    clamp_tracker(tracker, rc.range.lowest, rc.range.highest);
}

void rc_peak_window_reset(rc_peak_window& ring) {
    for (int i = 0; i < ring.length && ring.entries != nullptr; ++i) ring.entries[i] = {};
    ring.index = 0;
    ring.full = false;
}

void rc_peak_window_push(rc_peak_window& ring, int32_t bits, int32_t duration) {
    if (ring.entries == nullptr || ring.length < 1) return;
    ring.entries[ring.index] = {bits, duration};
    if (++ring.index == ring.length) {
        ring.index = 0;
        ring.full = true;
    }
}

rc_peak_allowance rc_peak_budget(const rc_context& rc, int64_t duration) {
    constexpr rc_peak_allowance kNoLimit = {INT32_MAX, 0, false};
    if (!rc.has_peak_limit()) return kNoLimit;
    const rc_peak_window& ring = rc.peak;
    int64_t bits = 0;
    int64_t time = 0;
    for (int i = 0; i < ring.length; ++i) {
        bits += ring.entries[i].bits;
        time += ring.entries[i].duration;
    }
    if (bits == 0 || time == 0) return kNoLimit;
    // The window as it will be with the coming picture in place of the entry that it overwrites.
    const rc_peak_entry& leaving = ring.entries[ring.index];
    const int64_t time_scale = rc.params.time_scale;
    const int64_t allowed =
        (int64_t{rc.params.peak_bit_rate} * (time - leaving.duration + duration) + time_scale / 2) / time_scale;
    const int64_t counted = ring.full ? ring.length : ring.index + 1;
    return {allowed - (bits - leaving.bits), allowed / counted, true};
}

int rc_peak_limit(rc_context& rc, rc_frame_info& picture, int qp) {
    const rc_peak_allowance peak = rc_peak_budget(rc, picture.duration);
    const rc_model& model = rc.model(picture.type);
    const int newest = model.newest().qp;
    const bool constant_qp = rc.params.mode == RC_MODE_CONSTANT_QP;
    picture.size_limit = rc_saturate(peak.budget);
    if (constant_qp) {
        if (peak.limited) picture.average_bits = picture.predicted_bits = rc_saturate(peak.average);
        picture.qp_high = picture.qp_low = newest > qp ? std::max(newest - 6, qp) : qp;
    }

    const int64_t complexity = std::max<int64_t>(rc_picture_complexity(picture), 0);
    const int64_t predicted = rc_model_predict(model, rc.range, complexity, qp);
    picture.predicted_bits = rc_saturate(predicted);
    if (!peak.limited) return qp;

    const int64_t room = std::max(peak.budget, peak.average / 4);
    if (predicted < room / 2 && predicted < 2 * peak.average && predicted > 0) return qp;
    picture.size_limit = rc_saturate(3 * room / 4);
    const int64_t target = std::min(predicted, 3 * room / 4);
    if (predicted <= 0) return qp;

    int q = static_cast<int>(rc_model_predict(model, rc.range, complexity, std::nullopt, target)) + 1;
    if (q < qp && target < predicted) q = qp;
    picture.predicted_bits = rc_saturate(target);
    picture.qp_high = (constant_qp ? rc.last_qp : newest) + 6;
    picture.qp_low = newest - 6;
    q = std::min(q, picture.qp_high);
    q = std::max(q, qp);
    return rc.range.clamp(q);
}

}  // namespace orbu
