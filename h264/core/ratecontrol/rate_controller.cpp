/*
 * Holds the controller's state from creation to destruction and takes each picture through it.
 * Analysis settles the state, type and a preliminary QP; the start chooses the QP to code with and
 * moves the GOP on; the end either asks for one more coding or books the size. The calls must keep
 * that order, because the models, peak window and reference QPs booked at the end feed the QPs of
 * later pictures. Switches on params.mode lead to the rules of each mode. A first pass hands its
 * statistics over on destruction, and a second pass loads them on creation.
 */
#include "h264/core/ratecontrol/rate_controller.h"

#include <algorithm>
#include <cstring>

#include "h264/core/ratecontrol/rc_context.h"
#include "h264/core/ratecontrol/rc_integer.h"

namespace orbu {

namespace {

// In constant-QP mode a picture's QP comes down at most this far below the newest QP of its type; a B picture lies at
// most this far above the finer of the last two reference QPs, unless it is coded again.
constexpr int kConstantQpFall = 3;
constexpr int kBAboveReference = 3;

// The size field tells whether the caller's record has the layout used here. A duration below 1 is
// refused because durations are summed and later divided by.
bool picture_acceptable(const rc_frame_info* picture) {
    return picture != nullptr && picture->size == sizeof(rc_frame_info) && picture->frame_number >= 0 &&
           picture->duration >= 1;
}

bool known_type(rc_picture_type type) { return type >= RC_TYPE_I && type <= RC_TYPE_B; }

// Also frees a half-built context, which must have started zeroed: owner is still null then, so
// nothing is taken off an account that was never charged. The account is settled first, because
// the block totals live in the context being freed.
void free_context(rc_context* rc) {
    if (rc->owner != nullptr) mem_acct_remove(*rc->owner, rc->blocks);
    mem_free_aligned(rc->means.means[0]);
    mem_free_aligned(rc->means.means[1]);
    mem_free_aligned(rc->means.work);
    mem_free_aligned(rc->peak.entries);
    mem_free_aligned(rc);
}

// Returns false at the first failed allocation and leaves the earlier buffers in the context,
// where free_context finds them.
bool allocate_buffers(rc_context& rc, const rc_params& params, mem_account& account) {
    // Both factors are widened before multiplying, so the product is not formed in 32-bit
    // arithmetic.
    const size_t mbs = static_cast<size_t>(params.width_mbs) * static_cast<size_t>(params.height_mbs);
    for (uint8_t*& means : rc.means.means) {
        means = static_cast<uint8_t*>(mem_alloc_aligned(mbs, account));
        if (means == nullptr) return false;
        std::memset(means, 1, mbs);  // the first picture meets a flat picture: no fade
    }
    rc.means.work = mem_alloc_array<uint8_t>(mbs * 2, account);
    if (rc.means.work == nullptr) return false;
    // Without a peak bit rate there is no window and its entries stay unallocated, so uses of the
    // window have to ask has_peak_limit first.
    if (params.peak_bit_rate > 0) {
        rc.peak.length = params.peak_window;
        rc.peak.entries = mem_alloc_array<rc_peak_entry>(static_cast<size_t>(params.peak_window), account);
        if (rc.peak.entries == nullptr) return false;
    }
    return true;
}

void init_state(rc_context& rc) {
    const rc_params& params = rc.params;
    rc.range = rc_codec_range(params.codec_id);
    rc_models_init(rc.models, rc.range, params.qp);
    rc.gop = {.next_type = RC_TYPE_I, .last_intra_was_scene_cut = true};
    // Gives B pictures two reference QPs to be held to before any reference has been coded.
    rc.last_qp = rc.non_b_qp[0] = rc.non_b_qp[1] = params.qp;
    rc.previous = {0, 0, RC_UNKNOWN};
    rc.sampling = {.ended = true, .tail = params.total_frames};
    rc_modes_init(rc);
    rc.counters = {.last_type = RC_TYPE_UNDECIDED,
                   .last_state = RC_STATE_UNDECIDED,
                   .last_qp = RC_UNKNOWN,
                   .last_frame_number = RC_UNKNOWN};
    for (rc_type_counters& type : rc.counters.types) type.highest_qp = type.lowest_qp = RC_UNKNOWN;
}

bool first_pass(const rc_params& params) {
    return params.mode == RC_MODE_FIRST_PASS || params.mode == RC_MODE_SAMPLED_FIRST_PASS;
}

// A preliminary QP for the time before the picture's start. The context is const here, so nothing
// is booked, and choose_qp decides again later.
int analyse_qp(const rc_context& rc, const rc_frame_info& picture) {
    switch (rc.params.mode) {
        case RC_MODE_CBR:
        case RC_MODE_ABR:
        case RC_MODE_FIRST_PASS:
        case RC_MODE_SAMPLED_FIRST_PASS: return rc_abr_analyse_qp(rc, picture);
        case RC_MODE_SECOND_PASS: return rc_second_pass_analyse_qp(rc, picture);
        case RC_MODE_CONSTANT_QP: break;
    }
    return rc.params.qp;
}

// Used at a picture's start and again when a B picture is promoted, so the picture's type has to
// be final before the call.
void choose_qp(rc_context& rc, rc_frame_info& picture) {
    switch (rc.params.mode) {
        case RC_MODE_CBR: rc_cbr_picture_qp(rc, picture); break;
        case RC_MODE_ABR:
        case RC_MODE_FIRST_PASS:
        case RC_MODE_SAMPLED_FIRST_PASS:
            picture.target_bits = RC_UNKNOWN;
            rc_abr_picture_qp(rc, picture);
            break;
        case RC_MODE_SECOND_PASS: rc_second_pass_picture_qp(rc, picture); break;
        case RC_MODE_CONSTANT_QP: picture.qp = rc.params.qp; break;
    }
    if (rc.params.psy_level >= 2 && picture.type != RC_TYPE_I) rc_psy_mb_offsets(rc, picture);
}

// The first coding of a picture that is too large: a QP at which the type's table expects it to fit.
int reencode_qp(const rc_context& rc, const rc_frame_info& picture, const rc_picture_result& result) {
    const rc_model& model = rc.model(picture.type);
    const int64_t value = rc_table_value(model.table, rc.range, int64_t{picture.qp} * 100);
    // Scales the expected size by the overshoot: a table value of 4000, a limit of 90000 and
    // 120000 coded bits give 3000. The divisor is not zero, because the caller has checked that
    // the bits exceed a positive limit.
    const int64_t fitting = value * picture.size_limit / result.bits;
    const int64_t position = rc_table_position(model.table, model.table_length, fitting);
    // Positions are hundredths of a QP and are rounded up: 2731 gives 28. If the picture was
    // already coded at 28, the result is 29, so that the second coding is coarser. The codec's
    // range is applied afterwards, so at its top the QP can stay the same.
    const int qp = static_cast<int>(std::max<int64_t>((position + 99) / 100, int64_t{picture.qp} + 1));
    return rc.range.clamp(qp);
}

// What rc_get_statistics reports.
void count_picture(rc_counters& counters, const rc_frame_info& picture, const rc_picture_result& result) {
    counters.last_type = picture.type;
    counters.last_state = picture.state;
    counters.last_qp = picture.qp;
    counters.last_bits = result.bits;
    counters.last_frame_number = picture.frame_number;
    counters.total_duration += picture.duration;
    rc_type_counters& type = counters.types[picture.type];
    ++type.count;
    type.bytes += result.bits / 8;
    // RC_UNKNOWN marks a type without pictures so far; the test lets its first picture set both
    // extremes whatever its QP.
    if (type.highest_qp == RC_UNKNOWN || picture.qp > type.highest_qp) type.highest_qp = picture.qp;
    if (type.lowest_qp == RC_UNKNOWN || picture.qp < type.lowest_qp) type.lowest_qp = picture.qp;
    type.qp_sum += picture.qp;
}

// Runs once for each accepted picture. A coding that is thrown away never gets here, so its size
// does not distort the models or the budgets.
void account(rc_context& rc, const rc_frame_info& picture, const rc_picture_result& result) {
    rc_model_update(rc.models[picture.type], rc.range, picture, result);
    if (rc.has_peak_limit()) rc_peak_window_push(rc.peak, result.bits, picture.duration);

    // Only the first-pass modes use these two values. The carried bytes are added to the overhead
    // and not to the macroblocks, so that they do not count as picture content.
    const int64_t mb_bytes = (int64_t{result.bits} - result.overhead_bits + 4) / 8;
    const int64_t overhead_bytes = (int64_t{result.overhead_bits} - 4) / 8 + picture.carried_count;
    switch (rc.params.mode) {
        case RC_MODE_ABR: rc_abr_update(rc, picture, result); break;
        case RC_MODE_CBR: rc_cbr_update(rc, picture, result); break;
        case RC_MODE_FIRST_PASS:
        case RC_MODE_SAMPLED_FIRST_PASS:
            // A first pass is steered like an average-bit-rate pass and, in addition, records what
            // the second pass will need.
            rc_abr_update(rc, picture, result);
            rc_first_pass_account(rc, picture, mb_bytes, overhead_bytes);
            break;
        case RC_MODE_SECOND_PASS:
            // The second pass books the whole picture in one amount, rounded to the nearest byte:
            // 8004 bits become 1001 bytes.
            rc_second_pass_account(rc, (int64_t{result.bits} + 4) / 8 + picture.carried_count);
            break;
        case RC_MODE_CONSTANT_QP: break;
    }

    rc.last_qp = picture.qp;
    // Entry 1 is the newest reference QP and entry 0 the one before it. B pictures stay out,
    // because their own QP is bounded by these two.
    if (picture.type != RC_TYPE_B) {
        rc.non_b_qp[0] = rc.non_b_qp[1];
        rc.non_b_qp[1] = picture.qp;
    }
    count_picture(rc.counters, picture, result);
}

// Durations are in units of 1 / time_scale seconds. With a scale of 30000, 1001000 bits over a
// duration of 300300 give 100000 per second. Before any picture is counted the rate is 0.
int64_t per_second(int64_t amount, const rc_context& rc) {
    const int64_t duration = rc.counters.total_duration;
    return duration > 0 ? amount * rc.params.time_scale / duration : 0;
}

}  // namespace

rc_result rc_create(rc_params* params, rc_context** context, mem_account* account) {
    if (params == nullptr || context == nullptr || params->size != sizeof(rc_params)) return RC_ERR_ARGUMENT;
    // Validation may correct the caller's block in place, and it is the corrected block that is
    // copied into the context below.
    if (rc_validate_params(params) == RC_PARAMS_REFUSED) return RC_ERR_ARGUMENT;

    // The allocations are gathered in a local account and charged to the caller's only once all
    // have succeeded, so the failure path has nothing to take back.
    mem_account blocks{};
    auto* rc = mem_alloc_array<rc_context>(1, blocks);
    *context = rc;
    if (rc == nullptr) return RC_ERR_MEMORY;
    if (!allocate_buffers(*rc, *params, blocks)) {
        free_context(rc);
        *context = nullptr;
        return RC_ERR_MEMORY;
    }
    rc->blocks = blocks;
    rc->owner = account;
    if (account != nullptr) mem_acct_add(*account, blocks);

    // Must come before init_state and the set-up that follows, which read the parameters from the
    // context.
    rc->params = *params;
    init_state(*rc);
    if (first_pass(rc->params)) rc_first_pass_setup(*rc);
    if (rc->params.mode == RC_MODE_SECOND_PASS) {
        // A short read leaves zeros, which the check refuses.
        std::memset(&rc->block, 0, sizeof rc->block);
        rc->params.read_callback(&rc->block, sizeof rc->block, 0, rc->params.read_context);
        // Unlike after a failed allocation, *context stays set on this path, and the caller has to
        // destroy it, as seq_rc_create does.
        if (rc_load_stats(&rc->block, *rc) != RC_OK) return RC_ERR_ARGUMENT;
    }
    return RC_OK;
}

rc_result rc_destroy(rc_context* context) {
    if (context == nullptr) return RC_ERR_ARGUMENT;
    // The statistics are finalised, written and only then freed with the context. A second pass
    // writes nothing, so the statistics it was started from remain usable for another one.
    if (first_pass(context->params) && context->params.write_callback != nullptr) {
        rc_stats_finalise(*context);
        context->params.write_callback(&context->block, sizeof context->block, 0, context->params.write_context);
    }
    free_context(context);
    return RC_OK;
}

rc_result rc_set_params(rc_context* context, const rc_params* params) {
    if (context == nullptr || params == nullptr || context->params.size != sizeof(rc_params)) return RC_ERR_ARGUMENT;
    // The buffers were sized by these.
    const int32_t width_mbs = context->params.width_mbs;
    const int32_t height_mbs = context->params.height_mbs;
    const int32_t peak_window = context->params.peak_window;
    // Replaces the whole block, so the three saved values have to be put back afterwards. The
    // models, counters and GOP position are not reset and carry on under the new parameters.
    context->params = *params;
    context->params.width_mbs = width_mbs;
    context->params.height_mbs = height_mbs;
    context->params.peak_window = peak_window;
    return RC_OK;
}

uint32_t rc_version() { return 0; }

int32_t rc_stats_size() { return sizeof(rc_stats_block); }

rc_result rc_picture_analyse(rc_context* context, rc_frame_info* picture) {
    if (context == nullptr || !picture_acceptable(picture)) return RC_ERR_ARGUMENT;
    rc_context& rc = *context;
    // A state that the caller has already decided is kept; only an undecided picture is put to the
    // skip decision.
    if (picture->state == RC_STATE_UNDECIDED) picture->state = rc_skip_decision(rc, *picture);
    // A dropped picture leaves before its type and QP are settled, and rc_picture_start likewise
    // moves neither the GOP nor the history on for it.
    if (picture->state == RC_STATE_DROP) return RC_OK;

    rc_fade_detect(rc, *picture);
    if (picture->type == RC_TYPE_UNDECIDED) picture->type = rc.gop.next_type;
    picture->average_bits = picture->target_bits = picture->reserved1 = picture->size_limit = RC_UNKNOWN;
    // Allows the picture its one further coding; rc_picture_end sets the flag when it asks for it.
    picture->reencoded = 0;
    if (picture->mb_entries != nullptr)
        for (int i = 0; i < rc.mb_count(); ++i) picture->mb_entries[i].qp_offset = 0;
    if (picture->qp == RC_UNKNOWN) picture->qp = analyse_qp(rc, *picture);
    return RC_OK;
}

rc_result rc_picture_start(rc_context* context, rc_frame_info* picture, int32_t* next_frame) {
    if (context == nullptr || !picture_acceptable(picture)) return RC_ERR_ARGUMENT;
    rc_context& rc = *context;
    if (picture->state != RC_STATE_DROP) {
        if (!known_type(picture->type)) picture->type = rc.gop.next_type;
        rc_activity_sums(rc, *picture);
        if (rc.params.weighted_prediction != 0 && picture->fade != 0) rc_wp_estimate(rc, *picture);
        rc_scene_cut(rc, *picture);

        // Read after rc_scene_cut has run, so that a cut found at this picture counts for the
        // first P picture after it.
        if (picture->type == RC_TYPE_I) rc.gop.last_intra_was_scene_cut = picture->scene_cut != 0;
        // Replaced only after the scene-cut test, which can thus still see the values of the
        // preceding picture.
        rc.previous = {picture->inter_cost_sum, picture->mean_luma, picture->luma_fit};
        if (picture->type == RC_TYPE_I) {
            rc.gop.p_since_intra = 0;
        } else if (picture->type == RC_TYPE_P) {
            picture->first_p = rc.gop.p_since_intra == 0;
            ++rc.gop.p_since_intra;
        }

        choose_qp(rc, *picture);
        rc_gop_next_type(rc, picture->type);
    }
    // Computed for a dropped picture too, so the caller always learns where to go on.
    const int32_t next = rc_next_frame(rc, picture->frame_number);
    if (next_frame != nullptr) *next_frame = next;
    return RC_OK;
}

rc_result rc_picture_promote(rc_context* context, rc_frame_info* picture) {
    if (context == nullptr || !picture_acceptable(picture)) return RC_ERR_ARGUMENT;
    if (picture->state == RC_STATE_DROP) return RC_ERR_ARGUMENT;
    // Only the type and QP are settled again. Going through rc_picture_start a second time would
    // advance the GOP twice for one picture.
    picture->type = RC_TYPE_P;
    choose_qp(*context, *picture);
    return RC_OK;
}

// Takes the QP already in the record as a proposal and bounds it. The steps are ordered so that
// later ones override earlier ones.
rc_result rc_picture_qp(rc_context* context, rc_frame_info* picture) {
    if (context == nullptr || !picture_acceptable(picture)) return RC_ERR_ARGUMENT;
    if (picture->state == RC_STATE_SKIP) return RC_OK;
    if (!known_type(picture->type)) return RC_ERR_ARGUMENT;
    rc_context& rc = *context;
    const rc_params& params = rc.params;
    int qp = picture->qp;

    // With a configured QP of 26 and a newest QP of 30 for this type, the picture gets at least
    // 27; the next can then come down to 26.
    if (params.mode == RC_MODE_CONSTANT_QP)
        qp = std::max(qp, std::max(params.qp, rc.model(picture->type).newest().qp - kConstantQpFall));
    if (picture->type == RC_TYPE_B) {
        // The lower bound is the coarser reference QP, but the upper bound is applied last and
        // wins: references at 26 and 31 first raise the QP to 31, then limit it to 29. A picture
        // coded again skips the upper bound, which could undo the increase meant to make it fit.
        qp = std::max(qp, std::max(rc.non_b_qp[0], rc.non_b_qp[1]));
        if (picture->reencoded == 0) qp = std::min(qp, std::min(rc.non_b_qp[0], rc.non_b_qp[1]) + kBAboveReference);
    }
    if (picture->reencoded == 0) {
        if (params.mode != RC_MODE_CONSTANT_QP && picture->type == RC_TYPE_P && picture->first_p != 0) {
            qp = rc.gop.last_intra_was_scene_cut ? std::max(qp, rc.model(RC_TYPE_I).newest().qp)
                                                 : std::max(qp, rc.model(RC_TYPE_P).newest().qp + 1);
        }
        // The peak limit follows the caller's bounds, so its result is not held to max_qp again.
        // The codec's range is applied last and holds in every case where this block runs.
        qp = rc_bound(qp, params.min_qp, params.max_qp);
        if (rc.has_peak_limit()) qp = rc_peak_limit(rc, *picture, qp);
        qp = rc.range.clamp(qp);
    }
    picture->qp = qp;
    return RC_OK;
}

rc_result rc_picture_end(rc_context* context, rc_frame_info* picture, const rc_picture_result* result) {
    if (context == nullptr || picture == nullptr || result == nullptr) return RC_ERR_ARGUMENT;
    if (picture->state == RC_STATE_DROP || picture->state == RC_STATE_UNDECIDED || !known_type(picture->type))
        return RC_ERR_ARGUMENT;
    rc_context& rc = *context;

    // A size limit of zero or less means no limit. The reencoded flag allows one repetition at
    // most: a second result is booked even when it is still too large.
    if (result->bits > picture->size_limit && picture->size_limit > 0 && picture->reencoded == 0) {
        picture->qp = reencode_qp(rc, *picture, *result);
        picture->reencoded = 1;
        return RC_REENCODE;
    }
    account(rc, *picture, *result);
    return RC_OK;
}

rc_result rc_get_statistics(const rc_context* context, rc_statistics* statistics) {
    if (context == nullptr || statistics == nullptr || statistics->size != sizeof(rc_statistics))
        return RC_ERR_ARGUMENT;
    const rc_context& rc = *context;
    const rc_counters& counters = rc.counters;
    rc_statistics out = {};
    out.size = sizeof(rc_statistics);
    out.last_type = counters.last_type;
    out.last_state = counters.last_state;
    out.last_qp = counters.last_qp;
    out.last_bits = counters.last_bits;
    out.last_frame_number = counters.last_frame_number;
    out.total_frames = rc.params.total_frames;
    int64_t bytes = 0;
    int64_t pictures = 0;
    for (int type = 0; type < RC_TYPE_COUNT; ++type) {
        const rc_type_counters& in = counters.types[type];
        rc_type_statistics& stats = out.types[type];
        stats.count = in.count;
        stats.bytes = rc_saturate(in.bytes);
        stats.highest_qp = in.highest_qp;
        stats.lowest_qp = in.lowest_qp;
        // Hundredths keep two decimals in an integer: a QP sum of 79 over 3 pictures gives 2633. A
        // type without pictures reports 0.
        stats.mean_qp_x100 = in.count > 0 ? rc_saturate(in.qp_sum * 100 / in.count) : 0;
        // The totals are summed from the 64-bit counters and not from the saturated values just
        // reported, so the bit rate stays right after a reported byte count has reached its
        // ceiling.
        bytes += in.bytes;
        pictures += in.count;
    }
    // Only constant-bit-rate mode reports a fullness; the other modes give 0.
    out.vbv_fullness = rc.params.mode == RC_MODE_CBR ? rc_saturate(rc.cbr.fullness) : 0;
    out.vbv_size = rc.params.vbv_size;
    out.bit_rate = rc_saturate(per_second(bytes * 8, rc));
    out.picture_rate_x100 = rc_saturate(per_second(pictures * 100, rc));
    *statistics = out;
    return RC_OK;
}

rc_result rc_get_control(const rc_context* context, rc_control* control) {
    if (context == nullptr || control == nullptr) return RC_ERR_DATA;
    const rc_params& params = context->params;
    // Saved first because the assignment below overwrites the whole record; the caller's reserved
    // value is then put back unchanged.
    const int32_t reserved = control->reserved;
    *control = {
        .size = sizeof(rc_control),
        .mode = params.mode,
        .qp = params.qp,
        .bit_rate = params.bit_rate,
        .reserved = reserved,
        .min_gop = params.min_gop,
        .max_b_run = params.max_b_run,
        .min_b_run = params.min_b_run,
        .p_pictures = params.p_pictures,
        .b_pictures = params.b_pictures,
        .min_qp = params.min_qp,
        .max_qp = params.max_qp,
        .gop_range = params.gop_range,
        .scene_cut_threshold = params.scene_cut_threshold,
        .peak_bit_rate = params.peak_bit_rate,
        .psy_level = params.psy_level,
    };
    return RC_OK;
}

}  // namespace orbu
