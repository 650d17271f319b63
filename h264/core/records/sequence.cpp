#include "h264/core/records/sequence.h"

#include <algorithm>
#include <cstdint>

#include "h264/core/records/frame_geometry.h"
#include "h264/kernels/integer_math.h"

namespace orbu {

namespace {

// The level limits of ITU-T H.264 Table A-1, in the units of level_limits and in the order of the search.
// clang-format off
constexpr level_limits kLevels[] = {
    {.level_idc = 10, .max_mbps =   1485, .max_fs =    99, .max_dpb =   1485, .max_br =     64, .max_vmv =  64},
    {.level_idc = 11, .constraint_set3 = true,  // level 1b
                      .max_mbps =   1485, .max_fs =    99, .max_dpb =   1485, .max_br =    128, .max_vmv =  64},
    {.level_idc = 11, .max_mbps =   3000, .max_fs =   396, .max_dpb =   3375, .max_br =    192, .max_vmv = 128},
    {.level_idc = 12, .max_mbps =   6000, .max_fs =   396, .max_dpb =   8910, .max_br =    384, .max_vmv = 128},
    {.level_idc = 13, .max_mbps =  11880, .max_fs =   396, .max_dpb =   8910, .max_br =    768, .max_vmv = 128},
    {.level_idc = 20, .max_mbps =  11880, .max_fs =   396, .max_dpb =   8910, .max_br =   2000, .max_vmv = 128},
    {.level_idc = 21, .max_mbps =  19800, .max_fs =   792, .max_dpb =  17820, .max_br =   4000, .max_vmv = 256},
    {.level_idc = 22, .max_mbps =  20250, .max_fs =  1620, .max_dpb =  30375, .max_br =   4000, .max_vmv = 256},
    {.level_idc = 30, .max_mbps =  40500, .max_fs =  1620, .max_dpb =  30375, .max_br =  10000, .max_vmv = 256},
    {.level_idc = 31, .max_mbps = 108000, .max_fs =  3600, .max_dpb =  67500, .max_br =  14000, .max_vmv = 512},
    {.level_idc = 32, .max_mbps = 216000, .max_fs =  5120, .max_dpb =  76800, .max_br =  20000, .max_vmv = 512},
    {.level_idc = 40, .max_mbps = 245760, .max_fs =  8192, .max_dpb = 122880, .max_br =  20000, .max_vmv = 512},
    {.level_idc = 41, .max_mbps = 245760, .max_fs =  8192, .max_dpb = 122880, .max_br =  50000, .max_vmv = 512},
    {.level_idc = 42, .max_mbps = 522240, .max_fs =  8704, .max_dpb = 130560, .max_br =  50000, .max_vmv = 512},
    {.level_idc = 50, .max_mbps = 589824, .max_fs = 22080, .max_dpb = 414000, .max_br = 135000, .max_vmv = 512},
    {.level_idc = 51, .max_mbps = 983040, .max_fs = 36864, .max_dpb = 691200, .max_br = 240000, .max_vmv = 512},
};
// clang-format on

// Constant QP declares level 4 wherever the picture allows it; there is no bit rate to weigh.
constexpr int kConstantQpLevel = 40;
// What a stream beyond every row declares: level 5.1's code and vector range, and no limits, which nothing reads.
constexpr level_limits kBeyondTable = {.level_idc = 51, .max_vmv = 512};

struct stream_demand {
    int64_t width_mbs;
    int64_t height_mbs;
    int64_t frame_mbs;
    int64_t mbs_per_second;  // negative: unknown, as the caller sets each timestamp
    int64_t bit_rate;        // negative: not weighed
    int num_ref_frames;
};

// A macroblock of 4:2:0 samples takes 384 bytes of the picture buffer, which holds 16 frames at the most.
constexpr int64_t kMacroblockBytes = 384;
constexpr int64_t kMostBufferFrames = 16;

// The limits of ITU-T H.264 A.3.1: a picture no wider or taller than the square root of 8 x MaxFS macroblocks.
bool fits(const level_limits& level, const stream_demand& d) {
    const int64_t side = enc_isqrt(static_cast<uint32_t>(8 * level.max_fs));
    const int64_t dpb_bytes = level.max_dpb * 1024 / 10;  // from units of 102.4 bytes
    const int64_t dpb_frames = std::min(kMostBufferFrames, dpb_bytes / (d.frame_mbs * kMacroblockBytes));
    return d.frame_mbs <= level.max_fs && d.width_mbs <= side && d.height_mbs <= side &&
           d.mbs_per_second <= level.max_mbps && d.num_ref_frames <= dpb_frames && d.bit_rate <= level.max_br * 1000;
}

stream_demand demand_of(const sequence_values& sequence, const orbu_params& params) {
    const frame_geometry g = derive_geometry(params);
    stream_demand d{};
    d.width_mbs = g.coded_width / 16;
    d.height_mbs = g.coded_height / 16;
    d.frame_mbs = d.width_mbs * d.height_mbs;
    d.mbs_per_second =
        params.nFrameRateDen > 0 ? int64_t{params.nFrameRateNum} * d.frame_mbs / params.nFrameRateDen : -1;
    d.bit_rate = params.nMaxBitRate >= 1 ? int64_t{params.nMaxBitRate} : 2 * int64_t{params.nBitRate};
    if (params.RateMode == ORBU_RATE_CONSTANT_QP) d.bit_rate = -1;
    d.num_ref_frames = sequence.num_ref_frames;
    return d;
}

}  // namespace

std::span<const level_limits> level_table() { return kLevels; }

// The first row that holds the stream. Vectors are kept within the chosen row's vertical range, so the range that the
// caller allows does not rule a row out.
void enc_select_profile_level(sequence_values& sequence, const orbu_params& params) {
    constexpr uint32_t main_tools = FEATURE_B_PICTURES | FEATURE_CABAC | FEATURE_FIELD_CODING |
                                    FEATURE_PICTURE_ADAPTIVE | FEATURE_MACROBLOCK_ADAPTIVE |
                                    FEATURE_WEIGHTED_PREDICTION;
    sequence.profile_idc = (params.Feature & main_tools) ? PROFILE_MAIN : PROFILE_BASELINE;

    const stream_demand demand = demand_of(sequence, params);
    const level_limits* chosen = &kBeyondTable;
    for (const level_limits& level : kLevels) {
        if (params.RateMode == ORBU_RATE_CONSTANT_QP && level.level_idc < kConstantQpLevel) continue;
        if (fits(level, demand)) {
            chosen = &level;
            break;
        }
    }
    sequence.level_idc = chosen->level_idc;
    sequence.constraint_set3_flag = chosen->constraint_set3;
    sequence.max_vertical_range = chosen->max_vmv;
}

sequence_values enc_derive_sequence(const orbu_params& params) {
    sequence_values s{};
    const bool fields = (params.Feature & FEATURE_FIELD_CODING) != 0;
    s.num_ref_frames = std::max(params.nMaxReferenceFrames, params.nMaxReferenceFrames > 0 && fields ? 2 : 0) +
                       ((params.Feature & FEATURE_B_PICTURES) ? 1 : 0);
    enc_select_profile_level(s, params);
    const int h = enc_log2(std::max(1, (params.nMaxConsecutiveBFrames + 1) * s.num_ref_frames));
    s.log2_max_frame_num = std::max(4, h + 2);
    s.log2_max_pic_order_cnt_lsb = std::max(4, h + 3);
    s.pic_order_cnt_type = (params.Feature & FEATURE_B_PICTURES) ? 0 : 2;
    s.frame_mbs_only_flag = !fields;
    s.mb_adaptive_frame_field_flag = (params.Feature & FEATURE_MACROBLOCK_ADAPTIVE) != 0;
    s.direct_8x8_inference_flag = true;
    return s;
}

picture_values enc_derive_picture_flags(const orbu_params& params) {
    picture_values v{};
    v.entropy_coding_mode_flag = (params.Feature & FEATURE_CABAC) != 0;
    v.pic_init_qp = params.nQuantizer;
    v.num_ref_idx_default = params.nMaxReferenceFrames * ((params.Feature & FEATURE_FIELD_CODING) ? 2 : 1);
    v.b_pictures = (params.Feature & FEATURE_B_PICTURES) != 0;
    v.weighted_pred_flag = v.weighted_bipred = (params.Feature & FEATURE_WEIGHTED_PREDICTION) != 0;
    if (params.nMaxReferenceFrames <= 1 && params.nMaxConsecutiveBFrames <= 1) v.weighted_bipred = false;
    return v;
}

}  // namespace orbu
