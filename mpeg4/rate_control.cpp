/*
 * Keeps the rate-control state of asp_encoder between pictures: it stages and applies run-time
 * changes, restarts the counters, decides each picture's coding type and gathers statistics. A
 * change travels from the caller's record into the pending words and reaches the live fields in
 * asp_rc_apply_pending, which restarts only as much as the change calls for. Coding types come
 * from a state machine in which each pick uses up the current state and works out the one for the
 * following picture. The sampling functions share pictures_coded and sample_next, so the skip test
 * must run before the count moves on. The rate model reads the targets, budgets and history set
 * here.
 */
#include "mpeg4/rate_control.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "mpeg4/asp_encoder.h"
#include "mpeg4/clamp.h"
#include "mpeg4/param_check.h"

namespace {

constexpr int32_t HISTORY_START_QUANT = 10;
constexpr int32_t SAMPLE_WHOLE = 8192;  // a sequence this short is analysed whole
constexpr int32_t GOP_LIMIT = 10000;
constexpr int32_t Q_ONE_RUN_LIMIT = 10;  // P-VOPs at quantiser 1 after which the GOP shortens

bool ends_gop_with_p(const asp_rc_settings* settings) { return (settings->gop_end_p & 1) != 0; }

// The words of each type's statistics in the record.
enum type_stats_word : int { TYPE_COUNT, TYPE_BYTES, TYPE_Q_LARGEST, TYPE_Q_SMALLEST, TYPE_Q_MEAN, TYPE_STATS_WORDS };

// stat_last_kind by asp_stat_type.
constexpr int32_t kKindOfType[ASP_STAT_TYPES] = {ASP_KIND_I, ASP_KIND_P, ASP_KIND_B, ASP_KIND_S};

// S-VOPs get an entry of their own, while an unreferenced P-VOP falls to the default and counts as
// P. asp_type_slot_of groups differently: there S shares the P slot.
int stat_type_of(int32_t vop_type) {
    switch (vop_type) {
        case ASP_VOP_I: return ASP_STAT_I;
        case ASP_VOP_B: return ASP_STAT_B;
        case ASP_VOP_S: return ASP_STAT_S;
        default: return ASP_STAT_P;
    }
}

bool in_range(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// Seeds every pending word with its live value, because asp_rc_apply_pending copies all of them
// back. A word that the caller leaves alone is then written back unchanged, and a second change
// staged before the next picture replaces the first instead of adding to it.
void stage_current(const asp_encoder* enc, int32_t* staged) {
    staged[ASP_PENDING_MODE] = enc->rc_mode;
    staged[ASP_PENDING_QUANT] = enc->q_ref;
    staged[ASP_PENDING_BIT_RATE] = enc->bit_rate;
    staged[ASP_PENDING_GOP_MAX] = static_cast<int32_t>(enc->gop_max);
    staged[ASP_PENDING_GOP_MIN] = static_cast<int32_t>(enc->gop_min);
    staged[ASP_PENDING_Q_MIN] = enc->q_min;
    staged[ASP_PENDING_Q_MAX] = enc->q_max;
    staged[ASP_PENDING_SCENE_CUT_MIN] = enc->scene_cut_min;
    staged[ASP_PENDING_PEAK_RATE] = enc->peak_rate;
    staged[ASP_PENDING_Q_FLAGS] = static_cast<int32_t>(enc->q_flags);
    staged[ASP_PENDING_PICTURES_CODED] = static_cast<int32_t>(enc->pictures_coded);
}

void fill_record(const asp_encoder* enc, asp_rc_record* record) {
    int32_t* w = record->words;
    std::memset(w, 0, sizeof record->words);
    w[ASP_RCW_SIZE] = sizeof(asp_rc_record);
    w[ASP_RCW_MODE] = enc->rc_mode;
    // This is the quantiser of the last picture other than a B-VOP, after any peak-rate raise, so
    // it can differ from q_ref. If the record is handed back with the VBR mode, this value is
    // staged as the new q_ref.
    w[ASP_RCW_QUANT] = enc->q_last;
    w[ASP_RCW_BIT_RATE] = enc->bit_rate;
    w[ASP_RCW_GOP_MAX] = static_cast<int32_t>(enc->gop_max);
    w[ASP_RCW_GOP_MIN] = static_cast<int32_t>(enc->gop_min);
    w[ASP_RCW_Q_MIN] = enc->q_min;
    w[ASP_RCW_Q_MAX] = enc->q_max;
    w[ASP_RCW_SCENE_CUT_MIN] = enc->scene_cut_min;
    w[ASP_RCW_PEAK_RATE] = enc->peak_rate;
    w[ASP_RCW_Q_FLAGS] = static_cast<int32_t>(enc->q_flags);
    w[ASP_RCW_SAMPLE_NEXT] = enc->sample_next;
    w[ASP_RCW_LAST_KIND] = enc->stat_last_kind;
    w[ASP_RCW_LAST_Q] = enc->stat_last_q;
    w[ASP_RCW_LAST_BYTES] = enc->stat_last_bytes;
    w[ASP_RCW_PICTURES] = enc->stat_pictures;
    w[ASP_RCW_ANALYSED] = enc->stat_analysed;
    for (int t = 0; t < ASP_STAT_TYPES; ++t) {
        const asp_type_stats& s = enc->stat_type[t];
        // Type t starts at word 17 + 5t, so the S entry fills words 32 to 36 and ends just before
        // ASP_RCW_SKIPPED. Adding a word to type_stats_word would overrun that layout.
        int32_t* out = w + ASP_RCW_TYPE_STATS + TYPE_STATS_WORDS * t;
        out[TYPE_COUNT] = s.count;
        out[TYPE_BYTES] = s.bytes;
        out[TYPE_Q_LARGEST] = s.q_largest;
        out[TYPE_Q_SMALLEST] = s.q_smallest;
        // The mean is in hundredths, rounded down: quantisers summing to 20 over 3 pictures give
        // 666. A type without pictures reports 0, which also avoids dividing by zero.
        out[TYPE_Q_MEAN] = s.count == 0 ? 0 : static_cast<int32_t>(int64_t{s.q_sum} * 100 / s.count);
    }
    w[ASP_RCW_SKIPPED] = enc->stat_skipped;
    w[ASP_RCW_VBV_FULLNESS] = enc->vbv_fullness;
    w[ASP_RCW_VBV_SIZE] = enc->vbv_size;
}

void stage_change(asp_encoder* enc, const asp_rc_record* record) {
    const int32_t* w = record->words;
    int32_t* staged = enc->pending;
    stage_current(enc, staged);
    const int32_t mode = w[ASP_RCW_MODE];
    if (in_range(mode, ASP_RC_VBR, ASP_RC_ABR)) staged[ASP_PENDING_MODE] = mode;
    // The test looks at the mode word of the record, not at the staged mode, so the quantiser word
    // is ignored unless the record itself asks for VBR.
    if (mode == ASP_RC_VBR && in_range(w[ASP_RCW_QUANT], ASP_QUANT_MIN, ASP_QUANT_MAX))
        staged[ASP_PENDING_QUANT] = w[ASP_RCW_QUANT];
    if (in_range(w[ASP_RCW_BIT_RATE], ASP_BIT_RATE_MIN, ASP_BIT_RATE_MAX))
        staged[ASP_PENDING_BIT_RATE] = w[ASP_RCW_BIT_RATE];
    if (in_range(w[ASP_RCW_GOP_MAX], 1, GOP_LIMIT)) staged[ASP_PENDING_GOP_MAX] = w[ASP_RCW_GOP_MAX];
    if (in_range(w[ASP_RCW_GOP_MIN], 1, GOP_LIMIT)) staged[ASP_PENDING_GOP_MIN] = w[ASP_RCW_GOP_MIN];
    // Runs after both limits are staged, since either may have changed. If they cross, the minimum
    // gives way: a minimum of 250 with a maximum of 100 becomes 100. The quantiser bounds below
    // follow the same rule.
    staged[ASP_PENDING_GOP_MIN] = std::min(staged[ASP_PENDING_GOP_MIN], staged[ASP_PENDING_GOP_MAX]);
    if (in_range(w[ASP_RCW_Q_MIN], ASP_QUANT_MIN, ASP_QUANT_MAX)) staged[ASP_PENDING_Q_MIN] = w[ASP_RCW_Q_MIN];
    if (in_range(w[ASP_RCW_Q_MAX], ASP_QUANT_MIN, ASP_QUANT_MAX)) staged[ASP_PENDING_Q_MAX] = w[ASP_RCW_Q_MAX];
    staged[ASP_PENDING_Q_MIN] = std::min(staged[ASP_PENDING_Q_MIN], staged[ASP_PENDING_Q_MAX]);
    if (in_range(w[ASP_RCW_SCENE_CUT_MIN], ASP_SCENE_CUT_MIN, ASP_SCENE_CUT_MAX))
        staged[ASP_PENDING_SCENE_CUT_MIN] = w[ASP_RCW_SCENE_CUT_MIN];
    const int32_t peak = w[ASP_RCW_PEAK_RATE];
    // Zero or a negative value is accepted as it is and turns the peak limit off; a positive value
    // outside the bit-rate range leaves the current peak in place.
    if (peak <= 0 || in_range(peak, ASP_BIT_RATE_MIN, ASP_BIT_RATE_MAX)) staged[ASP_PENDING_PEAK_RATE] = peak;
    // Zero means no change here, so a record cannot clear all the flags at once.
    if (w[ASP_RCW_Q_FLAGS] != 0) staged[ASP_PENDING_Q_FLAGS] = w[ASP_RCW_Q_FLAGS];

    // The nearest rate that a VOL header carries, and never none.
    const uint32_t rate = asp_round_bit_rate(static_cast<uint32_t>(staged[ASP_PENDING_BIT_RATE]));
    staged[ASP_PENDING_BIT_RATE] = static_cast<int32_t>(std::max(rate, ASP_BIT_RATE_UNIT));
    // Must follow the rounding above, because the peak is fitted to the rate that will really be
    // used.
    if (staged[ASP_PENDING_MODE] != ASP_RC_VBR)
        staged[ASP_PENDING_PEAK_RATE] = asp_feasible_peak(staged[ASP_PENDING_PEAK_RATE], staged[ASP_PENDING_BIT_RATE]);
}

}  // namespace

bool asp_p_vops_on(const asp_rc_settings* settings) { return (settings->enc_flags & ASP_ENC_P_VOP) != 0; }
bool asp_b_vops_on(const asp_rc_settings* settings) { return (settings->enc_flags & ASP_ENC_B_VOP) != 0; }

// The unsigned parameter turns a negative quantiser into a huge number, which the upper bound then
// rejects.
int32_t asp_quant_valid(uint32_t q) {
    return q >= static_cast<uint32_t>(ASP_QUANT_MIN) && q <= static_cast<uint32_t>(ASP_QUANT_MAX) ? 1 : 0;
}

int asp_type_slot_of(int32_t vop_type) {
    switch (vop_type) {
        case ASP_VOP_I: return ASP_SLOT_I;
        case ASP_VOP_B: return ASP_SLOT_B;
        default: return ASP_SLOT_P;
    }
}

int32_t asp_change_params(asp_encoder* enc, int32_t what, asp_rc_record* record) {
    if (record == nullptr) return -1;
    if (what == ASP_CHANGE_GET) {
        fill_record(enc, record);
        return 0;
    }
    // An unknown request changes nothing and still returns 0.
    if (what != ASP_CHANGE_SET) return 0;
    if (enc->rc_mode == ASP_RC_FIRST_PASS || enc->rc_mode == ASP_RC_SECOND_PASS) return -1;
    // In the analysis mode a nonzero sample word means a move to that picture, and the record's
    // other words are ignored. ASP_CHANGE_GET fills this word from sample_next, so a caller who
    // wants to change parameters in this mode has to zero it before handing the record back.
    if (enc->rc_mode == ASP_RC_ANALYSIS && record->words[ASP_RCW_SAMPLE_NEXT] != 0) {
        stage_current(enc, enc->pending);
        enc->pending[ASP_PENDING_PICTURES_CODED] = record->words[ASP_RCW_SAMPLE_NEXT];
    } else {
        stage_change(enc, record);
    }
    enc->pending_flag = 1;
    return 0;
}

void asp_rc_apply_pending(asp_encoder* enc) {
    if (!enc->pending_flag) return;
    const int32_t* staged = enc->pending;
    // Both comparisons need the old values, so they come before the live fields are overwritten.
    const bool mode_changes = staged[ASP_PENDING_MODE] != enc->rc_mode;
    const bool rate_changes =
        staged[ASP_PENDING_BIT_RATE] != enc->bit_rate || staged[ASP_PENDING_PEAK_RATE] != enc->peak_rate;
    enc->rc_mode = staged[ASP_PENDING_MODE];
    enc->q_ref = staged[ASP_PENDING_QUANT];
    enc->bit_rate = staged[ASP_PENDING_BIT_RATE];
    enc->gop_max = static_cast<uint32_t>(staged[ASP_PENDING_GOP_MAX]);
    enc->gop_min = static_cast<uint32_t>(staged[ASP_PENDING_GOP_MIN]);
    enc->q_min = staged[ASP_PENDING_Q_MIN];
    enc->q_max = staged[ASP_PENDING_Q_MAX];
    enc->scene_cut_min = staged[ASP_PENDING_SCENE_CUT_MIN];
    enc->peak_rate = staged[ASP_PENDING_PEAK_RATE];
    enc->q_flags = static_cast<uint32_t>(staged[ASP_PENDING_Q_FLAGS]);
    enc->pictures_coded = static_cast<uint32_t>(staged[ASP_PENDING_PICTURES_CODED]);
    if (mode_changes) {
        // A restart reads q_ref, the rates and the other new settings, so it comes after the copy.
        // A full one also sets pictures_coded back to 0, overriding the staged count.
        asp_rc_reset(enc, true);
    } else if (rate_changes) {
        asp_rc_reset(enc, false);
    }
    enc->pending_flag = 0;
}

// Takes bits per second times ticks over ticks per second, rounds to the nearest bit, then shifts
// down to bytes. With a rate of 8000000, 1000 ticks and 25000 ticks per second the product exceeds
// 32 bits, so both factors are halved once: 4000000 * 500 / 25000 = 80000, and the shift, now 1,
// gives 40000 bytes.
uint32_t asp_rate_bytes(uint32_t rate, uint32_t ticks, uint32_t time_res) {
    // Halving both factors costs two bits of the final shift by 3 (bits to bytes).
    int shift = 3;
    while (rate != 0 && ticks != 0 && rate > UINT32_MAX / ticks) {
        rate >>= 1;
        ticks >>= 1;
        shift -= 2;
    }
    const uint32_t res = std::max<uint32_t>(time_res, 1);
    const uint32_t quotient = (rate * ticks + res / 2) / res;
    // Two or more halvings make the shift negative, and the quotient must then be scaled up.
    return shift >= 0 ? quotient >> shift : quotient << -shift;
}

// Entries of zero bytes are placeholders. The model marks them excluded when it pushes the first
// real picture, so the starting quantiser does not enter the fit. With p_since_i at 0, the next
// P-VOP counts as the start of a GOP.
void asp_rc_reset_history(asp_rate_model* model) {
    for (asp_history_entry& entry : model->history) entry = {.quant = HISTORY_START_QUANT, .bytes = 0, .excluded = 0};
    model->p_since_i = 0;
}

namespace {

/// The sampling of a sequence of `total` pictures (0: not known) from its start: the pictures beyond whole periods of
/// a sequence longer than SAMPLE_WHOLE form the tail, analysed whole; a shorter one is all tail.
void restart_sampling(asp_sampling* sampling, int32_t total) {
    sampling->sample_next = sampling->sample_block = sampling->sample_done = sampling->sample_tail = 0;
    sampling->sample_skip = 0;
    sampling->pictures_coded = 0;
    if (total == 0) return;
    // For 10000 pictures this gives (10000 - 8192) / 1536 = 1 period and a tail of 8464. Sampling
    // therefore begins at 9728 pictures; below that the division yields zero or less and the whole
    // sequence becomes the tail.
    const int32_t periods = (total - SAMPLE_WHOLE) / ASP_SAMPLE_PERIOD;
    if (periods * ASP_SAMPLE_PERIOD < 1) {
        sampling->sample_done = 1;
        sampling->sample_tail = total;
    } else {
        sampling->sample_done = 0;
        sampling->sample_tail = total - periods * ASP_SAMPLE_PERIOD;
    }
}

}  // namespace

void asp_rc_reset(asp_encoder* enc, bool full) {
    if (full) {
        asp_rc_reset_history(enc);
        enc->q_smooth = enc->q_ref * ASP_Q_SMOOTH_ONE;
        enc->vbv_fullness = enc->vbv_initial;
        enc->bit_balance = 0;
        for (int t = 0; t < ASP_SLOTS; ++t) {
            enc->last_bytes[t] = 0;
            enc->last_q[t] = 1;
        }
        enc->window_sum = enc->window_excess = enc->window_index = 0;
        std::fill(std::begin(enc->window), std::end(enc->window), 0);
        restart_sampling(enc, enc->total_frames);
    }
    // From here on the steps run in a partial restart too, since they derive from the bit rate and
    // peak that a change may have replaced.
    enc->q_last = enc->q_ref;
    enc->frame_target =
        static_cast<int32_t>(asp_rate_bytes(static_cast<uint32_t>(enc->bit_rate), enc->time_inc, enc->time_res));
    const uint32_t peak = enc->peak_rate > 0 ? static_cast<uint32_t>(enc->peak_rate) : 0;
    enc->window_budget = static_cast<int32_t>(asp_rate_bytes(peak, enc->time_inc * ASP_PEAK_WINDOW, enc->time_res));
    // A slow time base can leave eight pictures less than a byte; the peak limit divides by the budget.
    if (peak != 0) enc->window_budget = std::max(enc->window_budget, 1);
    // The excess was measured against the previous budget, so it does not carry over.
    enc->window_excess = 0;
}

void asp_rc_start(asp_encoder* enc) {
    enc->complexity = 1;
    enc->mv_range = ASP_MV_RANGE_MIN;
    enc->scene_cut_thr = ASP_SCENE_CUT_MAX;  // the scene-cut threshold starts at the highest a block may ask for
    // A B-VOP averages over these two, so they need usable values before two reference pictures
    // have been coded.
    enc->q_ref_last = enc->q_ref_prev = enc->q_ref;
    enc->b_run = asp_b_vops_on(enc) ? enc->b_run_max : 0;
    asp_rc_reset(enc, true);
}

namespace {

/// What the caller's flags ask of the next picture, before the GOP goes on as it would.
void take_pick_flags(asp_encoder* enc, int32_t flags) {
    enc->is_reference = (flags & ASP_PICK_UNREFERENCED) ? 0 : 1;
    // The tests run from weakest to strongest, each overwriting gop_state. A request for both an
    // I-VOP and a P-VOP therefore gives a P-VOP when the stream has them.
    if (flags & ASP_PICK_FORCE_I) enc->gop_state = ASP_GOP_NEXT_I;
    if (flags & ASP_PICK_RESTART_GOP) {
        // When GOPs must end on a P-VOP, the restart first codes that closing P-VOP, and the I-VOP
        // follows one picture later.
        enc->gop_state = asp_p_vops_on(enc) && ends_gop_with_p(enc) ? ASP_GOP_NEXT_LAST_P : ASP_GOP_NEXT_I;
        enc->b_run = asp_b_vops_on(enc) ? enc->b_run_max : 0;
    }
    if (flags & (ASP_PICK_FORCE_P | ASP_PICK_UNREFERENCED))
        enc->gop_state = asp_p_vops_on(enc) ? ASP_GOP_NEXT_P : ASP_GOP_NEXT_I;
    // Nothing precedes the first picture for a P-VOP to refer to.
    if (enc->frame_number == 0) enc->gop_state = ASP_GOP_NEXT_I;
}

// What follows each kind of picture in a GOP of `length` pictures; `b_next` when a B-VOP may come next.

int32_t state_after_p(const asp_encoder* enc, uint32_t length, bool b_next) {
    // since_i already counts the P-VOP just picked. With a length of 12, a since_i of 10 makes
    // picture 11 the closing P-VOP, and the next I-VOP starts a new GOP. For a length of 1 the
    // unsigned subtraction wraps to a huge value, and the test below decides.
    if (ends_gop_with_p(enc) && enc->since_i == length - 2) return ASP_GOP_NEXT_LAST_P;
    if (enc->since_i >= length - 1) return ASP_GOP_NEXT_I;
    return b_next ? ASP_GOP_NEXT_B : ASP_GOP_NEXT_P;
}

int32_t state_after_b(const asp_encoder* enc, uint32_t length) {
    if (asp_p_vops_on(enc)) {
        const uint32_t end = ends_gop_with_p(enc) ? 2 : 1;
        if (enc->since_i >= length - end) return ends_gop_with_p(enc) ? ASP_GOP_NEXT_LAST_P : ASP_GOP_NEXT_I;
        // With a b_run of 2 the pictures go I B B P B B P, as b_count returns to 0 at each I-VOP
        // or P-VOP.
        return enc->b_count < enc->b_run ? ASP_GOP_NEXT_B : ASP_GOP_NEXT_P;
    }
    // Without P-VOPs each finished run of B-VOPs is closed by an I-VOP, which may come well before
    // the GOP reaches its full length.
    if (enc->since_i >= length - 1) return ASP_GOP_NEXT_I;
    return enc->b_count < enc->b_run ? ASP_GOP_NEXT_B : ASP_GOP_NEXT_I;
}

int32_t state_after_i(const asp_encoder* enc, uint32_t length, bool b_next) {
    // A GOP of one picture is all intra; one of two that ends on a P has no room for a B.
    if (length <= 1) return ASP_GOP_NEXT_I;
    if (length == 2 && ends_gop_with_p(enc) && asp_p_vops_on(enc)) return ASP_GOP_NEXT_LAST_P;
    if (b_next) return ASP_GOP_NEXT_B;
    return asp_p_vops_on(enc) ? ASP_GOP_NEXT_P : ASP_GOP_NEXT_I;
}

}  // namespace

int32_t asp_pick_vop_type(asp_encoder* enc, int32_t flags) {
    take_pick_flags(enc, flags);
    // By the time ten P-VOPs at quantiser 1 have been booked, since_i is past the shorter length
    // as well, so the tests that follow close the GOP without delay.
    const uint32_t length = enc->p_q1_count >= Q_ONE_RUN_LIMIT ? Q_ONE_RUN_LIMIT : enc->gop_max;
    const bool b_next = enc->b_run > 0 && asp_b_vops_on(enc);
    const int32_t p_type = (flags & ASP_PICK_UNREFERENCED) ? ASP_VOP_P_UNREFERENCED : ASP_VOP_P;
    switch (enc->gop_state) {
        case ASP_GOP_NEXT_P:
            enc->vop_type = p_type;
            ++enc->since_i;
            enc->b_count = 0;
            enc->gop_state = state_after_p(enc, length, b_next);
            break;
        case ASP_GOP_NEXT_B:
            enc->vop_type = ASP_VOP_B;
            ++enc->b_count;
            ++enc->since_i;
            enc->gop_state = state_after_b(enc, length);
            break;
        case ASP_GOP_NEXT_LAST_P:
            enc->vop_type = p_type;
            ++enc->since_i;
            enc->b_count = 0;
            enc->gop_state = ASP_GOP_NEXT_I;
            break;
        default:
            enc->vop_type = ASP_VOP_I;
            enc->b_count = 0;
            enc->since_i = 0;
            enc->gop_state = state_after_i(enc, length, b_next);
            break;
    }
    return enc->vop_type;
}

void asp_rc_sample_next(asp_encoder* enc) {
    ++enc->pictures_coded;
    enc->sample_skip = 0;
    if (enc->rc_mode != ASP_RC_ANALYSIS) {
        ++enc->sample_next;
        return;
    }
    int32_t next = enc->sample_next + 1;
    // The picture just counted lies before the next one to analyse, so sample_next stays put until
    // the count catches up.
    if (enc->pictures_coded < static_cast<uint32_t>(next)) {
        enc->sample_skip = 1;
        return;
    }
    if (!enc->sample_done) {
        // At the end of a run the position jumps to the next period: with a block at 0, reaching
        // 256 moves it to 1536. If only the tail lies beyond that point, sampling is done and the
        // remaining pictures are taken one by one.
        if (enc->sample_block + ASP_SAMPLE_RUN <= next) {
            next = enc->sample_block + ASP_SAMPLE_PERIOD;
            if (enc->total_frames - enc->sample_tail <= next) enc->sample_done = 1;
            enc->sample_block = next;
        }
        // After the last picture sample_next stays at total_frames - 1 rather than stepping past
        // the end.
        enc->sample_next = next;
    } else if (next < enc->total_frames) {
        enc->sample_next = next;
    }
}

// Only tests the position and moves nothing; asp_rc_sample_next advances the count, for skipped
// pictures too.
int32_t asp_rc_sample_skip(asp_encoder* enc) {
    enc->sample_skip = 0;
    if (enc->rc_mode == ASP_RC_ANALYSIS && enc->pictures_coded < static_cast<uint32_t>(enc->sample_next)) {
        enc->sample_skip = 1;
        return 1;
    }
    return 0;
}

void asp_rc_account(asp_encoder* enc) {
    enc->stat_last_q = enc->quant;
    ++enc->stat_pictures;
    enc->stat_last_bytes = enc->picture_bytes;
    const int32_t total = enc->total_frames;
    // Each whole period contributes only its run of 256, and the tail counts in full: 10000
    // pictures give 10000 - 1 * 1280 = 8720.
    enc->stat_analysed =
        enc->rc_mode == ASP_RC_ANALYSIS && total > SAMPLE_WHOLE
            ? total - ((total - SAMPLE_WHOLE) / ASP_SAMPLE_PERIOD) * (ASP_SAMPLE_PERIOD - ASP_SAMPLE_RUN)
            : total;
    // A picture without bytes adds to the totals but to no type, so it does not distort the type's
    // mean or its quantiser extremes.
    if (enc->picture_bytes == 0) {
        ++enc->stat_skipped;
        enc->stat_last_kind = ASP_KIND_NOT_CODED;
        return;
    }
    const int type = stat_type_of(enc->vop_type);
    enc->stat_last_kind = kKindOfType[type];
    asp_type_stats& s = enc->stat_type[type];
    ++s.count;
    s.bytes += enc->picture_bytes;
    s.q_sum += enc->quant;
    s.q_largest = std::max(s.q_largest, enc->quant);
    if (s.q_smallest == 0 || enc->quant < s.q_smallest) s.q_smallest = enc->quant;
}

// Scales intra_bytes from the intra macroblocks to the whole picture and by quant / 8. With 1000
// bytes in 99 of 396 macroblocks at quantiser 8 the estimate is 4000; at quantiser 4 it would be
// 2000. The guard on mb_intra also keeps the divisor above zero.
void asp_rc_intra_estimate(asp_encoder* enc) {
    if (enc->vop_type == ASP_VOP_I || enc->vop_type == ASP_VOP_B || enc->mb_intra <= 0) return;
    const uint64_t estimate = uint64_t{static_cast<uint32_t>(enc->quant)} * enc->mb_count *
                              static_cast<uint32_t>(enc->intra_bytes) / (static_cast<uint32_t>(enc->mb_intra) * 8u);
    enc->intra_estimate = static_cast<int32_t>(static_cast<uint32_t>(estimate));
    // Cleared only once used; a picture that returns early above leaves the bytes standing.
    enc->intra_bytes = 0;
}
