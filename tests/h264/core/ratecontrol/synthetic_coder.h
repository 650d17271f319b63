// Drives a rate controller through whole sequences without an encoder: every picture gets flat macroblock
// measurements, and its size follows a fixed law of its QP and type.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "h264/core/ratecontrol/rate_controller.h"
#include "h264/core/ratecontrol/rc_twopass.h"

namespace orbu::testing {

struct scene {
    uint16_t act4 = 1500;
    uint16_t act16 = 2000;
    uint16_t inter_cost = 800;
    uint8_t mean_luma = 128;
    double bits_at_26 = 40000;  // of an I picture; P pictures take a quarter of it, B pictures an eighth
};

struct coded_picture {
    int32_t frame_number;
    rc_picture_type type;
    int32_t qp;
    int32_t bits;
    bool recoded;
    int32_t target_bits;
};

class synthetic_coder {
public:
    synthetic_coder(int width_mbs, int height_mbs) : mbs_(width_mbs * height_mbs), buffer_(rc_frame_info_bytes(mbs_)) {}

    // The size a picture of this type takes at this QP: halved by every 6 QP.
    static int32_t size_of(const scene& content, rc_picture_type type, int qp) {
        static constexpr double kShare[] = {1.0, 0.25, 0.125};
        return static_cast<int32_t>(content.bits_at_26 * kShare[type] * std::exp2((26.0 - qp) / 6.0));
    }

    rc_frame_info& fresh_picture(int32_t frame_number, const scene& content, rc_picture_type type = RC_TYPE_UNDECIDED) {
        auto& info = *reinterpret_cast<rc_frame_info*>(buffer_.data());
        info = {};
        info.size = sizeof(rc_frame_info);
        info.frame_number = frame_number;
        info.duration = 1;
        info.type = type;
        info.state = RC_STATE_UNDECIDED;
        info.qp = info.act4_sum = info.act16_sum = info.inter_cost_sum = info.inter_complexity = RC_UNKNOWN;
        info.mean_luma = info.activity = info.intra_share = info.luma_fit = RC_UNKNOWN;
        info.average_bits = info.target_bits = info.size_limit = info.predicted_bits = RC_UNKNOWN;
        info.qp_high = 51;
        info.qp_low = 6;
        info.mb_entries = reinterpret_cast<rc_mb_entry*>(buffer_.data() + sizeof(rc_frame_info));
        for (int i = 0; i < mbs_; ++i) {
            info.mb_entries[i] = {};
            // A fixed texture of means around the scene's brightness, so that a repeated picture fits its last.
            const int mean = std::clamp(content.mean_luma + (i * 37) % 61 - 30, 0, 255);
            info.mb_entries[i].mean_luma = info.mb_entries[i].ref_mean_luma = static_cast<uint8_t>(mean);
            info.mb_entries[i].mean_cb = info.mb_entries[i].mean_cr = 128;
            info.mb_entries[i].act4 = content.act4;
            info.mb_entries[i].act16 = content.act16;
        }
        return info;
    }

    static rc_picture_result result_of(int32_t bits, int32_t filler_bytes, rc_picture_type type) {
        rc_picture_result result = {};
        result.size = sizeof(rc_picture_result);
        result.bits = bits;
        result.overhead_bits = bits / 20;
        result.stream_bits = bits + 8 * filler_bytes;
        rc_mb_class_result& mbs = result.classes[type == RC_TYPE_I ? 0 : type == RC_TYPE_P ? 1 : 2];
        mbs.total_bits = bits - result.overhead_bits;
        mbs.non_residual_bits = mbs.total_bits / 5;
        return result;
    }

    // Codes one picture as the encoder would; false when it was dropped.
    bool code(rc_context* rc, int32_t frame_number, const scene& content, coded_picture* out = nullptr,
              int32_t* next_frame = nullptr, rc_picture_type forced = RC_TYPE_UNDECIDED) {
        rc_frame_info& info = fresh_picture(frame_number, content, forced);
        rc_picture_analyse(rc, &info);
        if (info.state != RC_STATE_DROP)
            for (int i = 0; i < mbs_; ++i)
                info.mb_entries[i].inter_cost = info.type == RC_TYPE_I ? RC_NO_INTER_COST : content.inter_cost;
        int32_t next = frame_number + 1;
        rc_picture_start(rc, &info, &next);
        if (next_frame != nullptr) *next_frame = next;
        if (info.state == RC_STATE_DROP) return false;
        rc_picture_qp(rc, &info);
        bool recoded = false;
        for (;;) {
            const int32_t bits = size_of(content, info.type, info.qp);
            // Filler makes up what the slices leave of the owed bytes.
            const int32_t filler = info.filler_bytes > bits / 8 ? info.filler_bytes - bits / 8 : 0;
            const rc_picture_result result = result_of(bits, filler, info.type);
            if (rc_picture_end(rc, &info, &result) != RC_REENCODE) {
                stream_bits_ += result.stream_bits;
                if (out != nullptr) *out = {frame_number, info.type, info.qp, bits, recoded, info.target_bits};
                return true;
            }
            recoded = true;
            rc_picture_qp(rc, &info);
        }
    }

    int64_t stream_bits() const { return stream_bits_; }
    int mb_count() const { return mbs_; }

private:
    int mbs_;
    std::vector<uint8_t> buffer_;
    int64_t stream_bits_ = 0;
};

// A record that validates to what most tests want: H.264, CIF, 25 pictures per second.
inline rc_params cif_params(rc_mode mode, int32_t bit_rate = 1'000'000) {
    rc_params params = {};
    params.size = sizeof(rc_params);
    params.codec_id = RC_CODEC_H264;
    params.time_scale = 25;
    params.width_mbs = 22;
    params.height_mbs = 18;
    params.mode = mode;
    params.qp = 26;
    params.bit_rate = bit_rate;
    params.min_gop = 5;
    params.max_gop = 250;
    params.max_b_run = 2;
    params.p_pictures = 1;
    params.b_pictures = 1;
    params.gop_range = 245;
    return params;
}

// A sealed plan for a second pass of `bins` bins of 4 pictures, each bin planned at `units` units of 8 bytes.
inline void even_plan(rc_stats_block& block, int32_t bins, int32_t qp_estimate, int32_t units) {
    block = {};
    block.version = RC_STATS_VERSION;
    block.pictures_per_bin = 4;
    block.qp_estimate = qp_estimate;
    block.pictures = 4 * bins;
    block.bins = bins;
    for (int b = 0; b < bins; ++b) block.targets[b] = units * (b + 1);
    block.last_target = block.targets[bins - 1];
    rc_stats_seal(block);
}

}  // namespace orbu::testing
