// What the encoder and the rate controller tell each other about one picture.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orbu {

// A word that has not been worked out yet; the controller fills it in.
constexpr int32_t RC_UNKNOWN = -1;

// Weights, fits and shares are fixed-point numbers with this as 1.
constexpr int32_t RC_UNITY = 1024;

enum rc_picture_type : int32_t {
    RC_TYPE_UNDECIDED = -1,
    RC_TYPE_I = 0,
    RC_TYPE_P = 1,
    RC_TYPE_B = 2,
};
constexpr int RC_TYPE_COUNT = 3;

enum rc_picture_state : int32_t {
    RC_STATE_UNDECIDED = -1,
    RC_STATE_CODE = 0,
    RC_STATE_SKIP = 1,  // coded with every macroblock skipped; the controller itself never chooses it
    RC_STATE_DROP = 2,  // not coded at all
};

// The inter_cost of a picture without pre-analysis.
constexpr uint16_t RC_NO_INTER_COST = 0xFFFF;

// The measurements of one macroblock. The ref_ means are those of the block that the pre-analysis vector points to.
struct rc_mb_entry {
    int8_t qp_offset;  // added to the picture's QP
    uint8_t mean_luma;
    uint8_t ref_mean_luma;
    uint8_t mean_cb;
    uint8_t ref_mean_cb;
    uint8_t mean_cr;
    uint8_t ref_mean_cr;
    uint8_t reserved;
    uint16_t act4;        // absolute differences of the samples from the means of their 4x4 blocks
    uint16_t act16;       // absolute differences from the mean of the macroblock
    uint16_t inter_cost;  // motion-compensated cost found by the pre-analysis
};
static_assert(sizeof(rc_mb_entry) == 14);

// One per picture, followed in the same allocation by the rc_mb_entry of each macroblock in raster order.
struct rc_frame_info {
    int32_t size;          // sizeof(rc_frame_info)
    int32_t frame_number;  // in input order, from 0
    int32_t duration;      // ticks of time_scale; positive
    rc_picture_type type;
    rc_picture_state state;
    int32_t qp;

    int32_t act4_sum;
    int32_t act16_sum;  // the complexity of an I picture
    int32_t inter_cost_sum;
    int32_t inter_complexity;  // the complexity of a P or B picture
    int32_t mean_luma;
    int32_t activity;     // optional, for the psychovisual offset
    int32_t intra_share;  // share of the macroblocks that prefer intra coding, of RC_UNITY

    int32_t fade;       // 1: a change of brightness or colour that is worth weighted prediction
    int32_t scene_cut;  // 1: made an intra picture because the scene changed
    int32_t luma_fit;   // r-squared of the macroblock means against the previous picture's, of RC_UNITY
    // This picture's means as weight x reference + offset, both in units of 1 / RC_UNITY.
    int32_t luma_weight;
    int32_t luma_offset;
    int32_t cb_weight;
    int32_t cb_offset;
    int32_t cr_weight;
    int32_t cr_offset;
    int32_t fade_end;  // 1 on the picture that ends a fade

    int32_t average_bits;  // what a picture of this duration may take at the target rate
    int32_t target_bits;
    int32_t filler_bytes;  // what constant bit rate needs this picture to take at least; never negative
    int32_t reserved0;
    int32_t reencoded;  // 1 once rc_picture_end has asked for the picture again
    int32_t reserved1;
    int32_t size_limit;  // bits; a larger picture is coded again. Not positive: no limit
    int32_t predicted_bits;
    int32_t qp_high;  // the QP range that the mode allows around qp
    int32_t qp_low;
    int32_t psy_offset;     // -2 (spend more) .. 2 (spend less)
    int32_t carried_count;  // bytes that the stream spends on this picture outside its slices
    int32_t first_p;        // 1 for the first P picture after an intra picture

    rc_mb_entry* mb_entries;  // null: the analysis that needs them is left out
};
static_assert(sizeof(void*) != 4 || sizeof(rc_frame_info) == 148);

// Bytes of an rc_frame_info with its macroblock entries.
constexpr size_t rc_frame_info_bytes(int mb_count) { return sizeof(rc_frame_info) + mb_count * sizeof(rc_mb_entry); }

// A picture's totals over one class of macroblocks. The controller reads only total_bits - non_residual_bits.
struct rc_mb_class_result {
    int32_t count;
    int32_t reserved;
    int32_t total_bits;
    int32_t non_residual_bits;
    int32_t qp_sum;
    int32_t qp_count;
};
constexpr int RC_MB_CLASS_COUNT = 3;

// What coding the picture came to.
struct rc_picture_result {
    int32_t size;           // sizeof(rc_picture_result)
    int32_t bits;           // of the slice NAL units
    int32_t overhead_bits;  // the part of `bits` that lies outside the macroblocks
    int32_t stream_bits;    // everything written for the picture: parameter sets, SEI and filler too
    int32_t reserved;
    rc_mb_class_result classes[RC_MB_CLASS_COUNT];
};
static_assert(sizeof(rc_picture_result) == 92);

}  // namespace orbu
