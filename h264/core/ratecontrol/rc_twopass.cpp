#include "h264/core/ratecontrol/rc_twopass.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "h264/core/ratecontrol/rc_context.h"
#include "h264/core/ratecontrol/rc_integer.h"
#include "h264/kernels/integer_math.h"

namespace orbu {

namespace {

constexpr int kFirstPassPicturesPerBin = 4;
// A coded picture of a sampled run stands for itself and the dropped ones a run, two runs, ... later: six in all.
constexpr int kSampleWeight = RC_SAMPLE_PERIOD / RC_SAMPLE_RUN;
constexpr int kSampleThreshold = 8192;  // the least tail that a sampled pass codes whole
constexpr int kEstimateRounds = 3;
constexpr int kLookAheadBins = 2048;

// The second pass steers by the ratio of what is left to spend to what the plan leaves, of RC_UNITY, held within
// these; the window follows the QP with this margin, in hundredths.
constexpr int64_t kLeastSteering = 300;
constexpr int64_t kMostSteering = 3000;
constexpr int32_t kWindowMargin = 150;
constexpr int kMaxQpEstimate = 5100;
constexpr int kSpreadPictures = 4096;  // the most pictures over which the second pass pays back what it overspent
constexpr int kPsyLastBins = 128;      // the bins at the end of the plan that the psychovisual target leaves alone

// The second pass's first picture, the intra picture that the rest predict from, starts at this share of the
// estimate's QP, of RC_UNITY.
constexpr int kFirstQpShare = 716;

// The plan keeps its QPs between those at which a picture takes these shares of the bits that it takes at the QP
// of the plan, of RC_UNITY: the most bits at the lowest QP, the fewest at the highest.
constexpr int32_t kWindowMostBits = 1800;
constexpr int32_t kWindowFewestBits = 800;

struct qp_window {
    int low;
    int high;
};

// The window around the QP at which the table holds `value`.
qp_window window_around(const int16_t* table, int length, int64_t value) {
    return {.low = rc_scaled_position(table, length, value, kWindowMostBits) / 100,
            .high = rc_nearest_qp(rc_scaled_position(table, length, value, kWindowFewestBits))};
}

int64_t ceil_div(int64_t a, int64_t b) { return (a + b - 1) / b; }

// Q is the QP that a B picture borrows from its references.
int accounted_qp(const rc_context& rc, const rc_frame_info& picture) {
    if (picture.type == RC_TYPE_B) return (rc.non_b_qp[0] + rc.non_b_qp[1]) / 2;
    return picture.qp;
}

void add_to_bin(rc_bin& bin, int64_t qp, int64_t mb_bytes, int64_t overhead_bytes) {
    bin.qp_sum += qp;
    bin.qp_square_sum += qp * qp;
    bin.mb_bytes += mb_bytes;
    bin.overhead_bytes += overhead_bytes;
}

// Halves the resolution of the bins when they run out.
void merge_bins(rc_first_pass& pass) {
    for (int i = 0; i < RC_BIN_COUNT / 2; ++i) {
        const rc_bin& a = pass.bins[2 * i];
        const rc_bin& b = pass.bins[2 * i + 1];
        pass.bins[i] = {.qp_sum = a.qp_sum + b.qp_sum,
                        .qp_square_sum = a.qp_square_sum + b.qp_square_sum,
                        .mean_qp_x100 = 0,
                        .mb_bytes = a.mb_bytes + b.mb_bytes,
                        .overhead_bytes = a.overhead_bytes + b.overhead_bytes,
                        .target = 0};
    }
    std::fill(pass.bins + RC_BIN_COUNT / 2, pass.bins + RC_BIN_COUNT, rc_bin{});
    pass.current_bin = RC_BIN_COUNT / 2;
    pass.pictures_per_bin *= 2;
}

// The bytes a bin would have given at the QP whose table value is `value`.
int64_t bin_bytes_at(const rc_context& rc, const rc_bin& bin, int64_t value) {
    const int64_t own = rc_table_value(rc_general_table, rc.range, bin.mean_qp_x100);
    return (bin.mb_bytes * value + own / 2) / own + bin.overhead_bytes;
}

int32_t start_estimate(const rc_first_pass& pass, int bins) {
    const int64_t n = pass.pictures;
    if (n <= 0) return 100;
    int64_t s1 = 0;
    int64_t s2 = 0;
    for (int b = 0; b < bins; ++b) {
        s1 += pass.bins[b].qp_sum;
        s2 += pass.bins[b].qp_square_sum;
    }
    const int64_t mean = (100 * s1 + n / 2) / n;
    const int64_t rms = isqrt32(static_cast<uint32_t>(std::min<int64_t>((100 * s2 + n / 2) / n * 100, UINT32_MAX)));
    return static_cast<int32_t>(isqrt32(static_cast<uint32_t>((mean * mean + rms * rms + 1) / 2)));
}

int32_t qp_estimate(const rc_context& rc, int bins, int64_t budget, int32_t estimate) {
    for (int round = 0; round < kEstimateRounds; ++round) {
        const int64_t value = rc_table_value(rc_general_table, rc.range, estimate);
        int64_t units = 0;
        for (int b = 0; b < bins; ++b) units += (bin_bytes_at(rc, rc.first_pass.bins[b], value) + 4) / 8;
        if (units == 0) return estimate;  // nothing was coded: keep what we have
        const int64_t scale = rc_mul_saturate(1000, budget) / units;
        estimate = rc_table_position(rc_general_table, RC_TABLE_LENGTH, rc_mul_saturate(scale, value) / 1000);
    }
    return estimate;
}

// One of the two whole QPs around the current one, in turn, so that their mean is the current QP.
int dithered_qp(rc_second_pass& pass) {
    int q = pass.current_qp / 100;
    if (pass.fraction < 1) {
        ++q;
        pass.fraction += 100;
    }
    pass.fraction -= pass.current_qp % 100;
    return q;
}

// What has been spent beyond the plan, spread over the pictures that are left (over at most kSpreadPictures), in bits
// a picture, and at most a quarter of the average either way.
int64_t overspend(const rc_second_pass& pass, int64_t average) {
    const int64_t per_bin = pass.pictures_per_bin;
    const int bin = pass.current_bin;
    const int64_t into_next =
        bin + 1 < pass.bins ? (int64_t{pass.targets[bin + 1]} - pass.targets[bin]) * pass.pictures_in_bin / per_bin : 0;
    const int64_t left = int64_t{pass.pictures} - per_bin * bin - pass.pictures_in_bin;
    int64_t over = (pass.spent_units - pass.targets[bin] - into_next) * 8;
    if (left > kSpreadPictures)
        over /= kSpreadPictures;
    else if (left > 0)
        over /= left;
    return rc_bound(8 * over, -average / 4, average / 4);
}

int64_t duration_bits(const rc_context& rc, int64_t scale_numerator, int64_t divisor) {
    const int64_t time_scale = rc.params.time_scale;
    const int64_t bits = rc_mul_saturate(rc.first_pass.total_duration, rc.params.bit_rate);
    return rc_add_saturate(bits, scale_numerator * time_scale) / (divisor * time_scale);
}

// Each bin's bytes at the estimate, drawn toward the mean and kept within the window around the estimate, in units of
// 8 bytes.
void set_bin_targets(rc_context& rc, int bins, int32_t estimate, int64_t per_bin_bytes) {
    const int64_t value = rc_table_value(rc_general_table, rc.range, estimate);
    const qp_window window = window_around(rc_general_table, RC_TABLE_LENGTH, value);
    const int high_qp = std::min(window.high, rc.params.max_qp);
    const int low_qp = std::max(window.low, rc.params.min_qp);
    const int64_t high_value = rc_table_value(rc_general_table, rc.range, int64_t{high_qp} * 100);
    const int64_t low_value = rc_table_value(rc_general_table, rc.range, int64_t{low_qp} * 100);
    for (int b = 0; b < bins; ++b) {
        rc_bin& bin = rc.first_pass.bins[b];
        const int64_t bytes = bin_bytes_at(rc, bin, value);
        const int64_t damped =
            rc_bound(rc_damp(bytes, per_bin_bytes), bytes * value / low_value, bytes * value / high_value);
        bin.target = std::max<int64_t>((damped + 4) / 8, 0);
    }
}

// Scales the cumulative targets so that the last one is the budget.
void scale_to_budget(rc_context& rc, int bins) {
    rc_bin* plan = rc.first_pass.bins;
    const int64_t last = plan[bins - 1].target;
    if (last == 0) return;
    const int64_t budget_bytes = duration_bits(rc, 4, 8);
    const int64_t factor = rc_add_saturate(rc_mul_saturate(budget_bytes, 125000), last / 2) / last;
    for (int b = 0; b < bins; ++b)
        plan[b].target = rc_add_saturate(rc_mul_saturate(factor, plan[b].target), 500000) / 1000000;
}

}  // namespace

uint32_t rc_stats_fold(const void* words, int count) {
    const uint8_t* bytes = static_cast<const uint8_t*>(words);
    uint32_t s = 0;
    for (int i = 0; i < count; ++i) {
        uint32_t word;
        std::memcpy(&word, bytes + 4 * i, 4);
        s = (s * 9 + 1) ^ word;
    }
    return s;
}

void rc_stats_seal(rc_stats_block& block) { block.check = rc_stats_fold(&block, RC_STATS_WORDS - 1) * 9 + 1; }

void rc_first_pass_setup(rc_context& rc) {
    rc_first_pass& pass = rc.first_pass;
    std::fill(std::begin(pass.bins), std::end(pass.bins), rc_bin{});
    pass.pictures = 0;
    pass.total_duration = 0;
    pass.pictures_in_bin = 0;
    if (rc.params.mode == RC_MODE_FIRST_PASS) {
        pass.pictures_per_bin = kFirstPassPicturesPerBin;
        pass.current_bin = 0;
        return;
    }
    const int64_t total = rc.params.total_frames;
    pass.pictures_per_bin =
        static_cast<int>(std::max<int64_t>(ceil_div(total, RC_BIN_COUNT), kFirstPassPicturesPerBin));
    pass.current_bin = static_cast<int>(ceil_div(total, pass.pictures_per_bin) - 1);

    rc_sampling& sampling = rc.sampling;
    const int64_t runs = (total - kSampleThreshold) / RC_SAMPLE_PERIOD;
    sampling.next_frame = 0;
    sampling.run_start = 0;
    sampling.ended = runs * RC_SAMPLE_PERIOD <= 0;
    sampling.tail = static_cast<int32_t>(sampling.ended ? total : total - RC_SAMPLE_PERIOD * runs);
}

void rc_first_pass_account(rc_context& rc, const rc_frame_info& picture, int64_t mb_bytes, int64_t overhead_bytes) {
    rc_first_pass& pass = rc.first_pass;
    const int64_t qp = accounted_qp(rc, picture);
    if (rc.params.mode == RC_MODE_FIRST_PASS) {
        add_to_bin(pass.bins[pass.current_bin], qp, mb_bytes, overhead_bytes);
        pass.total_duration += picture.duration;
        ++pass.pictures;
        if (++pass.pictures_in_bin == pass.pictures_per_bin) {
            pass.pictures_in_bin = 0;
            if (++pass.current_bin == RC_BIN_COUNT) merge_bins(pass);
        }
        return;
    }

    // A picture of a sampled run also stands for the dropped pictures 256, 512, ... later.
    const int64_t sampled_end = int64_t{rc.params.total_frames} - rc.sampling.tail;
    const int weight = picture.frame_number < sampled_end ? kSampleWeight : 1;
    pass.total_duration += int64_t{weight} * picture.duration;
    pass.pictures += weight;
    for (int j = 0; j < weight; ++j) {
        const int64_t bin = (int64_t{picture.frame_number} + RC_SAMPLE_RUN * j) / pass.pictures_per_bin;
        add_to_bin(pass.bins[std::clamp<int64_t>(bin, 0, RC_BIN_COUNT - 1)], qp, mb_bytes, overhead_bytes);
    }
}

void rc_stats_finalise(rc_context& rc) {
    rc_first_pass& pass = rc.first_pass;
    const int64_t per_bin = pass.pictures_per_bin;
    const int64_t pictures = pass.pictures;
    const int current = std::min(pass.current_bin, RC_BIN_COUNT - 1);
    const int bins = std::max(pass.bins[current].qp_sum != 0 ? current + 1 : current, 1);

    for (int b = 0; b < bins; ++b) pass.bins[b].mean_qp_x100 = pass.bins[b].qp_sum * 100 / per_bin;

    const int64_t budget = duration_bits(rc, 32, 64);  // units of 8 bytes
    const int32_t estimate = qp_estimate(rc, bins, budget, start_estimate(pass, bins));
    const int64_t per_bin_bytes = pictures > 0 ? budget / pictures * per_bin * 8 : per_bin * budget * 8;
    set_bin_targets(rc, bins, estimate, per_bin_bytes);
    for (int b = 1; b < bins; ++b) pass.bins[b].target += pass.bins[b - 1].target;
    scale_to_budget(rc, bins);

    rc_stats_block& block = rc.block;
    std::memset(&block, 0, sizeof block);
    block.version = RC_STATS_VERSION;
    block.pictures_per_bin = static_cast<int32_t>(per_bin);
    block.qp_estimate = estimate;
    block.last_target = rc_saturate(pass.bins[bins - 1].target);
    block.pictures = rc_saturate(pictures);
    block.bins = bins;
    for (int b = 0; b < bins; ++b) block.targets[b] = rc_saturate(pass.bins[b].target);
    rc_stats_seal(block);
}

int rc_load_stats(const rc_stats_block* block, rc_context& rc) {
    if (block == nullptr) return RC_OK;
    if (block->version != RC_STATS_VERSION || rc_stats_fold(block, RC_STATS_WORDS) != 0) return RC_ERR_DATA;
    // A sound fold over figures that describe no plan would divide by zero or index outside the bins.
    if (block->pictures_per_bin < 1 || block->bins < 1 || block->bins > RC_BIN_COUNT || block->pictures < 0 ||
        block->qp_estimate < 0 || block->qp_estimate > kMaxQpEstimate)
        return RC_ERR_DATA;

    const int32_t lowest = 100 * rc.range.lowest;
    const int32_t highest = 100 * rc.range.highest;
    rc_second_pass& pass = rc.second_pass;
    pass = {};
    pass.pictures_per_bin = block->pictures_per_bin;
    pass.qp_estimate = block->qp_estimate;
    pass.last_target = block->last_target;
    pass.pictures = block->pictures;
    pass.bins = block->bins;
    pass.targets = block->targets;
    pass.window_high = std::clamp(pass.qp_estimate + 100, lowest, highest);
    pass.window_low = std::clamp(pass.qp_estimate - 100, lowest, highest);
    pass.pictures_in_bin = -1;
    std::fill(std::begin(rc.first_pass.bins), std::end(rc.first_pass.bins), rc_bin{});
    return RC_OK;
}

int rc_second_pass_analyse_qp(const rc_context& rc, const rc_frame_info& picture) {
    const rc_second_pass& pass = rc.second_pass;
    int qp;
    if (pass.pictures_in_bin < 0) {
        // The first picture starts below the estimate: it is the intra picture that the rest predict from.
        const int whole = pass.qp_estimate / 100;
        qp = rc.params.codec_id == RC_CODEC_H264 ? whole * kFirstQpShare >> 10 : whole / 110;
    } else if (rc.model(picture.type).count == 0) {
        qp = rc.model(RC_TYPE_I).newest().qp;
    } else {
        qp = rc.model(picture.type).newest().qp;
    }
    return rc.range.clamp(rc_bound(qp, rc.params.min_qp, rc.params.max_qp));
}

void rc_second_pass_picture_qp(rc_context& rc, rc_frame_info& picture) {
    const rc_params& params = rc.params;
    rc_second_pass& pass = rc.second_pass;
    // Without pictures planned, the rate alone gives the average.
    const int64_t average =
        pass.pictures > 0 ? int64_t{pass.last_target} * 64 / pass.pictures : rc_rate_bits(rc, picture.duration);
    picture.average_bits = rc_saturate(average);
    if (picture.reserved1 < 1) picture.reserved1 = 0;
    if (picture.size_limit < 1) picture.size_limit = rc_saturate(8 * average);

    if (pass.pictures_in_bin < 0) {
        pass.pictures_in_bin = 0;
        pass.fraction = 0;
        pass.spent_units = 0;
        pass.spent_remainder = 0;
        pass.current_qp = pass.qp_estimate;
        return;
    }

    const int q = dithered_qp(pass);
    const int type = picture.type;
    const int64_t target = rc_share_target(rc, picture, average - overspend(pass, average));
    picture.target_bits = rc_saturate(target);

    const bool psy = pass.current_bin < pass.bins - kPsyLastBins && params.psy_level > 0;
    const bool pinned_intra = type == RC_TYPE_I && rc.inter_pictures();
    int qp =
        rc_qp_for_target(rc, q, target, picture, psy, pinned_intra ? target / 2 : 0, pinned_intra ? 2 * target : 0);
    const rc_model& model = rc.model(type);
    picture.predicted_bits = rc_saturate(pinned_intra ? target : rc_predicted_bits(rc, picture, qp, average));

    const int current = pass.current_qp / 100;
    if (type == RC_TYPE_I && params.p_pictures != 0) qp = rc_bound_intra(qp, current);
    const int reference = type == RC_TYPE_P && picture.first_p != 0 ? current : model.newest().qp;
    qp = rc_step_limit(rc, picture, qp, reference);
    if (type == RC_TYPE_P) {
        // A P picture also stays within the plan's window around the current QP, which becomes its range.
        const int16_t* table = rc_type_tables[RC_TYPE_P];
        const qp_window window =
            window_around(table, model.table_length, rc_table_value(table, rc.range, pass.current_qp));
        qp = rc_bound(qp, window.low, window.high);
        picture.qp_high = std::min(window.high, rc.range.highest);
        picture.qp_low = std::max(window.low, rc.range.lowest);
    }
    picture.qp = rc.range.clamp(rc_bound(qp, params.min_qp, params.max_qp));
}

void rc_second_pass_account(rc_context& rc, int64_t bytes) {
    rc_second_pass& pass = rc.second_pass;
    const int64_t total = pass.spent_remainder + bytes;
    pass.spent_units += total / 8;
    pass.spent_remainder = static_cast<int>(total % 8);
    if (pass.pictures_in_bin < 0) pass.pictures_in_bin = 0;
    if (++pass.pictures_in_bin < pass.pictures_per_bin) return;

    // At the end of each bin, steer the QP so that spending meets the plan 2,048 bins ahead.
    const int bin = pass.current_bin;
    const int64_t value = rc_table_value(rc_general_table, rc.range, pass.qp_estimate);
    const int64_t far = bin + kLookAheadBins < pass.bins ? pass.targets[bin + kLookAheadBins] : pass.last_target;
    const int64_t now = pass.targets[bin];
    int64_t ratio;
    if (far - pass.spent_units < 1)
        ratio = kLeastSteering;
    else if (far == now)
        ratio = RC_UNITY;
    else
        ratio = RC_UNITY * (far - pass.spent_units) / (far - now);
    // Steer half as hard at the start of the plan as the ratio says, and twice as hard at its end.
    const int64_t bins = pass.bins;
    ratio =
        rc_bound<int64_t>(RC_UNITY + (ratio - RC_UNITY) * (3 * bin + bins) / (2 * bins), kLeastSteering, kMostSteering);

    const int32_t lowest = 100 * rc.range.lowest;
    const int32_t highest = 100 * rc.range.highest;
    int32_t position = rc_table_position(rc_general_table, RC_TABLE_LENGTH, ratio * value / 1024);
    position = rc_bound(position, pass.window_low, pass.window_high);
    pass.window_high =
        std::clamp(pass.window_high + (position - pass.window_high + kWindowMargin) / 4, lowest, highest);
    pass.window_low = std::clamp(pass.window_low + (position - pass.window_low - kWindowMargin) / 4, lowest, highest);
    pass.current_qp = std::clamp(position, lowest, highest);

    pass.pictures_in_bin = 0;
    if (bin < pass.bins - 1) ++pass.current_bin;
}

}  // namespace orbu
