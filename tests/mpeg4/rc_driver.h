// Drives the rate control in the order a picture loop calls it, over pictures of synthetic sizes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "mpeg4/asp_encoder.h"
#include "mpeg4/rate_control.h"
#include "mpeg4/rate_model.h"

struct picture_outcome {
    int32_t vop_type, quant, bytes;
};

/// A context filled from a parameter block as the library's open function would fill it.
inline std::unique_ptr<asp_encoder> rc_encoder(int32_t mode, int32_t bit_rate, uint32_t enc_flags = ASP_ENC_P_VOP) {
    auto enc = std::make_unique<asp_encoder>();
    enc->rc_mode = mode;
    enc->bit_rate = bit_rate;
    enc->q_ref = 5;
    enc->gop_min = 5;
    enc->gop_max = 300;
    enc->q_min = 1;
    enc->q_max = 31;
    enc->scene_cut_min = 50;
    enc->peak_rate = -1;
    enc->enc_flags = enc_flags;
    enc->q_flags = ASP_PRESET_NORMAL;
    enc->time_res = 25;
    enc->time_inc = 1;
    enc->mb_count = 396;
    enc->mv_range_max = 16;
    enc->b_run_max = 1;
    enc->vbv_size = 999424;
    enc->vbv_initial = 329808;
    asp_rc_start(enc.get());
    return enc;
}

/// Intra pictures of 150000 / q bytes, P-VOPs of 60000 / q and B-VOPs of 20000 / q.
inline int32_t scripted_size(int32_t q, int32_t type, int) {
    return (type == ASP_VOP_I ? 150000 : type == ASP_VOP_B ? 20000 : 60000) / q;
}

/// Codes `count` pictures whose sizes `size(q, type, index)` gives; calls `each` after every picture.
inline int64_t rc_run(asp_encoder* enc, int count, const std::function<int32_t(int32_t, int32_t, int)>& size,
                      const std::function<void(const picture_outcome&)>& each = {}) {
    int64_t total = 0;
    for (int i = 0; i < count; ++i) {
        asp_rc_apply_pending(enc);
        asp_pick_vop_type(enc, 0);
        const bool skipped = asp_rc_sample_skip(enc) != 0;
        asp_rc_sample_next(enc);
        asp_rc_update(enc);
        enc->picture_bytes = skipped ? 0 : size(enc->quant, enc->vop_type, i);
        enc->complexity_sum = 1000 * 256;
        if (!skipped) {
            asp_rc_picture_end(enc);
            total += enc->picture_bytes;
        }
        asp_rc_account(enc);
        if (each) each({enc->vop_type, enc->quant, enc->picture_bytes});
        ++enc->frame_number;
    }
    return total;
}
