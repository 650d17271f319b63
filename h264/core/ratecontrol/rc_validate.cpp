// The rules that correct a rate controller's parameters.
#include <algorithm>

#include "h264/core/ratecontrol/rc_integer.h"
#include "h264/core/ratecontrol/rc_model.h"
#include "h264/core/ratecontrol/rc_params.h"

namespace orbu {

namespace {

constexpr int32_t kMaxBitRate = 100'000'000;
constexpr int32_t kDefaultBitRate = 600'000;
constexpr int32_t kVbvGranule = 2048;

// A field that 0 leaves to its default, and that is otherwise held within a range.
struct default_range {
    int32_t fallback;
    int32_t lowest;
    int32_t highest;
};

int32_t given_or_default(int32_t value, default_range range) {
    return value == 0 ? range.fallback : std::clamp(value, range.lowest, range.highest);
}

constexpr int32_t kShortestGop = 5;
constexpr default_range kMaxGop = {.fallback = 300, .lowest = kShortestGop, .highest = 100'000};
constexpr default_range kMaxBRun = {.fallback = 1, .lowest = 0, .highest = 5};
constexpr default_range kSceneCutThreshold = {.fallback = 50, .lowest = 1, .highest = 90};
constexpr default_range kOccupancyPercent = {.fallback = 25, .lowest = 5, .highest = 95};
constexpr default_range kPeakWindow = {.fallback = 32, .lowest = 4, .highest = 1000};

// The QP bounds that 0 stands for, before the codec's range holds them.
constexpr int32_t kDefaultMinQp = 6;
constexpr int32_t kDefaultMaxQp = 51;

// A picture size and a time scale to fall back on: 352 x 288, and 25 ticks a second.
constexpr int32_t kDefaultWidthMbs = 22;
constexpr int32_t kDefaultHeightMbs = 18;
constexpr int32_t kDefaultTimeScale = 25;
constexpr int32_t kMpeg4MaxTimeScale = 65535;  // its time increment resolution has 16 bits

// The buffer that suits a bit rate holds this many bytes for each 400 bit/s, and the extra bytes, rounded down to the
// granule; it starts a third full. A given size gains the extra bytes before it is rounded down.
constexpr int64_t kVbvBytesPerUnit = 250;
constexpr int64_t kVbvExtraBytes = 1024;
constexpr int64_t kDefaultOccupancyPercent = 33;

// Applies a correction and notes it when it changed the field.
class corrector {
public:
    explicit corrector(int32_t& mask) : mask_(mask) {}
    void set(int32_t& field, int64_t value, int32_t bit) {
        const int32_t corrected = rc_saturate(value);
        if (corrected != field) mask_ |= bit;
        field = corrected;
    }

private:
    int32_t& mask_;
};

int64_t round_down_to_granule(int64_t size) {
    const int64_t rounded =
        size >= 0 ? size / kVbvGranule * kVbvGranule : rc_floor_div(size, kVbvGranule) * kVbvGranule;
    return rounded == 0 ? kVbvGranule : rounded;
}

// The buffer that the bit rate suggests.
int64_t default_vbv_size(int64_t bit_rate) {
    int64_t units = (bit_rate + 200) / 400;
    if (units == 0) units = 400;
    return round_down_to_granule(units * kVbvBytesPerUnit + kVbvExtraBytes);
}

constexpr int64_t kLargestVbvSize = INT32_MAX / kVbvGranule * kVbvGranule;

int64_t default_occupancy(int64_t size) { return size / 100 * kDefaultOccupancyPercent / 8 * 8; }

void correct_vbv(rc_params& params, corrector& fix) {
    if (params.mode != RC_MODE_CBR) {
        params.vbv_size = rc_saturate(default_vbv_size(params.bit_rate));
        params.vbv_occupancy = rc_saturate(default_occupancy(params.vbv_size));
        params.vbv_occupancy_percent = kOccupancyPercent.fallback;
        return;
    }
    int64_t size = params.vbv_size;
    if (size == 0)
        size = default_vbv_size(params.bit_rate);
    else if (size < 0)
        size = default_vbv_size(size);
    // A size that no rule makes positive falls back to the one of the bit rate.
    if (size <= 0) size = default_vbv_size(params.bit_rate);
    size = std::min(round_down_to_granule(size + kVbvExtraBytes), kLargestVbvSize);
    fix.set(params.vbv_size, size, RC_CORRECTED_VBV);

    int64_t occupancy = int64_t{params.vbv_occupancy} / 8 * 8;
    if (occupancy < 1 || occupancy > size) occupancy = default_occupancy(size);
    fix.set(params.vbv_occupancy, occupancy, RC_CORRECTED_VBV);

    const int32_t percent = params.vbv_occupancy_percent;
    fix.set(params.vbv_occupancy_percent, given_or_default(percent, kOccupancyPercent), RC_CORRECTED_VBV);
}

void correct_rates(rc_params& params, corrector& fix) {
    int64_t bit_rate = params.bit_rate;
    if (params.mode == RC_MODE_CBR && params.codec_id == RC_CODEC_MPEG4) bit_rate = (bit_rate + 200) / 400 * 400;
    bit_rate = bit_rate == 0 ? kDefaultBitRate : std::clamp<int64_t>(bit_rate, 1, kMaxBitRate);
    fix.set(params.bit_rate, bit_rate, RC_CORRECTED_BIT_RATE);

    const bool peak_given = params.peak_bit_rate > 0;
    int64_t peak = params.peak_bit_rate;
    if (peak < 1) {
        peak = RC_NO_PEAK_LIMIT;
    } else {
        // A peak too close to the average would leave rate control no room.
        if (params.mode != RC_MODE_CONSTANT_QP && 4 * peak <= 3 * bit_rate) peak = bit_rate * 4 / 3;
        peak = peak == 0 ? RC_NO_PEAK_LIMIT : std::clamp<int64_t>(peak, 1, kMaxBitRate);
    }
    fix.set(params.peak_bit_rate, peak, RC_CORRECTED_BIT_RATE);
    if (peak_given) {
        const int32_t window = params.peak_window;
        fix.set(params.peak_window, given_or_default(window, kPeakWindow), RC_CORRECTED_BIT_RATE);
    }
}

}  // namespace

int32_t rc_validate_params(rc_params* params) {
    if (params == nullptr || params->size != sizeof(rc_params)) return RC_PARAMS_REFUSED;
    rc_params& p = *params;
    int32_t mask = 0;
    corrector fix(mask);

    if (p.codec_id < RC_CODEC_MPEG4 || p.codec_id > RC_CODEC_OTHER) {
        p.codec_id = RC_CODEC_H264;
        mask |= RC_CORRECTED_CODEC;
    }
    if (p.mode < RC_MODE_CONSTANT_QP || p.mode > RC_MODE_SECOND_PASS) {
        p.mode = RC_MODE_CONSTANT_QP;
        mask |= RC_CORRECTED_MODE;
    }
    const bool first_pass = p.mode == RC_MODE_FIRST_PASS || p.mode == RC_MODE_SAMPLED_FIRST_PASS;
    if (first_pass && p.write_callback == nullptr) return RC_PARAMS_REFUSED;
    if (p.mode == RC_MODE_SECOND_PASS && p.read_callback == nullptr) return RC_PARAMS_REFUSED;
    if (p.mode == RC_MODE_SAMPLED_FIRST_PASS && p.total_frames < 1) return RC_PARAMS_REFUSED;
    if (p.total_frames < 1) {
        p.total_frames = 0;
        mask |= RC_CORRECTED_TOTAL_FRAMES;
    }

    if (p.width_mbs < 1) fix.set(p.width_mbs, kDefaultWidthMbs, RC_CORRECTED_PICTURE_SIZE);
    if (p.height_mbs < 1) fix.set(p.height_mbs, kDefaultHeightMbs, RC_CORRECTED_PICTURE_SIZE);
    if (p.time_scale < 1) fix.set(p.time_scale, kDefaultTimeScale, RC_CORRECTED_TIME_SCALE);
    if (p.codec_id == RC_CODEC_MPEG4 && p.time_scale > kMpeg4MaxTimeScale)
        fix.set(p.time_scale, kMpeg4MaxTimeScale, RC_CORRECTED_TIME_SCALE);

    const rc_qp_range range = rc_codec_range(p.codec_id);
    if (p.qp != 0) fix.set(p.qp, std::clamp(p.qp, range.lowest, range.highest), RC_CORRECTED_QP);
    fix.set(p.min_qp,
            given_or_default(p.min_qp, {.fallback = kDefaultMinQp, .lowest = range.lowest, .highest = range.highest}),
            RC_CORRECTED_QP);
    fix.set(p.max_qp,
            given_or_default(p.max_qp, {.fallback = kDefaultMaxQp, .lowest = range.lowest, .highest = range.highest}),
            RC_CORRECTED_QP);
    if (p.max_qp < p.min_qp) std::swap(p.min_qp, p.max_qp);

    if (p.gop_range == 0)
        p.scene_cut_threshold = kSceneCutThreshold.fallback;
    else
        fix.set(p.scene_cut_threshold, given_or_default(p.scene_cut_threshold, kSceneCutThreshold),
                RC_CORRECTED_SCENE_CUT);

    if (p.min_gop != 0) fix.set(p.min_gop, std::max(p.min_gop, kShortestGop), RC_CORRECTED_GOP);
    fix.set(p.max_gop, given_or_default(p.max_gop, kMaxGop), RC_CORRECTED_GOP);
    if (p.max_gop < p.min_gop) std::swap(p.min_gop, p.max_gop);
    if (p.codec_id == RC_CODEC_OTHER) {
        fix.set(p.p_pictures, 0, RC_CORRECTED_GOP);
        fix.set(p.b_pictures, 0, RC_CORRECTED_GOP);
    }

    fix.set(p.max_b_run, given_or_default(p.max_b_run, kMaxBRun), RC_CORRECTED_B_RUN);
    if (p.min_b_run != 0) fix.set(p.min_b_run, std::clamp(p.min_b_run, 0, p.max_b_run), RC_CORRECTED_B_RUN);

    correct_rates(p, fix);
    correct_vbv(p, fix);

    if (p.psy_level != 0) fix.set(p.psy_level, std::clamp(p.psy_level, 1, 2), RC_CORRECTED_PSY_LEVEL);
    return mask;
}

}  // namespace orbu
