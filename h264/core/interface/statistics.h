// The counters behind orbu_get_statistics. Rate control reads the current picture's macroblock totals from them too.
#pragma once

#include <cstdint>

#include "h264/kernels/perf_counters.h"
#include "h264/orbu.h"

namespace orbu {

struct enc_context;

struct stream_totals {
    orbu_statistics block;  // its macroblock QP averages are worked out when it is copied out
    int64_t bytes;          // handed out; the block's word may be saturated
    int64_t highest_timestamp;
};

struct statistics_state {
    stream_totals totals;
    stream_totals before_slice;
    perf_timer_context* timer_context;
    perf_counter_set* timers;
};

int stats_create(enc_context& enc);
void stats_free(statistics_state& stats);
void stats_reset(enc_context& enc);

void stats_count_mb(enc_context& enc);
void stats_picture_end(enc_context& enc);
void stats_count_nal(enc_context& enc, const orbu_nal_desc& nal);

// Start codes, length prefixes and fragment headers: counted as handed out, and carried to the next picture's account.
void stats_count_packaging(enc_context& enc, int bytes);

// Around a slice that may have to be coded again. Restoring keeps the timer totals.
void stats_save(statistics_state& stats);
void stats_restore(statistics_state& stats);

void stats_accumulate_timers(statistics_state& stats);

}  // namespace orbu
