// Holds every candidate of a dispatch list against its plain twin, and times them when asked to.
//
// A scenario draws one call's arguments from a trial and makes the call through the slot:
//
//     harness.add("sad_8x8", sad_8x8, [](KernelTrial& trial) {
//         const SampleBlock a = trial.samples(8, 8), b = trial.samples_near(a);
//         trial.call(sad_8x8, a.data, a.stride, b.data, b.stride);
//     });
//
// The harness plays it many times with each member in the slot. The draws repeat from member to member, so the result
// and every byte of the trial's memory must come out the same.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "h264/kernels/dispatch.h"

struct SampleBlock {
    uint8_t* data;
    int stride;
    int width;
    int height;

    uint8_t& at(int x, int y) const { return data[y * stride + x]; }
};

struct BlockLayout {
    int alignment = 1;  ///< Of the first sample and the stride, up to 16.
    int margin = 0;     ///< Samples on every side that the kernel may touch.
};

/// The inputs and the outcome of one kernel call; the same seed gives the same inputs.
class KernelTrial {
public:
    static constexpr int kVectorAlignment = 16;

    explicit KernelTrial(uint32_t seed, int repeats = 1);

    int between(int low, int high);
    bool one_in(int chances) { return between(1, chances) == 1; }

    /// Noise, extremes, or a nearly flat area, at an odd address and stride where the layout allows.
    SampleBlock samples(int width, int height, BlockLayout layout = {});
    /// As a prediction is to its source: anything from the same samples to their opposites.
    SampleBlock samples_near(const SampleBlock& other, BlockLayout layout = {});

    /// Room for `count` values, 16-byte aligned and filled with noise.
    template <class Value>
    Value* array(int count) {
        return reinterpret_cast<Value*>(allocate(count * sizeof(Value), 0));
    }

    /// The same at an address that the values allow but no vector load would: aligned to one value, not to 8 bytes.
    template <class Value>
    Value* scattered(int count) {
        const int values_per_vector = kVectorAlignment / static_cast<int>(sizeof(Value));
        const int offset = (between(0, values_per_vector / 2 - 1) * 2 + 1) * static_cast<int>(sizeof(Value));
        return reinterpret_cast<Value*>(allocate(count * sizeof(Value), values_per_vector > 1 ? offset : 0));
    }

    /// The same, with every value in low..high; in some trials all lie at the two ends.
    template <class Value>
    Value* array(int count, int low, int high) {
        Value* values = array<Value>(count);
        const bool extreme = one_in(4);
        for (int i = 0; i < count; ++i)
            values[i] = static_cast<Value>(extreme ? one_in(2) ? low : high : between(low, high));
        return values;
    }

    /// Calls the kernel, keeps its result and leaves the MMX state.
    template <class Kernel, class... Arguments>
    void call(Kernel* kernel, Arguments... arguments) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < repeats_; ++i) {
            if constexpr (std::is_void_v<decltype(kernel(arguments...))>) {
                kernel(arguments...);
            } else {
                result_ = kernel(arguments...);
            }
        }
        orbu::dsp_emms_hook();
        elapsed_ += std::chrono::steady_clock::now() - start;
    }

    /// Overwrites scratch memory, which members may leave as they like, so that it compares equal.
    template <class Value>
    void discard(Value* scratch, int count) {
        std::fill_n(scratch, count, Value{});
    }

    /// Says how the outcome differs from another trial's, or that a guard was hit; empty when all is well.
    std::string fault_against(const KernelTrial& expected) const;
    std::chrono::nanoseconds elapsed() const { return elapsed_; }

private:
    struct Buffer {
        std::vector<uint8_t> storage;
        size_t start;
        size_t size;
    };

    uint32_t next_random();
    uint8_t* allocate(size_t size, int misalignment);

    uint64_t state_;
    int repeats_;
    int64_t result_ = 0;
    std::chrono::nanoseconds elapsed_{};
    std::vector<Buffer> buffers_;
};

class KernelHarness {
public:
    using Scenario = std::function<void(KernelTrial&)>;

    explicit KernelHarness(orbu::dsp_dispatch_entry* const* list) : list_(list) {}

    template <class Kernel>
    void add(std::string name, Kernel*& slot, Scenario scenario) {
        checks_[&slot] = {std::move(name), std::move(scenario)};
    }

    /// Fails the current test for each member that differs from the plain one, and for each slot that has several
    /// members but no scenario. With QUOV_KERNEL_TIMES set in the environment it also prints every member's time.
    /// Leaves the list bound for this processor.
    void run(int rounds = 300) const;

private:
    struct Check {
        std::string name;
        Scenario scenario;
    };

    static void compare_members(orbu::dsp_dispatch_entry& entry, const Check& check, int rounds);
    static void print_times(orbu::dsp_dispatch_entry& entry, const Check& check);

    orbu::dsp_dispatch_entry* const* list_;
    std::map<const void*, Check> checks_;
};
