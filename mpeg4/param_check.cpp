/*
 * Corrects an encoder parameter block in place and reports which groups of fields it had to
 * change. Control starts in asp_validate_params, which refuses a block before touching it or else
 * runs the rules in a fixed order and ORs their result bits. Later rules read fields that earlier
 * ones have already settled, such as the rate-control mode, the tool flags, the picture size and
 * the bit rate, so the order matters. Inside a rule, a local corrections object stores the new
 * values and remembers whether one differed. Some derived or unused fields are filled in without
 * being reported.
 */
#include "mpeg4/param_check.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "mpeg4/clamp.h"

namespace {

constexpr const OLE_IVRA_PARAMS& DEFAULTS = ASP_DEFAULT_PARAMS;

constexpr int32_t DIMENSION_MIN = 16;
constexpr int32_t DIMENSION_MAX = 8191;  // the 13 bits of video_object_layer_width
// 511 macroblocks of 16. A width of 8191 would otherwise round up to 512 macroblocks, or 8192
// samples, which 13 bits cannot hold.
constexpr int32_t DIMENSION_CAP = 8176;  // the same in whole macroblocks
constexpr uint32_t TIME_RES_MAX = 65535;
constexpr uint32_t ASPECT_TERM_MAX = 255;
constexpr uint32_t FRAME_COUNT_MAX = 2000000;
constexpr int32_t VBV_SIZE_UNIT = 2048;
// The largest multiple of 2048 that fits in int32_t, 2147481600, so a clamped size stays a whole
// number of units.
constexpr int32_t VBV_SIZE_MAX = INT32_MAX / VBV_SIZE_UNIT * VBV_SIZE_UNIT;
constexpr int32_t VBV_OCCUPANCY_UNIT = 8;
constexpr int32_t PRIORITY_MAX = 7;
constexpr uint32_t VO_ID_MAX = 31;
constexpr uint32_t VOL_ID_MAX = 15;
constexpr uint32_t VERID_WITH_ADVANCED_MOTION = 5;

constexpr uint32_t ENC_OPTIONS = 0xFFFF0000;  // the bits that select no tool of the standard
// What survives when the reduced tool set is chosen. The upper 16 bits pass through untouched
// because they are options, not tools.
constexpr uint32_t ENC_REDUCED_SET =
    ASP_ENC_HALF_PIXEL | ASP_ENC_H263_QUANT | ASP_ENC_REDUCED_TOOLS | ASP_ENC_RESERVED | ASP_ENC_P_VOP | ENC_OPTIONS;

// Stores corrected values and remembers whether any of them was a change.
class corrections {
public:
    template <typename Field, typename Value>
    void set(Field& field, Value value) {
        // The value is converted to the field's type before comparing, so a difference in
        // signedness alone is no change. The comparison must precede the store, and the flag is
        // sticky across calls.
        made_ |= field != static_cast<Field>(value);
        field = static_cast<Field>(value);
    }

    // Throughout the block, 0 asks for the default.
    void clamp(int32_t& field, int32_t lo, int32_t hi, int32_t default_value) {
        set(field, field == 0 ? default_value : asp_clamp(lo, hi, field));
    }

    // Swaps a reversed pair instead of moving one end to the other, so both of the caller's
    // numbers survive. Callers clamp both first, which keeps the swapped values in range.
    void order(int32_t& low, int32_t& high) {
        if (low <= high) return;
        std::swap(low, high);
        made_ = true;
    }

    // An identifier that ends as 0 counts as corrected even when it was 0 before.
    void identifier(uint32_t& field, bool valid) {
        if (!valid) field = 0;
        made_ |= field == 0;
    }

    // The caller names the bit, so one object can gather several fields under a single result.
    int32_t report(int32_t bit) const { return made_ ? bit : 0; }

private:
    bool made_ = false;
};

// Shortcut for a rule that settles one field: stores the value and returns the bit only if the
// field changed.
template <typename Field, typename Value>
int32_t correct(Field& field, Value value, int32_t bit) {
    corrections fix;
    fix.set(field, value);
    return fix.report(bit);
}

bool is_one_of(uint32_t value, std::initializer_list<uint32_t> set) {
    return std::ranges::find(set, value) != set.end();
}

bool is_simple_profile(uint32_t level) {
    return is_one_of(level, {ASP_SIMPLE_L0, ASP_SIMPLE_L1, ASP_SIMPLE_L2, ASP_SIMPLE_L3});
}

bool is_advanced_simple_profile(uint32_t level) {
    return (level >= ASP_ADVANCED_SIMPLE_L0 && level <= ASP_ADVANCED_SIMPLE_L5) || level == ASP_ADVANCED_SIMPLE_L3B;
}

// 3 is rejected although it lies between accepted values, so a range test would not do here.
bool is_verid(uint32_t id) { return is_one_of(id, {1, 2, 4, 5}); }

// The three tables of colour description run from 1 to their last code, and reserve 3.
bool is_colour_code(int32_t code, int32_t last) { return code >= 1 && code <= last && code != 3; }

// Searches upward from well below the scaled resolution for the one that best keeps the ratio res : inc.
uint32_t refine_time_res(uint32_t res, uint32_t inc, uint32_t scaled_res, uint32_t scaled_inc, int halvings) {
    // Compares res / inc with candidate / scaled_inc by cross-multiplying, which avoids division.
    // The products are 64 bits wide.
    const auto error = [=](int64_t candidate) { return std::abs(int64_t{res} * scaled_inc - inc * candidate); };
    const int64_t reach = (int64_t{2} << halvings) + 1;
    // For large resolutions the reach can exceed scaled_res, so the start is held at 1 to keep the
    // candidate positive.
    int64_t best = std::max<int64_t>(1, scaled_res - reach);
    // Unless the start was raised to 1, the window ends at scaled_res itself. The error falls and
    // then rises along the candidates, so the loop may stop at the first rise; a tie moves on to
    // the higher candidate. For 200000 : 40001, scaled to 50000 : 10000, it starts at 49991 and
    // settles on 49999.
    const int64_t last = std::min<int64_t>(best + reach, TIME_RES_MAX);
    while (best < last && error(best + 1) <= error(best)) ++best;
    return static_cast<uint32_t>(best);
}

int32_t round_vbv_size(int64_t size) {
    // Nearest multiple, halves up: 3071 gives 2048 and 3072 gives 4096. The 64-bit sum cannot
    // overflow near INT32_MAX.
    const int64_t rounded = (size + VBV_SIZE_UNIT / 2) / VBV_SIZE_UNIT * VBV_SIZE_UNIT;
    // Sizes below 1024 round to 0 and are lifted to one unit here.
    return static_cast<int32_t>(std::clamp<int64_t>(rounded, VBV_SIZE_UNIT, VBV_SIZE_MAX));
}

}  // namespace

// Replaces a mode outside the known range with the default. It has to run before the bit-rate and
// VBV rules, which branch on the mode.
int32_t asp_check_rc_mode(OLE_IVRA_PARAMS* params) {
    const bool known = params->rcMode >= ASP_RC_VBR && params->rcMode <= ASP_RC_SECOND_PASS;
    return known ? 0 : correct(params->rcMode, DEFAULTS.rcMode, ASP_FIXED_RC_MODE);
}

// The first pass and analysis produce statistics and need the write callback; the second pass
// consumes them and needs the read callback. Other modes, unknown ones included, pass.
bool asp_has_stats_callback(const OLE_IVRA_PARAMS* params) {
    switch (params->rcMode) {
        case ASP_RC_FIRST_PASS:
        case ASP_RC_ANALYSIS: return params->statsWriteCallback != nullptr;
        case ASP_RC_SECOND_PASS: return params->statsReadCallback != nullptr;
        default: return true;
    }
}

// Only analysis depends on a frame count given in advance; elsewhere 0 is accepted.
bool asp_has_frame_count(const OLE_IVRA_PARAMS* params) {
    return params->rcMode != ASP_RC_ANALYSIS || params->dwTotalFrameNb != 0;
}

int32_t asp_check_frame_size(OLE_IVRA_PARAMS* params) {
    corrections fix;
    fix.clamp(params->dwWidth, DIMENSION_MIN, DIMENSION_MAX, DEFAULTS.dwWidth);
    fix.clamp(params->dwHeight, DIMENSION_MIN, DIMENSION_MAX, DEFAULTS.dwHeight);
    // Taken from the width after its correction. Filling in a missing pitch or macroblock width is
    // not reported, and a nonzero value is left as it is.
    if (params->dwSourcePitch == 0) params->dwSourcePitch = params->dwWidth;
    // Rounds up to whole macroblocks: 720 gives 45 and 721 gives 46. The cap keeps widths of 8177
    // to 8191 at 511.
    if (params->dwMbWidth == 0) params->dwMbWidth = (std::min(params->dwWidth, DIMENSION_CAP) + 15) / 16;
    return fix.report(ASP_FIXED_FRAME_SIZE);
}

int32_t asp_check_time_base(OLE_IVRA_PARAMS* params) {
    const uint32_t res = params->dwTimeIncRes;
    const uint32_t inc = params->dwTimeInc;
    // The number of right shifts that brings the resolution down to 16 bits: 0 up to 65535, 1 for
    // 90000, 2 for 200000.
    const int halvings = std::bit_width(res / (TIME_RES_MAX + 1));
    // Half of the divisor, for rounding to nearest; it is 0 when nothing is shifted. Being 64 bits
    // wide, it keeps the sums below from wrapping for terms near the 32-bit limit.
    const uint64_t half = (uint64_t{1} << halvings) / 2;
    // Rounding can carry past 16 bits: 131071 with one shift gives 65536, which the minimum brings
    // back to 65535.
    uint32_t new_res = std::min(static_cast<uint32_t>((res + half) >> halvings), TIME_RES_MAX);
    uint32_t new_inc = static_cast<uint32_t>((inc + half) >> halvings);

    // Refinement runs only while both cross products stay below this bound; otherwise the rounded
    // shifts stand. The limits are tested by division, which is possible because the first branch
    // has already taken zero terms.
    constexpr uint32_t PRODUCT_MAX = 1u << 31;
    // Catches zeros in the input and also an increment that the scaling wiped out: 1 with two
    // shifts becomes (1 + 2) >> 2 = 0.
    if (new_res == 0 || new_inc == 0) {
        new_res = TIME_RES_MAX;
        new_inc = 1;
    } else if (halvings > 0 && res < PRODUCT_MAX / new_inc && inc < PRODUCT_MAX / new_res) {
        new_res = refine_time_res(res, inc, new_res, new_inc, halvings);
    }

    corrections fix;
    fix.set(params->dwTimeIncRes, new_res);
    fix.set(params->dwTimeInc, new_inc);
    return fix.report(ASP_FIXED_TIME_BASE);
}

int32_t asp_check_enc_flags(OLE_IVRA_PARAMS* params) {
    // The default is substituted first, so the rules below apply to it as well.
    uint32_t flags = params->dwEncFlag != 0 ? params->dwEncFlag : DEFAULTS.dwEncFlag;
    // This step precedes the next so that RVLC alone brings in data partitioning and, through it,
    // resync.
    if (flags & ASP_ENC_RVLC) flags |= ASP_ENC_DATA_PARTITIONING;
    if (flags & ASP_ENC_DATA_PARTITIONING) flags |= ASP_ENC_RESYNC;
    if (flags & ASP_ENC_FORCE_REDUCED_TOOLS) flags |= ASP_ENC_REDUCED_TOOLS;
    // Placed after the implications, so the mask has the last word over bits they added.
    if (flags & ASP_ENC_REDUCED_TOOLS) flags &= ENC_REDUCED_SET;
    // Leaves exactly one quantizer type set: MPEG wins if both are given, H.263 is chosen if
    // neither is.
    flags = flags & ASP_ENC_MPEG_QUANT ? flags & ~ASP_ENC_H263_QUANT : flags | ASP_ENC_H263_QUANT;
    // Quarter-sample vectors exclude 4MV here and imply half-sample ones. This follows the
    // reduced-set mask, so it sees only a quarter-sample flag that survived it.
    if (flags & ASP_ENC_QUARTER_PIXEL) flags = (flags & ~ASP_ENC_4MV) | ASP_ENC_HALF_PIXEL;
    return correct(params->dwEncFlag, flags, ASP_FIXED_ENC_FLAGS);
}

int32_t asp_check_qflag(OLE_IVRA_PARAMS* params) {
    uint32_t flags = params->dwQFlag != 0 ? params->dwQFlag : DEFAULTS.dwQFlag;
    // Keeps one search method by priority, no search first and EPZS2 next. EPZS is also the result
    // when no method is given.
    const uint32_t search = flags & ASP_Q_SEARCH_NONE    ? ASP_Q_SEARCH_NONE
                            : flags & ASP_Q_SEARCH_EPZS2 ? ASP_Q_SEARCH_EPZS2
                                                         : ASP_Q_SEARCH_EPZS;
    flags = (flags & ~ASP_Q_SEARCH_MASK) | search;
    // Of two contradictory flags the first one named here wins, both in this line and in the next.
    if (flags & ASP_Q_NC_NORMAL) flags &= ~ASP_Q_NC_FAST;
    if (flags & ASP_Q_LOW_NOISE) flags &= ~ASP_Q_HIGH_NOISE;
    return correct(params->dwQFlag, flags, ASP_FIXED_QFLAG);
}

int32_t asp_check_quantizers(OLE_IVRA_PARAMS* params) {
    corrections fix;
    fix.clamp(params->dwQuant, ASP_QUANT_MIN, ASP_QUANT_MAX, DEFAULTS.dwQuant);
    fix.clamp(params->dwMinQuant, ASP_QUANT_MIN, ASP_QUANT_MAX, DEFAULTS.dwMinQuant);
    fix.clamp(params->dwMaxQuant, ASP_QUANT_MIN, ASP_QUANT_MAX, DEFAULTS.dwMaxQuant);
    // Runs after the clamps, so a 0 has already become its default and takes part in the ordering.
    // A minimum of 20 with a maximum of 5 ends as 5 and 20. dwQuant is not fitted between the two.
    fix.order(params->dwMinQuant, params->dwMaxQuant);
    return fix.report(ASP_FIXED_QUANTIZERS);
}

uint32_t asp_default_mv_range(const OLE_IVRA_PARAMS* params) {
    struct preset_ranges {
        uint32_t preset;
        uint32_t below_320, below_640, larger;
    };
    constexpr preset_ranges RANGES[] = {
        {.preset = ASP_PRESET_FASTEST, .below_320 = 16, .below_640 = 16, .larger = 32},
        {.preset = ASP_PRESET_FAST, .below_320 = 16, .below_640 = 16, .larger = 32},
        {.preset = ASP_PRESET_NORMAL, .below_320 = 16, .below_640 = 32, .larger = 64},
        {.preset = ASP_PRESET_GOOD, .below_320 = 32, .below_640 = 32, .larger = 64},
        {.preset = ASP_PRESET_BEST, .below_320 = 32, .below_640 = 32, .larger = 64},
    };
    // The longer side selects the column, so portrait and landscape pictures get the same range.
    // For 352x288 the extent is 352, and the normal preset gives 32.
    const uint32_t extent = std::max<uint32_t>(params->dwWidth, params->dwHeight);
    for (const preset_ranges& row : RANGES) {
        // The whole flag word must equal the preset. One additional or missing flag makes it a
        // custom setting, which gets the general default below.
        if (row.preset != params->dwQFlag) continue;
        return extent < 320 ? row.below_320 : extent < 640 ? row.below_640 : row.larger;
    }
    return DEFAULTS.dwMaxMvRange;
}

int32_t asp_check_mv_range(OLE_IVRA_PARAMS* params) {
    uint32_t& range = params->dwMaxMvRange;
    // Without inter tools there are no vectors, so the range is forced to 0 and a nonzero one
    // counts as corrected.
    if (!(params->dwEncFlag & ASP_ENC_INTER_TOOLS)) return correct(range, 0, ASP_FIXED_MV_RANGE);
    // A range must be a power of two. 0 has no bit set and fails too; 48 is replaced by the
    // suggested range, not rounded to a neighbour.
    const bool valid = std::has_single_bit(range) && range >= ASP_MV_RANGE_MIN && range <= ASP_MV_RANGE_MAX;
    return valid ? 0 : correct(range, asp_default_mv_range(params), ASP_FIXED_MV_RANGE);
}

int32_t asp_check_scene_cut(OLE_IVRA_PARAMS* params) {
    // With detection off the threshold has no effect, so it is reset before the tracking starts
    // and the reset is not reported.
    if (!(params->dwQFlag & ASP_Q_SCENE_CUT)) params->dwSceneCutThrd = DEFAULTS.dwSceneCutThrd;
    corrections fix;
    fix.clamp(params->dwSceneCutThrd, ASP_SCENE_CUT_MIN, ASP_SCENE_CUT_MAX, DEFAULTS.dwSceneCutThrd);
    return fix.report(ASP_FIXED_SCENE_CUT);
}

int32_t asp_check_gop(OLE_IVRA_PARAMS* params) {
    corrections fix;
    fix.clamp(params->dwMaxGop, ASP_GOP_MIN, ASP_GOP_MAX, DEFAULTS.dwMaxGop);
    fix.clamp(params->dwMinGop, ASP_GOP_MIN, ASP_GOP_MAX, DEFAULTS.dwMinGop);
    // Ordered last, for the same reason as the quantizer limits: a defaulted length may land on
    // the wrong side of a given one.
    fix.order(params->dwMinGop, params->dwMaxGop);
    return fix.report(ASP_FIXED_GOP);
}

int32_t asp_check_bvops(OLE_IVRA_PARAMS* params) {
    // Without B-VOPs both counts are unused and return to their defaults unreported.
    if (!(params->dwEncFlag & ASP_ENC_B_VOP)) {
        params->dwMaxBVop = DEFAULTS.dwMaxBVop;
        params->dwMinBVop = DEFAULTS.dwMinBVop;
    }
    corrections fix;
    fix.clamp(params->dwMaxBVop, 1, ASP_B_VOPS_MAX, DEFAULTS.dwMaxBVop);
    // The upper bound is the maximum corrected one line above, so the order of these two calls
    // matters. Nothing is swapped: a minimum of 3 with a maximum of 2 becomes 2.
    fix.clamp(params->dwMinBVop, 1, params->dwMaxBVop, DEFAULTS.dwMinBVop);
    return fix.report(ASP_FIXED_B_VOPS);
}

void asp_reduce_aspect(uint32_t* width, uint32_t* height) {
    uint64_t w = *width;
    uint64_t h = *height;
    // A ratio with a zero term, or steeper than 255 : 1, cannot be expressed and becomes square.
    // The 64-bit terms keep the products from overflowing.
    if (w == 0 || h == 0 || w > ASPECT_TERM_MAX * h || h > ASPECT_TERM_MAX * w) w = h = 1;
    // Reduces only when the smaller term divides the larger: 16 : 8 becomes 2 : 1, while 12 : 8
    // stays as it is.
    if (const uint64_t smaller = std::min(w, h); std::max(w, h) % smaller == 0) {
        w /= smaller;
        h /= smaller;
    }
    // Halving keeps the ratio roughly: 1000 : 300 ends as 250 : 75. The smaller term may drop to
    // 0, as in 764 : 3, 382 : 1, 191 : 0, which is why the results are raised to at least 1.
    while (std::max(w, h) > ASPECT_TERM_MAX) {
        w /= 2;
        h /= 2;
    }
    *width = std::max(static_cast<uint32_t>(w), 1u);
    *height = std::max(static_cast<uint32_t>(h), 1u);
}

int32_t asp_check_video_signal(OLE_IVRA_PARAMS* params) {
    // The reduction works on copies, so each field is compared once with its final value.
    uint32_t aspect_width = params->dwAspectWidth;
    uint32_t aspect_height = params->dwAspectHeight;
    asp_reduce_aspect(&aspect_width, &aspect_height);

    corrections fix;
    fix.set(params->dwAspectWidth, aspect_width);
    fix.set(params->dwAspectHeight, aspect_height);
    if (params->videoFmt < 1 || params->videoFmt > 6) fix.set(params->videoFmt, DEFAULTS.videoFmt);
    if (params->videoRange < 1 || params->videoRange > 2) fix.set(params->videoRange, DEFAULTS.videoRange);
    if (!is_colour_code(params->colour, 8)) fix.set(params->colour, DEFAULTS.colour);
    if (!is_colour_code(params->xfer, 10)) fix.set(params->xfer, DEFAULTS.xfer);
    if (!is_colour_code(params->matCoefs, 7)) fix.set(params->matCoefs, DEFAULTS.matCoefs);
    return fix.report(ASP_FIXED_VIDEO_SIGNAL);
}

int32_t asp_check_stream_infos(OLE_IVRA_PARAMS* params) {
    const bool advanced_tools = params->dwEncFlag & ASP_ENC_ADVANCED_SIMPLE_TOOLS;
    const bool advanced_motion = params->dwEncFlag & (ASP_ENC_QUARTER_PIXEL | ASP_ENC_GMC);
    corrections fix;

    const uint32_t level = params->profileLevel;
    // An advanced simple level is always accepted, since it covers streams without the advanced
    // tools. A simple level is accepted only when none of those tools is on.
    if (!is_advanced_simple_profile(level) && (advanced_tools || !is_simple_profile(level))) {
        fix.set(params->profileLevel, DEFAULTS.profileLevel);
    }
    if (params->objType != ASP_OBJECT_ADVANCED_SIMPLE) {
        fix.set(params->objType, advanced_tools ? ASP_OBJECT_ADVANCED_SIMPLE : ASP_OBJECT_SIMPLE);
    }
    if (!is_verid(params->dwVolVerId)) fix.set(params->dwVolVerId, DEFAULTS.dwVolVerId);
    // Comes after the validity test because the default just stored may itself be too low. 4 and 5
    // are kept.
    if (advanced_motion && params->dwVolVerId <= 2) fix.set(params->dwVolVerId, VERID_WITH_ADVANCED_MOTION);

    fix.identifier(params->dwVisObjVerId, is_verid(params->dwVisObjVerId));
    fix.identifier(params->dwVoId, params->dwVoId <= VO_ID_MAX);
    fix.identifier(params->dwVolId, params->dwVolId <= VOL_ID_MAX);
    fix.clamp(params->dwVisObjPriority, 0, PRIORITY_MAX, DEFAULTS.dwVisObjPriority);
    fix.clamp(params->dwVolPriority, 0, PRIORITY_MAX, DEFAULTS.dwVolPriority);
    return fix.report(ASP_FIXED_STREAM_INFOS);
}

uint32_t asp_round_bit_rate(uint32_t bit_rate) {
    return (bit_rate + ASP_BIT_RATE_UNIT / 2) / ASP_BIT_RATE_UNIT * ASP_BIT_RATE_UNIT;
}

// Raises the peak when it is at most three quarters of the rate. At a rate of 900000, a peak of
// 600000 becomes 1200000, while 700000 stays although it is below the average. Zero and negative
// peaks pass through.
int32_t asp_feasible_peak(int32_t peak_rate, int32_t bit_rate) {
    const int64_t rate = bit_rate;
    return peak_rate > 0 && int64_t{4} * peak_rate <= 3 * rate ? static_cast<int32_t>(4 * rate / 3) : peak_rate;
}

int32_t asp_check_bitrates(OLE_IVRA_PARAMS* params) {
    corrections fix;
    // Only constant bit rate is rounded to the header's unit. Rates below 200 round to 0, which
    // the clamp then reads as a request for the default.
    if (params->rcMode == ASP_RC_CBR) fix.set(params->dwBitRate, asp_round_bit_rate(params->dwBitRate));
    fix.clamp(params->dwBitRate, ASP_BIT_RATE_MIN, ASP_BIT_RATE_MAX, DEFAULTS.dwBitRate);

    // A raised peak may lie above the largest rate, so only the outcome of both rules can be compared.
    int32_t peak = params->dwPeakBitRate;
    // 0 means no peak; a negative value is passed on unchanged.
    if (peak >= 0) peak = peak == 0 ? ASP_NO_PEAK : asp_clamp(ASP_BIT_RATE_MIN, ASP_BIT_RATE_MAX, peak);
    // Needs the rate corrected above. Plain VBR is exempt from this rule.
    if (params->rcMode != ASP_RC_VBR) peak = asp_feasible_peak(peak, params->dwBitRate);
    fix.set(params->dwPeakBitRate, peak);

    fix.set(params->dwTotalFrameNb, std::min(params->dwTotalFrameNb, FRAME_COUNT_MAX));
    return fix.report(ASP_FIXED_BIT_RATES);
}

int32_t asp_vbv_default_size(uint32_t bit_rate) {
    // Ten seconds at 400 bits per second are 500 bytes, hence the factor below. At 1000000 this is
    // 2500 units, 1250000 bytes, rounded to 1249280. A rate that rounds to 0 is treated as 400
    // units.
    const uint32_t units = asp_round_bit_rate(bit_rate) / ASP_BIT_RATE_UNIT;
    return round_vbv_size(int64_t{500} * (units != 0 ? units : 400));
}

int32_t asp_vbv_default_occupancy(int32_t size) {
    // The mask rounds down to a multiple of 8: for 1249280 the 33 percent are 412262, stored as
    // 412256. 33 * size would overflow 32 bits for large buffers.
    return static_cast<int32_t>(int64_t{33} * size / 100) & -VBV_OCCUPANCY_UNIT;
}

int32_t asp_check_vbv(OLE_IVRA_PARAMS* params) {
    const bool in_use = params->rcMode == ASP_RC_CBR;
    const int32_t size = in_use && params->sdwVbvBufSize > 0 ? round_vbv_size(params->sdwVbvBufSize)
                                                             : asp_vbv_default_size(params->dwBitRate);
    // Rounded down before the test, so an occupancy of 1 to 7 becomes 0 and takes the default. One
    // larger than the buffer is also replaced, not cut to the size.
    int32_t occupancy = params->sdwVbvOccupancy & -VBV_OCCUPANCY_UNIT;
    if (!in_use || occupancy <= 0 || occupancy > size) occupancy = asp_vbv_default_occupancy(size);

    corrections fix;
    fix.set(params->sdwVbvBufSize, size);
    fix.set(params->sdwVbvOccupancy, occupancy);
    // Outside constant bit rate the fields are still overwritten with derived values, but that is
    // not reported.
    return in_use ? fix.report(ASP_FIXED_VBV) : 0;
}

int32_t asp_check_psy_level(OLE_IVRA_PARAMS* params) {
    // Here 0 is no request for the default, so the level is clamped directly and not through
    // corrections.
    const int32_t level = asp_clamp(ASP_PSY_DISABLED, ASP_PSY_HIGH, params->dwPsyLevel);
    return correct(params->dwPsyLevel, level, ASP_FIXED_PSY_LEVEL);
}

int32_t asp_check_vp_len(OLE_IVRA_PARAMS* params) {
    corrections fix;
    fix.clamp(params->dwVpLen, ASP_VP_LEN_MIN, ASP_VP_LEN_MAX, DEFAULTS.dwVpLen);
    return fix.report(ASP_FIXED_VP_LEN);
}

// Brings sizes of 8177 to 8191 down to whole macroblocks without reporting it. The source pitch is
// left alone, so a pitch taken from a width of 8191 still matches the caller's rows.
void asp_cap_frame_size(OLE_IVRA_PARAMS* params) {
    params->dwWidth = std::min(params->dwWidth, DIMENSION_CAP);
    params->dwHeight = std::min(params->dwHeight, DIMENSION_CAP);
    params->dwMaxMvRange = std::min(params->dwMaxMvRange, ASP_MV_RANGE_MAX);
}

int32_t asp_validate_params(OLE_IVRA_PARAMS* params) {
    // An unknown mode needs nothing, so the refusals can come before the first change.
    if (params->dwSize != sizeof(OLE_IVRA_PARAMS)) return ASP_PARAMS_REFUSED;
    if (!asp_has_stats_callback(params) || !asp_has_frame_count(params)) return ASP_PARAMS_REFUSED;

    int32_t corrected = 0;
    // The sequence carries the dependencies: mode before bit rates and VBV, size and both flag
    // words before the vector range, encoder flags before B-VOPs and stream infos, bit rate before
    // VBV.
    for (const auto check : {asp_check_rc_mode, asp_check_frame_size, asp_check_time_base, asp_check_enc_flags,
                             asp_check_qflag, asp_check_quantizers, asp_check_mv_range, asp_check_scene_cut,
                             asp_check_gop, asp_check_bvops, asp_check_video_signal, asp_check_stream_infos,
                             asp_check_bitrates, asp_check_vbv, asp_check_psy_level, asp_check_vp_len}) {
        corrected |= check(params);
    }
    asp_cap_frame_size(params);
    return corrected;
}
