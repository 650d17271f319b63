/*
 * Turns the encoder's parameter block into controller parameters, makes one controller for each
 * pass, and carries each picture's measurements, type and coded size between the encoder and that
 * controller. twopass_io_setup has to run before seq_start, because the callbacks it installs are
 * copied into the controller's parameters. For a picture, picture_analyse fills its record,
 * rate_picture_start adds the inter costs and obtains the next picture number, and
 * rate_picture_end reports the size and says whether the result stands. They share enc.rate, whose
 * controller may be null, so the per-picture functions test it before use.
 */
#include "h264/core/ratecontrol/encoder_rate.h"

#include <algorithm>

#include "h264/core/interface/validate_params.h"
#include "h264/core/memory/memory.h"
#include "h264/core/ratecontrol/rate_controller.h"
#include "h264/core/ratecontrol/rc_context.h"
#include "h264/core/ratecontrol/rc_integer.h"
#include "h264/core/records/enc_context.h"
#include "h264/core/records/picture.h"
#include "h264/kernels/block_statistics.h"

namespace orbu {

namespace {

// The first pass of the built-in two-pass mode runs at no more than this speed level.
constexpr int kTwoPassFirstQuality = 4;

// Zero, a negative count, and a count at or above ORBU_UNKNOWN_LENGTH are all treated as unknown.
bool length_known(const orbu_params& params) {
    return params.nTotalFrames > 0 && params.nTotalFrames < ORBU_UNKNOWN_LENGTH;
}

// The cast relies on both enumerations numbering the modes other than two-pass alike. In two-pass
// mode with 500 pictures, pass 0 is a sampled first pass and pass 1 a second pass.
rc_mode controller_mode(const orbu_params& params, int pass) {
    if (params.RateMode != ORBU_RATE_TWO_PASS) return static_cast<rc_mode>(params.RateMode);
    if (pass > 0) return RC_MODE_SECOND_PASS;
    // Over an unknown length a sampled pass would plan for two thousand million pictures.
    return length_known(params) ? RC_MODE_SAMPLED_FIRST_PASS : RC_MODE_FIRST_PASS;
}

// Starts from the saved quality because params.Quality may hold the lowered value of an earlier
// pass. A saved 7 gives 4 in pass 0 and 7 again in pass 1; a saved 2 gives 2 in both.
int pass_quality(const enc_context& enc, int pass) {
    const int quality = enc.rate.saved_quality;
    return enc.params.RateMode == ORBU_RATE_TWO_PASS && pass == 0 ? std::min(quality, kTwoPassFirstQuality) : quality;
}

// The caller's fields that the controller takes as they are. It may correct them, and the corrected values go back
// into the encoder's copy of the block, which orbu_get_params reports.
struct shared_field {
    int32_t orbu_params::*caller;
    int32_t rc_params::*controller;
};
// One table serves both directions: controller_params copies these fields in, and
// write_back_corrections copies them out. A field added here therefore also has its corrected
// value reported to the caller.
constexpr shared_field kSharedFields[] = {
    {&orbu_params::nQuantizer, &rc_params::qp},
    {&orbu_params::nBitRate, &rc_params::bit_rate},
    {&orbu_params::nMinGopSize, &rc_params::min_gop},
    {&orbu_params::nMaxGopSize, &rc_params::max_gop},
    {&orbu_params::nMaxConsecutiveBFrames, &rc_params::max_b_run},
    {&orbu_params::nMinConsecutiveBFrames, &rc_params::min_b_run},
    {&orbu_params::nMinQuantizer, &rc_params::min_qp},
    {&orbu_params::nMaxQuantizer, &rc_params::max_qp},
    {&orbu_params::nVbvBufferSize, &rc_params::vbv_size},
    {&orbu_params::nMaxBitRate, &rc_params::peak_bit_rate},
    {&orbu_params::nMaxBitRatePictures, &rc_params::peak_window},
};

rc_params controller_params(const enc_context& enc, int pass) {
    const orbu_params& p = enc.params;
    // Not read from nVbvBufferOccupancy: once seq_start has written the corrections back, that
    // field holds a percentage, which a later pass must not take for bytes.
    const int32_t occupancy = enc.rate.vbv_occupancy_bytes;
    // The percentage is worked out in 64 bits and is 0 for a zero buffer size: an occupancy of
    // 300000 in a buffer of 1000000 gives 30. A total of INT32_MAX pictures is handed over as 0.
    // The shared fields are missing from this initialiser and are filled by the loop below it.
    rc_params rc = {
        .size = sizeof(rc_params),
        .codec_id = RC_CODEC_H264,
        .time_scale = p.nFrameRateNum & INT32_MAX,
        .width_mbs = enc.geometry.coded_width / 16,
        .height_mbs = enc.geometry.coded_height / 16,
        .mode = controller_mode(p, pass),
        .p_pictures = static_cast<int32_t>(p.Feature & FEATURE_P_PICTURES),
        .b_pictures = static_cast<int32_t>(p.Feature & FEATURE_B_PICTURES),
        .weighted_prediction = static_cast<int32_t>(p.Feature & FEATURE_WEIGHTED_PREDICTION),
        .vbv_occupancy = occupancy,
        .vbv_occupancy_percent = p.nVbvBufferSize == 0 ? 0 : rc_saturate(int64_t{100} * occupancy / p.nVbvBufferSize),
        .write_callback = enc.rate.callbacks.write,
        .write_context = enc.rate.callbacks.write_context,
        .read_callback = enc.rate.callbacks.read,
        .read_context = enc.rate.callbacks.read_context,
        .psy_level = p.psychovisualLevel,
        .gop_range = rc_saturate(int64_t{p.nMaxGopSize} - p.nMinGopSize),
        .scene_cut_threshold = 0,
        .total_frames = p.nTotalFrames == INT32_MAX ? 0 : p.nTotalFrames,
    };
    for (const shared_field& field : kSharedFields) rc.*field.controller = p.*field.caller;
    return rc;
}

// The two results that share the last return do not describe a failed start of their own. With no
// default case, a compiler can warn when a result is added and not mapped.
int orbu_result(rc_result result) {
    switch (result) {
        case RC_OK: return ORBU_OK;
        case RC_ERR_MEMORY: return ORBU_ERR_OUT_OF_MEMORY;
        case RC_ERR_ARGUMENT: return ORBU_ERR_BAD_PARAMETER;
        case RC_ERR_DATA:
        case RC_REENCODE: break;
    }
    return ORBU_ERR_BAD_ARGUMENT;
}

// The shared fields as corrected, the fullness to steer for (taken in as bytes, reported in percent), and the picture
// types that the controller turned off.
void write_back_corrections(orbu_params& p, const rc_params& rc) {
    for (const shared_field& field : kSharedFields) p.*field.caller = rc.*field.controller;
    p.nVbvBufferOccupancy = rc.vbv_occupancy_percent;
    // The flags are only cleared here and never set, so a picture type that the caller left off
    // stays off whatever the controller reports.
    if (rc.p_pictures == 0) p.Feature &= ~uint32_t{FEATURE_P_PICTURES};
    if (rc.b_pictures == 0) p.Feature &= ~uint32_t{FEATURE_B_PICTURES};
}

// Clamping comes before the cast, which would otherwise wrap 65536 to 0 and make a very busy
// macroblock look flat.
uint16_t saturate_u16(uint32_t value) { return static_cast<uint16_t>(std::min<uint32_t>(value, UINT16_MAX)); }

// Means and activities of the macroblocks of one frame or field, into consecutive entries.
void measure_macroblocks(const picture& pic, int width_mbs, int height_mbs, rc_mb_entry* entries) {
    const int stride = pic.src_stride;
    const int chroma_stride = stride / 2;
    for (int y = 0; y < height_mbs; ++y) {
        for (int x = 0; x < width_mbs; ++x) {
            rc_mb_entry& entry = entries[y * width_mbs + x];
            uint32_t mean = 0, deviation = 0, activity = 0;
            pixel_activity_16x16(pic.src_y + y * 16 * stride + x * 16, stride, &mean, &deviation, &activity);
            // A macroblock covers 8x8 samples in each chroma plane, whose rows are half the luma
            // stride apart. Macroblock x = 2, y = 1 starts 16 rows and 32 samples into luma, but 8
            // rows and 16 samples into chroma.
            const int chroma = y * 8 * chroma_stride + x * 8;
            // Clears the fields that are not measured here, such as the QP offset and the inter
            // cost, so that nothing from an earlier picture stays in the entry.
            entry = {};
            entry.mean_luma = static_cast<uint8_t>(mean);
            entry.mean_cb = static_cast<uint8_t>(pixel_mean_8x8(pic.src_u + chroma, chroma_stride));
            entry.mean_cr = static_cast<uint8_t>(pixel_mean_8x8(pic.src_v + chroma, chroma_stride));
            entry.act4 = saturate_u16(activity);
            entry.act16 = saturate_u16(deviation);
        }
    }
}

// Spreads the duration over the pictures since the previous one: 3000 over a distance of 3 gives
// 1000. When the number has not advanced, the nominal nFrameRateDen is used, which also avoids
// dividing by zero. The result is at least 1 because the controller refuses a shorter picture.
int32_t picture_duration(const enc_context& enc, const picture& pic) {
    const int64_t pictures = int64_t{pic.pic_number} - enc.stream.previous_pic_number;
    const int64_t duration = pictures > 0 ? pic.duration / pictures : enc.params.nFrameRateDen;
    return std::max(rc_saturate(duration), 1);
}

rc_mb_class_result class_result(const orbu_mb_statistics& mbs) {
    return {.count = mbs.count,
            .reserved = 0,
            .total_bits = mbs.total_bits,
            .non_residual_bits = mbs.header_bits,
            .qp_sum = mbs.qp_sum,
            .qp_count = mbs.count};
}

}  // namespace

// If both callbacks are given and the mode is not two-pass, they are used as they are and no
// buffer is allocated. A lone reader is kept while writes go to the store; a lone writer is fed
// through the store; with neither, the store does both.
int twopass_io_setup(enc_context& enc) {
    const orbu_params& p = enc.params;
    twopass_buffer& store = enc.rate.twopass;
    twopass_callbacks& in_use = enc.rate.callbacks;
    store = {};
    in_use = {.write = p.pStatsWriteCallback,
              .write_context = p.pStatsWriteContext,
              .read = p.pStatsReadCallback,
              .read_context = p.pStatsReadContext};
    const bool two_pass = p.RateMode == ORBU_RATE_TWO_PASS;
    if (in_use.write != nullptr && in_use.read != nullptr && !two_pass) return ORBU_OK;

    store.buffer = static_cast<uint8_t*>(mem_alloc_zeroed(sizeof(rc_stats_block), enc.memory));
    if (store.buffer == nullptr) return ORBU_ERR_OUT_OF_MEMORY;
    store.size = sizeof(rc_stats_block);

    const bool own_reader = two_pass || in_use.read == nullptr;
    // Two-pass mode uses the store even when the caller gave callbacks, since both passes run
    // inside this encoder.
    if (two_pass || in_use.write == nullptr) {
        in_use.write = twopass_memory_write;
        in_use.write_context = &store;
    } else if (own_reader) {
        // The caller keeps the statistics, and the next pass reads them back from here.
        store.forward = in_use.write;
        store.forward_context = in_use.write_context;
        in_use.write = twopass_memory_write_forward;
        in_use.write_context = &store;
    }
    if (own_reader) {
        in_use.read = twopass_memory_read;
        in_use.read_context = &store;
    }
    return ORBU_OK;
}

int seq_start(enc_context& enc) {
    rate_state& rate = enc.rate;
    orbu_params& p = enc.params;
    enc.stream.headers_pending = true;
    enc.stream.ended = false;
    rate.pass_index = 0;
    // The quality and the occupancy are saved before anything overwrites them: pass_quality may
    // lower the first, and write_back_corrections turns the second into a percentage.
    rate.saved_quality = p.Quality;
    rate.vbv_occupancy_bytes = p.nVbvBufferOccupancy;
    // seq_rc_create refuses a pass index at or beyond this count.
    switch (p.RateMode) {
        case ORBU_RATE_CONSTANT_QP:
        case ORBU_RATE_CONSTANT_BIT_RATE:
        case ORBU_RATE_AVERAGE_BIT_RATE:
        case ORBU_RATE_SECOND_PASS: rate.pass_count = 1; break;
        case ORBU_RATE_FIRST_PASS:
        case ORBU_RATE_SAMPLED_FIRST_PASS:
        case ORBU_RATE_TWO_PASS: rate.pass_count = 2; break;
        default: break;
    }

    const int created = seq_rc_create(enc, 0);
    if (created < 0) return created;

    params_to_external_form(p);
    p.Quality = pass_quality(enc, 0);
    // Reads the controller's own copy of the parameters, which rc_create took after validating
    // them. The pointer is not null here, because a failed creation has already returned.
    write_back_corrections(p, rate.controller->params);
    // Checked last, with the corrections in place. If this fails, the controller still exists and
    // seq_end has to free it.
    return orbu_validate_params(p);
}

int seq_rc_create(enc_context& enc, int pass) {
    rate_state& rate = enc.rate;
    // The old controller must go first: destroying a first pass writes its statistics, and
    // creating a second pass reads them. This also happens when the pass is then refused, so no
    // controller is left after any failure.
    if (rate.controller != nullptr) {
        rc_destroy(rate.controller);
        rate.controller = nullptr;
    }
    if (pass < 0 || pass >= rate.pass_count) return ORBU_ERR_STREAM_ENDED;
    rate.pass_index = pass;
    enc.stream.ended = false;
    enc.params.Quality = pass_quality(enc, pass);

    rc_params params = controller_params(enc, pass);
    // The return value is not needed, because rc_create validates the block again and is the one
    // to refuse it.
    rc_validate_params(&params);
    const rc_result created = rc_create(&params, &rate.controller, &enc.memory);
    // rc_create can fail with the pointer already set, for example when the second pass's
    // statistics do not load, so the half-started controller is destroyed here.
    if (created != RC_OK && rate.controller != nullptr) {
        rc_destroy(rate.controller);
        rate.controller = nullptr;
    }
    return orbu_result(created);
}

// The statistics modes can go on to a second pass each time. In the default branch, two-pass mode
// gives 0 + 1 < 2 after its first pass and 1 + 1 < 2, which is false, after its second; a
// single-pass mode gives 0 + 1 < 1.
bool seq_has_next_pass(const enc_context& enc) {
    switch (enc.params.RateMode) {
        case ORBU_RATE_FIRST_PASS:
        case ORBU_RATE_SAMPLED_FIRST_PASS:
        case ORBU_RATE_SECOND_PASS: return true;
        default: return enc.rate.pass_index + 1 < enc.rate.pass_count;
    }
}

int seq_next_pass(enc_context& enc) {
    if (!seq_has_next_pass(enc)) return ORBU_ERR_STREAM_ENDED;
    rate_state& rate = enc.rate;
    switch (enc.params.RateMode) {
        case ORBU_RATE_FIRST_PASS:
        case ORBU_RATE_SAMPLED_FIRST_PASS:
        case ORBU_RATE_SECOND_PASS:
            // Cancels the increment below, so that the new pass has index 0 and fits a count of 1.
            // Changing RateMode before the old controller is destroyed does not stop it writing
            // its statistics, since it goes by its own copy of the mode.
            --rate.pass_index;
            enc.params.RateMode = ORBU_RATE_SECOND_PASS;
            rate.pass_count = 1;
            break;
        default: break;
    }
    return seq_rc_create(enc, rate.pass_index + 1);
}

void seq_end(enc_context& enc) {
    rate_state& rate = enc.rate;
    // Comes before the buffer is freed, because a first pass writes its statistics on destruction,
    // possibly into that buffer.
    if (rate.controller != nullptr) rc_destroy(rate.controller);
    rate.controller = nullptr;
    mem_free_aligned(rate.twopass.buffer);
    rate.twopass = {};
    rate.callbacks = {};
}

void picture_analyse(enc_context& enc, bool intra_requested) {
    picture& pic = *enc.cur_picture;
    rc_frame_info& info = *pic.rc_info;
    const orbu_params& p = enc.params;
    // The macroblock entries lie directly behind the record, so rc_info has to point at storage
    // with room for both. RC_UNKNOWN marks what the controller has yet to fill in; the size is
    // checked by the controller before it touches the record.
    info = {
        .size = sizeof(rc_frame_info),
        .frame_number = pic.pic_number,
        .duration = picture_duration(enc, pic),
        .type = intra_requested ? RC_TYPE_I : RC_TYPE_UNDECIDED,
        .state = RC_STATE_UNDECIDED,
        .qp = RC_UNKNOWN,
        .act4_sum = RC_UNKNOWN,
        .act16_sum = RC_UNKNOWN,
        .inter_cost_sum = RC_UNKNOWN,
        .inter_complexity = RC_UNKNOWN,
        .mean_luma = RC_UNKNOWN,
        .activity = RC_UNKNOWN,
        .intra_share = RC_UNKNOWN,
        .luma_fit = RC_UNKNOWN,
        .luma_weight = RC_UNKNOWN,
        .luma_offset = RC_UNKNOWN,
        .cb_weight = RC_UNKNOWN,
        .cb_offset = RC_UNKNOWN,
        .cr_weight = RC_UNKNOWN,
        .cr_offset = RC_UNKNOWN,
        .average_bits = RC_UNKNOWN,
        .target_bits = RC_UNKNOWN,
        .reserved0 = RC_UNKNOWN,
        .reserved1 = RC_UNKNOWN,
        .size_limit = RC_UNKNOWN,
        .predicted_bits = RC_UNKNOWN,
        .qp_high = p.nMaxQuantizer,
        .qp_low = p.nMinQuantizer,
        .carried_count = pic.carried_count,
        .mb_entries = reinterpret_cast<rc_mb_entry*>(&info + 1),
    };

    // The pre-analysis fills the reference means only when a fade was found; until then they read 0.
    const int width_mbs = pic.width_mbs();
    // The top field's entries come first, then the bottom field's, not interleaved by row. At 120
    // by 68 macroblocks each field has 34 rows, and the bottom field starts at entry 4080.
    if (pic.is(PIC_FIELD_PAIR) && pic.top_field != nullptr && pic.bottom_field != nullptr) {
        const int field_rows = pic.height_mbs() / 2;
        measure_macroblocks(*pic.top_field, width_mbs, field_rows, info.mb_entries);
        measure_macroblocks(*pic.bottom_field, width_mbs, field_rows, info.mb_entries + width_mbs * field_rows);
    } else {
        measure_macroblocks(pic, width_mbs, pic.height_mbs(), info.mb_entries);
    }
    // rate_picture_start reads these costs, so a macroblock that the pre-analysis passes over must
    // not keep the cost of an earlier picture.
    for (int i = 0; i < pic.mb_count; ++i) pic.mb_infos[i].analysis_cost = 0;

    if (enc.rate.controller == nullptr || rc_picture_analyse(enc.rate.controller, &info) != RC_OK)
        info.state = RC_STATE_DROP;
}

void rate_picture_start(enc_context& enc) {
    picture& pic = *enc.cur_picture;
    rc_frame_info& info = *pic.rc_info;
    const bool inter = info.type == RC_TYPE_P || info.type == RC_TYPE_B;
    for (int i = 0; i < pic.mb_count; ++i) {
        // The entry holds 16 bits, so a cost of 70000 becomes 65535 and a negative one 0. Pictures
        // that are neither P nor B get the RC_NO_INTER_COST marker instead.
        const int32_t cost = pic.mb_infos[i].analysis_cost;
        info.mb_entries[i].inter_cost =
            inter ? static_cast<uint16_t>(std::clamp<int32_t>(cost, 0, UINT16_MAX)) : RC_NO_INTER_COST;
    }
    // The following number is the answer when there is no controller, or when it refuses the
    // picture and leaves this value alone.
    int32_t next = pic.pic_number + 1;
    if (enc.rate.controller != nullptr) rc_picture_start(enc.rate.controller, &info, &next);
    enc.stream.next_pic_number = next;
}

bool rate_picture_end(enc_context& enc) {
    picture& pic = *enc.cur_picture;
    rc_frame_info& info = *pic.rc_info;
    const orbu_type_statistics& stream = enc.stats.totals.block.stream;

    int64_t slice_bytes = pic.slice_bytes;
    const picture* first_field = pic.is(PIC_SECOND_FIELD) ? pic.frame->first_field : nullptr;
    // A second field reports the bytes of both fields together. The pointer test keeps a picture
    // from being added to itself.
    if (first_field != nullptr && first_field != &pic) slice_bytes += first_field->slice_bytes;
    const int64_t bits = 8 * slice_bytes;
    // Overhead is what remains after the macroblock bits: 1000 slice bytes with 7600 macroblock
    // bits leave 400. Filler and bytes_out count only towards stream_bits.
    rc_picture_result result = {
        .size = sizeof(rc_picture_result),
        .bits = rc_saturate(bits),
        .overhead_bits = rc_saturate(bits - stream.all_mbs.total_bits),
        .stream_bits = rc_saturate(8 * (int64_t{pic.filler_bytes} + pic.bytes_out + slice_bytes)),
        .reserved = 0,
        .classes = {class_result(stream.intra_mbs), class_result(stream.p_mbs), class_result(stream.b_mbs)},
    };

    // Coding again is sound only when the whole picture is in the slice that would be coded again: earlier slices
    // are out already, and deblocking has filtered them against this one.
    if (enc.slice.first_mb != 0 || pic.is(PIC_SECOND_FIELD)) info.size_limit = RC_UNKNOWN;
    if (enc.rate.controller == nullptr) return true;
    // Only RC_REENCODE asks for another coding; a picture that the controller refuses is accepted
    // as coded, so an error cannot cause a loop.
    return rc_picture_end(enc.rate.controller, &info, &result) != RC_REENCODE;
}

// The controller's result is not used: it refuses a dropped picture and leaves the record
// unchanged.
void rate_picture_promote(enc_context& enc, picture& pic) {
    if (enc.rate.controller != nullptr && pic.rc_info != nullptr) rc_picture_promote(enc.rate.controller, pic.rc_info);
}

}  // namespace orbu
