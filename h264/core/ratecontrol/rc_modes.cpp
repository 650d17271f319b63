#include "h264/core/ratecontrol/rc_modes.h"

#include <algorithm>

#include "h264/core/ratecontrol/rc_context.h"
#include "h264/core/ratecontrol/rc_integer.h"

namespace orbu {

namespace {

constexpr int32_t kTrackerOne = 65536;  // one QP in a tracker
constexpr int64_t kBalanceLimit = int64_t{1} << 30;

// How far the QP search of the modes other than constant bit rate may move from the previous QP, down and up; constant
// bit rate may halve it and has no upward limit.
constexpr int kMostQpFall = 4;
constexpr int kMostQpRise = 5;

// The QP range of the peak limit reaches this far around the newest QP of the picture's type.
constexpr int kPeakReach = 6;

// How much of the distance to a picture's QP a tracker covers, by how far apart their table values lie.
struct tracker_speeds {
    int far_above;   // the tracker's value above 4 x the picture's
    int above;       // above 2 x
    int near_above;  // above 1 x
    int below;       // not above
};
constexpr tracker_speeds kAverageSpeeds = {.far_above = 8, .above = 4, .near_above = 2, .below = 1};
constexpr tracker_speeds kConstantSpeeds = {.far_above = 1, .above = 2, .near_above = 4, .below = 2};

void track(const rc_context& rc, rc_trackers& trackers, int type, int qp, const tracker_speeds& speeds) {
    const int16_t* table = rc.model(type).table;
    int32_t& tracker = trackers.qp_x65536[type];
    const int64_t picture_value = rc_table_value(table, rc.range, int64_t{qp} * 100);
    const int64_t tracker_value = rc_table_value(table, rc.range, int64_t{tracker} * 100 / kTrackerOne);
    const int speed = tracker_value > 4 * picture_value   ? speeds.far_above
                      : tracker_value > 2 * picture_value ? speeds.above
                      : tracker_value > picture_value     ? speeds.near_above
                                                          : speeds.below;
    // An intra tracker moves sixteen times as fast.
    const int divisor = type == RC_TYPE_I ? std::max(128 / speed / 16, 1) : 128 / speed;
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

// Near the end of a sequence of known length the balance left over is paid back faster. The first row whose last
// pictures hold this one and whose excess the balance passes moves the QP by the balance over `per_step`, plus 1, and
// by at most `most`; excess and step are in units of about an average picture.
struct end_game_row {
    int64_t last_pictures;
    int64_t excess;
    int64_t per_step;
    int64_t most;
};
constexpr end_game_row kEndGame[] = {
    {.last_pictures = 256, .excess = 1, .per_step = 1, .most = 5},
    {.last_pictures = 1024, .excess = 1, .per_step = 2, .most = 3},
    {.last_pictures = 2048, .excess = 2, .per_step = 4, .most = 2},
    {.last_pictures = 2500, .excess = 4, .per_step = 8, .most = 1},
};

int end_game_correction(const rc_context& rc, const rc_frame_info& picture, int64_t rate_units) {
    const int64_t total = rc.params.total_frames;
    if (total <= 0) return 0;
    const int64_t balance = rc.abr.balance;
    const int64_t excess = rc_abs(balance) / 8;
    const int64_t unit = rate_units * 128;
    for (const end_game_row& row : kEndGame) {
        if (picture.frame_number <= total - row.last_pictures || excess <= row.excess * unit) continue;
        const int64_t d = std::min<int64_t>(excess / (row.per_step * unit) + 1, row.most);
        return static_cast<int>(balance > 0 ? d : -d);
    }
    return 0;
}

// The psychovisual target of the average-rate modes serves only the last pictures of a sequence of known length.
constexpr int64_t kPsyLastPictures = 256;

// The caller's target, or the picture's share of the average less a part of the balance, half as much of an
// overspend as of an underspend, so that it stays between half and twice the share.
int64_t abr_target(const rc_context& rc, rc_frame_info& picture, int64_t average, int64_t rate_units) {
    if (picture.target_bits >= 0) return picture.target_bits;
    const int64_t target = rc_share_target(rc, picture, average);
    const int64_t balance = rc.abr.balance;
    int64_t pay_back = balance / 512 * 256 / rate_units;
    if (balance > 0) pay_back /= 2;
    pay_back = rc_bound(pay_back, -target, target / 2);
    picture.target_bits = rc_saturate(target - pay_back);
    return target - pay_back;
}

// The first size limit of a constant-rate picture: this many average pictures, and at most this share of the buffer.
constexpr int64_t kFirstLimitAverages = 6;
constexpr int64_t kFirstLimitBufferPercent = 15;

// A constant-rate picture keeps the buffer between these shares of its size.
constexpr int64_t kBufferLowPercent = 10;
constexpr int64_t kBufferHighPercent = 85;

// The most bits of a constant-rate picture, in eighths of the average picture, by type.
constexpr int kMostEighths[RC_TYPE_COUNT] = {32, 16, 12};

// A P picture pays for the next intra picture over at most this many P pictures.
constexpr int kIntraSharePictures = 50;

// The caller's target, or the picture's share of the average; a P picture also gives up its part of the next intra
// picture.
int64_t cbr_target(const rc_context& rc, const rc_frame_info& picture, int64_t average) {
    if (picture.target_bits >= 0) return picture.target_bits;
    const rc_params& params = rc.params;
    int64_t target = rc_share_target(rc, picture, average);
    if (picture.type == RC_TYPE_P && params.max_gop > 1) {
        target -= rc.model(RC_TYPE_I).weight * average / std::min(params.max_gop - 1, kIntraSharePictures) / 256;
        if (target < average / 2) target = average;
    }
    return target;
}

// Scales the target so that the buffer drifts toward its target fullness: by about `pull` when it is empty, 1 at
// that fullness and 1 / `pull` when it is full. The fuller the buffer, the harder it pulls.
int64_t drift_target(const rc_context& rc, int64_t target) {
    const int64_t size = rc.params.vbv_size;
    const int64_t fullness = rc.cbr.fullness;
    const int64_t percent = rc.params.vbv_occupancy_percent;
    const int64_t size_units = size / 256;           // bytes, by 256
    const int64_t fullness_units = fullness / 2048;  // bits, by 8 x 256
    int64_t pull = 2;
    if (fullness >= percent * size_units / 100) {
        if (fullness / 8 > 2 * size / 3) pull = 3;
        if (fullness / 8 > 3 * size / 4) ++pull;
    }
    int64_t factor = (100 - percent) * fullness_units / percent + (size_units - fullness_units) * pull;
    const int64_t divisor =
        rc_floor_div((100 - percent) * pull * fullness_units / percent - fullness_units + size_units, 256);
    if (divisor > 0) factor /= divisor;  // now of 256
    return rc_floor_div(factor * target, 256);
}

struct target_bounds {
    int64_t lower;
    int64_t upper;
};

// What the picture may take for the buffer, which drains an average picture with each picture, to end between its
// low and high shares; the top is also held within multiples of the average picture and of the scaled target.
target_bounds buffer_bounds(const rc_context& rc, const rc_frame_info& picture, int64_t average, int64_t scaled) {
    const int64_t size = rc.params.vbv_size;
    const int64_t fullness = rc.cbr.fullness;
    const int64_t carried = picture.carried_count;
    const int64_t lower = std::max(size * kBufferLowPercent / 100 * 8 - fullness - carried + average, average / 4);
    int64_t upper = size * kBufferHighPercent / 100 * 8 - fullness - carried + average;
    upper = std::min(upper, std::max(2 * scaled, average));
    if (upper < 0) upper = scaled / 2;
    upper = std::min(upper, average * kMostEighths[picture.type] / 8);
    return {lower, upper};
}

// The QP may come down from its reference by a step only, except an intra picture among inter pictures; an intra
// picture among P pictures comes down to RC_INTRA_BELOW_P below the P tracker at most.
int cbr_corrections(const rc_context& rc, const rc_frame_info& picture, int qp) {
    const int reference = rc_qp_reference(rc, picture, qp);
    const int step = rc_qp_step(rc, reference);
    const bool intra = picture.type == RC_TYPE_I;
    if (!intra || !rc.inter_pictures()) qp = std::max(qp, reference - step);
    if (intra && rc.params.p_pictures != 0) qp = std::max(qp, rc.cbr.trackers.qp(RC_TYPE_P) - RC_INTRA_BELOW_P);
    return qp;
}

// The QP of a picture after the first: the target, scaled for the buffer and bounded by it, and the model's QP for it.
int cbr_qp(rc_context& rc, rc_frame_info& picture, int64_t average) {
    int64_t scaled = drift_target(rc, cbr_target(rc, picture, average));
    const target_bounds bounds = buffer_bounds(rc, picture, average, scaled);
    if (picture.size_limit < bounds.upper) picture.size_limit = rc_saturate(bounds.upper);
    scaled = rc_bound(scaled, bounds.lower, bounds.upper);
    picture.target_bits = rc_saturate(scaled);

    const int q0 = rc.cbr.trackers.qp(picture.type);
    const bool psy = rc.params.psy_level > 0;
    const int qp = rc_qp_for_target(rc, q0, scaled, picture, psy, bounds.lower, bounds.upper);
    return cbr_corrections(rc, picture, qp);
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

int64_t rc_damp(int64_t from, int64_t to) {
    if (to < from) return from + (to - from) / 3;
    if (to > from) return from + 2 * (to - from) / 5;
    return from;
}

int rc_qp_for_target(rc_context& rc, int q0, int64_t target, rc_frame_info& picture, bool psy, int64_t lower,
                     int64_t upper) {
    if (upper < 1) upper = 4 * target;
    if (lower < 1) lower = 0;
    const int64_t complexity = std::max<int64_t>(rc_picture_complexity(picture), 0);
    if (picture.type == RC_TYPE_P && rc.params.psy_level > 0 && psy) {
        // An offset d scales the target by 2 / (2 + d) when positive, and by (2 - d) / 2 otherwise.
        const int d = rc_psy_picture_offset(rc, picture);
        target = d > 0 ? target * 100 / ((d + 2) * 50) : (2 - d) * target * 50 / 100;
    }

    const rc_model& model = rc.model(picture.type);
    const int64_t p0 = rc_model_predict(model, rc.range, complexity, q0);
    int q = q0;
    if (p0 < 0) {
        q = rc.range.lowest;
    } else if (target != 0 && p0 != 0) {
        const int64_t damped = rc_bound(rc_damp(p0, target), lower, upper);

        bool found = false;
        q = static_cast<int>(rc_model_predict(model, rc.range, complexity, std::nullopt, damped, &found));
        if (!found) q = q0;
        // The QP never moves against the bits.
        if ((p0 < damped && q > q0) || (damped < p0 && q < q0)) q = q0;
        if (damped == p0 && q != q0 && !(lower == p0 && upper == p0)) q = q0;
    }

    if (rc.params.mode == RC_MODE_CBR) return std::max(q, q0 / 2);
    return rc_bound(q, q0 - kMostQpFall, q0 + kMostQpRise);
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

int rc_step_limit(const rc_context& rc, rc_frame_info& picture, int qp, int reference) {
    const int step = rc_qp_step(rc, reference);
    picture.qp_high = std::min(reference + RC_HIGH_ABOVE_REFERENCE, rc.range.highest);
    picture.qp_low = std::max(reference - step, rc.range.lowest);
    return rc_bound(qp, reference - step, reference + step);
}

int rc_bound_intra(int qp, int p_qp) { return rc_bound(qp, p_qp - RC_INTRA_BELOW_P, p_qp + RC_INTRA_ABOVE_P); }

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
    const int64_t rate_units = std::max<int64_t>(rate_bits * 256 / 32000, 1);  // of 125 bits, at least 1
    const int64_t average = take_average(picture, rate_bits);
    if (picture.size_limit < 1) picture.size_limit = rc_saturate(8 * average);
    if (picture.frame_number == 0) {
        picture.qp = params.qp;
        return;
    }

    const int type = picture.type;
    const int q0 = rc.abr.trackers.qp(type);
    const int64_t target = abr_target(rc, picture, average, rate_units);
    const bool psy = params.total_frames > 0 &&
                     picture.frame_number > int64_t{params.total_frames} - kPsyLastPictures && params.psy_level > 0;
    const bool pinned_intra = type == RC_TYPE_I && rc.inter_pictures();
    const int64_t bound = pinned_intra ? target : 0;
    int qp = rc_qp_for_target(rc, q0, target, picture, psy, bound, bound);
    picture.predicted_bits = rc_saturate(pinned_intra ? target : rc_predicted_bits(rc, picture, qp, average));

    if (type == RC_TYPE_I && params.p_pictures != 0) qp = rc_bound_intra(qp, rc.abr.trackers.qp(RC_TYPE_P));
    qp += end_game_correction(rc, picture, rate_units);
    qp = rc_step_limit(rc, picture, qp, rc_qp_reference(rc, picture, qp));
    picture.qp = clamp_qp(rc, qp);
}

void rc_cbr_picture_qp(rc_context& rc, rc_frame_info& picture) {
    const int64_t size = rc.params.vbv_size;
    const int64_t average = take_average(picture, rc_rate_bits(rc, picture.duration));
    if (picture.size_limit < 1)
        picture.size_limit =
            rc_saturate(std::min(kFirstLimitAverages * average, 8 * (size * kFirstLimitBufferPercent / 100)));

    const int qp = picture.frame_number == 0 ? rc.params.qp : cbr_qp(rc, picture, average);
    const int64_t filler = (average - picture.carried_count - rc.cbr.fullness + 2048) / 8;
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
            push = 2 * kTrackerOne;
        else if (bits > 8 * target)
            push = kTrackerOne;
        else if (bits > 4 * target)
            push = kTrackerOne / 2;
        else if (bits > 2 * target)
            push = kTrackerOne / 4;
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
            tracker += (2 * kTrackerOne) << shift;
        else if (bits > 4 * target)
            tracker += kTrackerOne << shift;
        else if (2 * bits > 3 * target && tracker < (picture.qp - 1) * kTrackerOne)
            tracker += (kTrackerOne / 4) << shift;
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
        picture.qp_high = picture.qp_low = newest > qp ? std::max(newest - kPeakReach, qp) : qp;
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
    picture.qp_high = (constant_qp ? rc.last_qp : newest) + kPeakReach;
    picture.qp_low = newest - kPeakReach;
    q = std::min(q, picture.qp_high);
    q = std::max(q, qp);
    return rc.range.clamp(q);
}

}  // namespace orbu
