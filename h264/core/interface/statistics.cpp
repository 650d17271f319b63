/*
 * Keeps running totals of macroblocks, pictures and NAL units, once for the whole stream and once
 * per picture type, and copies them out on request. The public block has 32-bit words that
 * saturate, so the byte total is kept a second time in 64 bits for the bit rate. Saving and
 * restoring bracket a slice that may be coded twice, so that a dropped attempt leaves no counts
 * behind. Macroblock averages, timers and the allocated size are brought up to date when the block
 * is copied out.
 */
#include "h264/core/interface/statistics.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "h264/core/interface/caller_memory.h"
#include "h264/core/records/enc_context.h"

namespace orbu {

namespace {

// The top of the QP scale, so the first std::min against it takes the counted value.
constexpr int kNoQp = 51;  // the lowest QP before anything is counted

// The block's words stay at the ends of their range rather than wrap.
int32_t saturate(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// The sum is formed in 64 bits before it is clamped: a counter at 2147483000 plus 1000 stays at
// 2147483647.
void add(int32_t& counter, int64_t amount) { counter = saturate(int64_t{counter} + amount); }

// The order of the tests matters: a P or B picture with nothing but skipped macroblocks counts as
// skipped, not under its own type. Callers must expect null.
orbu_type_statistics* type_block(orbu_statistics& block, const picture& pic) {
    if (pic.is(PIC_INTRA)) return &block.i_pictures;
    if (pic.is(PIC_ALL_SKIPPED)) return &block.skipped_pictures;
    if (pic.is(PIC_P)) return &block.p_pictures;
    if (pic.is(PIC_B)) return &block.b_pictures;
    return nullptr;
}

// Same precedence as type_block, but read from the NAL unit's category. Null means no slice type
// is flagged, and the unit then counts in the stream totals alone.
orbu_type_statistics* slice_type_block(orbu_statistics& block, uint32_t category) {
    if (category & ORBU_NAL_I_SLICE) return &block.i_pictures;
    if (category & ORBU_NAL_ALL_SKIPPED) return &block.skipped_pictures;
    if (category & ORBU_NAL_P_SLICE) return &block.p_pictures;
    if (category & ORBU_NAL_B_SLICE) return &block.b_pictures;
    return nullptr;
}

int mb_counter_of(mb_code type) {
    switch (type) {
        case MB_I16X16: return ORBU_MB_I16X16;
        case MB_I4X4: return ORBU_MB_I4X4;
        case MB_PCM: return ORBU_MB_PCM;
        case MB_16X16: return ORBU_MB_16X16;
        case MB_16X8: return ORBU_MB_16X8;
        case MB_8X16: return ORBU_MB_8X16;
        case MB_8X8: return ORBU_MB_8X8;
        case MB_8X8_SUB: return ORBU_MB_8X8_SUB;
        case MB_SKIP: return ORBU_MB_SKIP;
        case MB_DIRECT: return ORBU_MB_DIRECT;
        default: return -1;
    }
}

// Only the sums of the current picture start afresh; mb_types, slices and the picture counts run
// on over the whole stream.
void clear_accumulators(orbu_type_statistics& t) {
    t.current_picture_bytes = 0;
    for (orbu_mb_statistics* m : {&t.all_mbs, &t.intra_mbs, &t.p_mbs, &t.b_mbs}) {
        *m = {};
        m->min_qp = kNoQp;
    }
}

// Bits that are not residual count as header: a total of 120 with 90 residual adds 30 to
// header_bits.
void accumulate(orbu_mb_statistics& m, int qp, const mb_bit_counts& bits) {
    add(m.count, 1);
    m.min_qp = std::min(m.min_qp, qp);
    m.max_qp = std::max(m.max_qp, qp);
    add(m.qp_sum, qp);
    add(m.header_bits, bits.total - bits.residual);
    add(m.residual_bits, bits.residual);
    add(m.total_bits, bits.total);
}

// The macroblocks' average QPs are worked out when the block is read, not for every macroblock.
void set_mb_averages(orbu_statistics& block) {
    // Averages are in hundredths: a qp_sum of 55 over 2 macroblocks gives 2750. An empty group
    // divides by 1 and yields 0.
    for (orbu_type_statistics* t :
         {&block.stream, &block.i_pictures, &block.p_pictures, &block.b_pictures, &block.skipped_pictures}) {
        for (orbu_mb_statistics* m : {&t->all_mbs, &t->intra_mbs, &t->p_mbs, &t->b_mbs})
            m->average_qp = saturate(int64_t{m->qp_sum} * 100 / std::max(m->count, 1));
    }
}

orbu_mb_statistics& kind_of(orbu_type_statistics& t, const mb_record& rec) {
    if (rec.is(MB_FLAG_I)) return t.intra_mbs;
    if (rec.is(MB_FLAG_B)) return t.b_mbs;
    return t.p_mbs;
}

// A field pair adds one picture, at its second field, but two fields. The QP average therefore
// divides by frames plus fields: fields at QP 26 and 29 give 55 * 100 / 2 = 2750.
void count_picture(orbu_type_statistics& t, const picture& pic, int qp, bool first_field) {
    if (!first_field) add(t.pictures, 1);
    add(pic.is(PIC_FIELD) ? t.fields : t.frames, 1);
    add(t.qp_sum, qp);
    t.average_qp = saturate(int64_t{t.qp_sum} * 100 / std::max<int64_t>(int64_t{t.frames} + t.fields, 1));
    t.min_qp = std::min(t.min_qp, qp);
    t.max_qp = std::max(t.max_qp, qp);
    t.last_timestamp = pic.timestamp;
    if (t.pictures == 1) t.first_timestamp = pic.timestamp;
    t.last_picture_number = pic.pic_number;
}

// Timestamps are in 1 / nFrameRateNum seconds. Taken from the latest picture in display order, not the last coded.
void update_rates(enc_context& enc) {
    // N pictures span N - 1 intervals, so nothing is computed before the second picture, nor while
    // the span is zero, which would divide by zero. With a rate of 30 and 31 pictures at
    // timestamps 0 to 30, picture_rate is 30 * 30 * 100 / 30 = 3000, in hundredths.
    stream_totals& totals = enc.stats.totals;
    orbu_statistics& block = totals.block;
    const orbu_type_statistics& stream = block.stream;
    if (stream.pictures <= 1 || totals.highest_timestamp == stream.first_timestamp) return;
    const int64_t span = totals.highest_timestamp - stream.first_timestamp;
    const int64_t rate = enc.params.nFrameRateNum;
    block.picture_rate = saturate(int64_t{stream.pictures - 1} * rate * 100 / span);
    block.bit_rate = saturate(rate * totals.bytes * 8 / span);
}

}  // namespace

// Every encoder calibrates its own timers when it opens, although none of them is started yet.
int stats_create(enc_context& enc) {
    // Missing timers are not an error: the encoder still opens, and stats_accumulate_timers does
    // nothing while the counter set is null.
    enc.stats.timer_context = perf_timer_context_create();
    if (enc.stats.timer_context) enc.stats.timers = perf_counter_set_create(enc.stats.timer_context, ORBU_TIMERS);
    stats_reset(enc);
    return ORBU_OK;
}

// The counter set was created from the context, so it goes first. The pointers are cleared so that
// a later stats_accumulate_timers finds no timers.
void stats_free(statistics_state& stats) {
    perf_counter_set_free(stats.timers);
    stats.timers = nullptr;
    perf_timer_context_free(stats.timer_context);
    stats.timer_context = nullptr;
}

// Clears the totals, timer totals included, but leaves the timer objects and the saved copy alone.
// The lowest timestamp there is lets the first picture's own one win, even if negative.
void stats_reset(enc_context& enc) {
    stream_totals& totals = enc.stats.totals;
    totals = {};
    orbu_statistics& block = totals.block;
    block.size = sizeof block;
    for (orbu_type_statistics* t :
         {&block.stream, &block.i_pictures, &block.p_pictures, &block.b_pictures, &block.skipped_pictures})
        t->min_qp = kNoQp;
    block.allocated_bytes = saturate(enc.memory.allocated);
    totals.highest_timestamp = INT64_MIN;
}

// The picture's sums are cleared at macroblock 0, except in a second field, so both fields of a
// pair add up in the stream block.
void stats_count_mb(enc_context& enc) {
    const picture& pic = *enc.cur_picture;
    const mb_record& rec = *enc.mb.record;
    orbu_statistics& block = enc.stats.totals.block;
    orbu_type_statistics* type = type_block(block, pic);
    const int counter = mb_counter_of(rec.mb_type);
    if (rec.address == 0 && !pic.is(PIC_SECOND_FIELD)) {
        clear_accumulators(block.stream);
        if (type) clear_accumulators(*type);
    }
    for (orbu_type_statistics* t : {&block.stream, type}) {
        if (!t) continue;
        if (counter >= 0) add(t->mb_types[counter], 1);
        accumulate(t->all_mbs, rec.qp.luma, enc.mb.bits);
        accumulate(kind_of(*t, rec), rec.qp.luma, enc.mb.bits);
    }
}

// Needs cur_picture still in place. A picture without rc_info counts with QP 0.
void stats_picture_end(enc_context& enc) {
    const picture& pic = *enc.cur_picture;
    stream_totals& totals = enc.stats.totals;
    const int qp = pic.rc_info ? pic.rc_info->qp : 0;
    const bool first_field = pic.is(PIC_FIRST_FIELD);
    count_picture(totals.block.stream, pic, qp, first_field);
    if (orbu_type_statistics* type = type_block(totals.block, pic)) count_picture(*type, pic, qp, first_field);
    // B pictures are coded after pictures shown later, so the maximum is kept rather than the
    // latest value.
    totals.highest_timestamp = std::max(totals.highest_timestamp, pic.timestamp);
}

// The length goes into the saturating word and the 64-bit total alike; slices are also booked
// under the stream and their picture type.
void stats_count_nal(enc_context& enc, const orbu_nal_desc& nal) {
    stream_totals& totals = enc.stats.totals;
    orbu_statistics& block = totals.block;
    add(block.nal_units, 1);
    add(block.bytes, nal.length);
    totals.bytes += nal.length;
    if (nal.category & ORBU_NAL_FILLER) add(block.filler_bytes, nal.length);
    if (orbu_type_statistics* type = slice_type_block(block, nal.category)) {
        for (orbu_type_statistics* t : {&block.stream, type}) {
            add(t->slices, 1);
            add(t->slice_bytes, nal.length);
            add(t->current_picture_bytes, nal.length);
            if (nal.category & ORBU_NAL_SLICE) t->last_slice_category = nal.category;
        }
    }
    update_rates(enc);
}

// These bytes belong to no NAL unit, so nal_units and slice_bytes stay as they are.
void stats_count_packaging(enc_context& enc, int bytes) {
    stream_totals& totals = enc.stats.totals;
    add(totals.block.bytes, bytes);
    totals.bytes += bytes;
    add(enc.stream.carried_count, bytes);
    update_rates(enc);
}

// There is one saved copy: a second save replaces the first, while one save can be restored
// repeatedly.
void stats_save(statistics_state& stats) { stats.before_slice = stats.totals; }

// Timers are set aside because the time spent on the dropped attempt has really passed.
void stats_restore(statistics_state& stats) {
    int64_t timers[ORBU_TIMERS];
    std::memcpy(timers, stats.totals.block.timers, sizeof timers);
    stats.totals = stats.before_slice;
    std::memcpy(stats.totals.block.timers, timers, sizeof timers);
}

// Reading and resetting go together, so no interval is added twice however often this runs.
void stats_accumulate_timers(statistics_state& stats) {
    if (!stats.timers) return;
    for (int i = 0; i < ORBU_TIMERS; ++i) {
        stats.totals.block.timers[i] += perf_counter_read(stats.timers, i);
        perf_counter_reset(stats.timers, i);
    }
}

}  // namespace orbu

// Nothing is touched when the handle or pointer is refused. The derived values must be settled
// before the copy; calling again is harmless, since averages are recomputed from their sums.
int orbu_get_statistics(orbu_handle handle, orbu_statistics* statistics) {
    orbu::enc_context* enc = orbu::context_of(handle);
    if (!enc) return ORBU_ERR_BAD_HANDLE;
    if (!orbu::is_writable(statistics)) return ORBU_ERR_BAD_POINTER;
    orbu::stats_accumulate_timers(enc->stats);
    orbu::set_mb_averages(enc->stats.totals.block);
    enc->stats.totals.block.allocated_bytes =
        static_cast<int32_t>(std::min<uint32_t>(enc->memory.allocated, INT32_MAX));
    std::memcpy(statistics, &enc->stats.totals.block, sizeof *statistics);
    return ORBU_OK;
}
