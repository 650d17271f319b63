// Stopwatches on the processor's time-stamp counter.
#pragma once

#include <cstdint>

namespace orbu {

struct perf_stopwatch {
    uint64_t start;  ///< The counter at the last start.
    uint64_t total;  ///< Ticks so far.
};

struct perf_timer_context {
    uint32_t ticks_per_microsecond;  ///< At least 1.
};

/// The header of one block; the stopwatches follow it.
struct perf_counter_set {
    int32_t count;
    uint32_t owns_context;
    perf_timer_context* context;
    perf_stopwatch* watches;
};

// In the 32-bit build the header takes the room of one stopwatch.
static_assert(sizeof(void*) != 4 || sizeof(perf_counter_set) == sizeof(perf_stopwatch));

/// What reading a stopwatch outside the set gives.
inline constexpr uint32_t PERF_NO_SUCH_COUNTER = UINT32_MAX;

/// Makes `count` stopwatches at zero, or gives null. Without a context the set calibrates and owns one.
perf_counter_set* perf_counter_set_create(perf_timer_context* context, int count);
/// Ignores null.
void perf_counter_set_free(perf_counter_set* set);

// These ignore an index outside the set.
void perf_counter_start(perf_counter_set* set, int index);
void perf_counter_stop(perf_counter_set* set, int index);
void perf_counter_reset(perf_counter_set* set, int index);

/// A stopwatch's total in microseconds.
uint32_t perf_counter_read(const perf_counter_set* set, int index);

/// Calibrates a new context; null without memory.
perf_timer_context* perf_timer_context_create();
void perf_timer_context_free(perf_timer_context* context);

/// Measures ticks per microsecond against the system's clock, sleeping 50 ms.
uint32_t perf_tsc_calibrate();

void perf_tsc_start(perf_stopwatch* watch);
void perf_tsc_accumulate(perf_stopwatch* watch);
void perf_counter_clear(perf_stopwatch* watch);
/// The total in microseconds, saturating after about 71 minutes.
uint32_t perf_tsc_to_time(const perf_stopwatch* watch, const perf_timer_context* context);

}  // namespace orbu
