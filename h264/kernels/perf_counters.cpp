/*
 * Measures elapsed time with the processor's time-stamp counter and reports it in microseconds. A
 * counter set holds an array of stopwatches and a context with the calibrated tick rate, which it
 * either borrows or owns. Start and stop gather raw ticks, and only a read converts them, so the
 * timed path does no division. Calibration compares the tick counter with the system clock across
 * a short sleep, and must happen before any read.
 */
#include "h264/kernels/perf_counters.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <chrono>
#include <thread>
#endif
#include <algorithm>
#include <cstdlib>

namespace orbu {
namespace {

// A longer sleep makes the tick rate more precise but delays every context creation by as much.
constexpr int CALIBRATION_MILLISECONDS = 50;
constexpr uint64_t MICROSECONDS_PER_SECOND = 1000000;

#ifdef _WIN32

uint64_t clock_now() {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

uint64_t clock_frequency() {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

void sleep_for_calibration() { Sleep(CALIBRATION_MILLISECONDS); }

#else

using clock = std::chrono::steady_clock;

uint64_t clock_now() { return clock::now().time_since_epoch().count(); }

// Ticks per second from the clock's period: a nanosecond period of 1/1000000000 gives 1000000000.
uint64_t clock_frequency() { return clock::period::den / clock::period::num; }

void sleep_for_calibration() { std::this_thread::sleep_for(std::chrono::milliseconds(CALIBRATION_MILLISECONDS)); }

#endif

uint64_t tsc_now() { return __builtin_ia32_rdtsc(); }

// Pins large values at UINT32_MAX instead of letting them wrap; in microseconds that is about 71
// minutes.
uint32_t saturated(uint64_t value) { return static_cast<uint32_t>(std::min<uint64_t>(value, UINT32_MAX)); }

// Accepts indices 0 to count - 1 and returns null for others, which turns start, stop and reset
// into no-ops. The set itself must not be null.
perf_stopwatch* find_watch(const perf_counter_set* set, int index) {
    return index >= 0 && index < set->count ? &set->watches[index] : nullptr;
}

}  // namespace

// Without a context, the set makes its own and so blocks for the calibration sleep. A count of 0
// gives a valid set with no usable index; a negative count or a failed allocation gives null.
perf_counter_set* perf_counter_set_create(perf_timer_context* context, int count) {
    // Header size rounded up to whole stopwatches, so one block holds both. If the header took 24
    // bytes and a stopwatch 16, this would be (24 + 15) / 16 = 2.
    constexpr size_t kHeaderWatches = (sizeof(perf_counter_set) + sizeof(perf_stopwatch) - 1) / sizeof(perf_stopwatch);
    if (count < 0) return nullptr;

    perf_timer_context* own_context = context ? nullptr : perf_timer_context_create();
    if (!context && !own_context) return nullptr;

    // calloc zeroes the stopwatches, so every total starts at 0.
    auto* set = static_cast<perf_counter_set*>(std::calloc(kHeaderWatches + count, sizeof(perf_stopwatch)));
    if (!set) {
        // Null when the caller supplied the context, and then this frees nothing.
        perf_timer_context_free(own_context);
        return nullptr;
    }
    *set = {count, own_context != nullptr, context ? context : own_context, reinterpret_cast<perf_stopwatch*>(set + 1)};
    return set;
}

// Frees the context only if the set made it; a borrowed one stays with the caller and must outlive
// the last read. The flag is read before the set is released, and null is accepted.
void perf_counter_set_free(perf_counter_set* set) {
    if (set && set->owns_context) perf_timer_context_free(set->context);
    std::free(set);
}

void perf_counter_start(perf_counter_set* set, int index) {
    if (perf_stopwatch* watch = find_watch(set, index)) perf_tsc_start(watch);
}

void perf_counter_stop(perf_counter_set* set, int index) {
    if (perf_stopwatch* watch = find_watch(set, index)) perf_tsc_accumulate(watch);
}

void perf_counter_reset(perf_counter_set* set, int index) {
    if (perf_stopwatch* watch = find_watch(set, index)) perf_counter_clear(watch);
}

uint32_t perf_counter_read(const perf_counter_set* set, int index) {
    const perf_stopwatch* watch = find_watch(set, index);
    return watch ? perf_tsc_to_time(watch, set->context) : PERF_NO_SUCH_COUNTER;
}

perf_timer_context* perf_timer_context_create() {
    auto* context = static_cast<perf_timer_context*>(std::malloc(sizeof(perf_timer_context)));
    if (context) context->ticks_per_microsecond = perf_tsc_calibrate();
    return context;
}

void perf_timer_context_free(perf_timer_context* context) { std::free(context); }

uint32_t perf_tsc_calibrate() {
    const uint64_t clock_start = clock_now();
    const uint64_t tsc_start = tsc_now();
    sleep_for_calibration();
    const uint64_t ticks = tsc_now() - tsc_start;
    // At least 1, so the division below is defined even if the clock did not advance.
    const uint64_t elapsed = std::max<uint64_t>(clock_now() - clock_start, 1);
    // Multiplies before dividing to keep precision: 150,000,000 ticks in 50,000,000 ns at
    // 1,000,000,000 per second give 3000 ticks per microsecond. The floor of 1 protects the
    // division in perf_tsc_to_time.
    return std::max(static_cast<uint32_t>(ticks * clock_frequency() / elapsed / MICROSECONDS_PER_SECOND), 1U);
}

void perf_tsc_start(perf_stopwatch* watch) { watch->start = tsc_now(); }

// Adds to the total and leaves start as it was, so pair each stop with its own start. A start at
// 100 with stops at 150 and 180 would add 50 and then 80.
void perf_tsc_accumulate(perf_stopwatch* watch) { watch->total += tsc_now() - watch->start; }

void perf_counter_clear(perf_stopwatch* watch) { *watch = {}; }

// Drops the fraction: 7500 ticks at 3000 per microsecond read as 2. An interval still running is
// not included.
uint32_t perf_tsc_to_time(const perf_stopwatch* watch, const perf_timer_context* context) {
    return saturated(watch->total / context->ticks_per_microsecond);
}

}  // namespace orbu
