/*
 * Plays a scenario with each runnable member of a dispatch entry and compares the outcome with the
 * plain member's. KernelHarness::run first puts plain members in all the list's slots, then takes
 * the entries in turn; play swaps a member in, runs the scenario and puts the plain one back. A
 * KernelTrial draws arguments from its seed and owns the guarded buffers, which fault_against
 * matches by position. That works only while a scenario's draws and allocations don't depend on
 * the member in the slot.
 */
#include "tests/support/kernel_harness.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace orbu;

namespace {

constexpr size_t kGuardBytes = 32;
constexpr uint8_t kGuard = 0xA5;

uint8_t clipped(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

int rounded_up(int value, int multiple) { return (value + multiple - 1) / multiple * multiple; }

// A mask may hold several bits, so the order of the tests matters: one with both the MMX and SSE2
// bits reads "sse2".
const char* instruction_set(cpu_flags mask) {
    if (mask & CPU_HAS_SSE2) return "sse2";
    if (mask & CPU_HAS_MMXEXT) return "mmxext";
    return mask & CPU_HAS_MMX ? "mmx" : "plain";
}

std::vector<dsp_candidate> runnable_simd_members(const dsp_dispatch_entry& entry) {
    cpu_flags flags = 0;
    cpu_detect_flags(&flags);
    std::vector<dsp_candidate> members;
    std::copy_if(
        entry.candidates, entry.candidates + entry.count, std::back_inserter(members),
        [&](const dsp_candidate& member) { return member.mask != CPU_C && cpu_flags_subset(&member.mask, &flags); });
    return members;
}

// Relies on the plain candidate being last and on a count of at least one; run asserts its mask
// before playing any scenario.
const dsp_candidate& plain_member(const dsp_dispatch_entry& entry) { return entry.candidates[entry.count - 1]; }

// Leaves the plain member in the slot, so that kernels played later through other entries still
// find plain code here.
KernelTrial play(const KernelHarness::Scenario& scenario, dsp_dispatch_entry& entry, const dsp_candidate& member,
                 uint32_t seed, int repeats = 1) {
    KernelTrial trial(seed, repeats);
    dsp_entry_set(&entry, member.function);
    scenario(trial);
    dsp_entry_set(&entry, plain_member(entry).function);
    return trial;
}

// The mean over some inputs of the best of a few runs, since other processes only ever add time.
double nanoseconds_per_call(const KernelHarness::Scenario& scenario, dsp_dispatch_entry& entry,
                            const dsp_candidate& member) {
    constexpr int kInputs = 40, kRuns = 5, kRepeats = 200;
    std::chrono::nanoseconds total{};
    for (int seed = 0; seed < kInputs; ++seed) {
        auto best = std::chrono::nanoseconds::max();
        // Each run repeats the seed and so the inputs; otherwise the least time would just pick
        // the easiest input.
        for (int run = 0; run < kRuns; ++run)
            best = std::min(best, play(scenario, entry, member, seed, kRepeats).elapsed());
        total += best;
    }
    return static_cast<double>(total.count()) / (kInputs * kRepeats);
}

}  // namespace

KernelTrial::KernelTrial(uint32_t seed, int repeats) : state_((seed + 1) * 0x9E3779B97F4A7C15), repeats_(repeats) {}

uint32_t KernelTrial::next_random() {
    state_ = state_ * 6364136223846793005 + 1442695040888963407;
    // The upper half is taken because the low bits of a generator modulo a power of two repeat
    // after short cycles.
    return static_cast<uint32_t>(state_ >> 32);
}

int KernelTrial::between(int low, int high) {
    // Both ends are included, and low must not exceed high. For 0..255 the span is 256, so a draw
    // of 0x80000000 gives 128. Even the full int range, a span of 2^32, keeps the product within
    // 64 bits.
    const uint64_t span = int64_t{high} - low + 1;
    return static_cast<int>(low + static_cast<int64_t>(next_random() * span >> 32));
}

uint8_t* KernelTrial::allocate(size_t size, int misalignment) {
    std::vector<uint8_t> storage(size + 2 * (kGuardBytes + KernelTrial::kVectorAlignment), kGuard);
    // The negated address modulo 16 is the distance to the next boundary: an address ending in 8
    // needs 8 more, so start is 40 plus the misalignment. With both at 15, start is 62, and 34 of
    // the 96 extra bytes remain behind the data, still enough for the guard.
    const size_t start =
        kGuardBytes + -reinterpret_cast<uintptr_t>(storage.data()) % KernelTrial::kVectorAlignment + misalignment;
    uint8_t* bytes = storage.data() + start;
    std::generate_n(bytes, size, [this] { return static_cast<uint8_t>(between(0, 255)); });
    buffers_.push_back({std::move(storage), start, size});
    return bytes;
}

SampleBlock KernelTrial::samples(int width, int height, BlockLayout layout) {
    const int left = rounded_up(layout.margin, layout.alignment);
    // The start address, left and stride are multiples of the alignment, which must divide 16, so
    // each row's first sample is aligned too. By default an 8-wide block gets a stride of 9 to 17,
    // never its width.
    const int stride = rounded_up(left + width + layout.margin + between(1, 9), layout.alignment);
    const int size = stride * (height + 2 * layout.margin);
    uint8_t* bytes =
        allocate(size, between(0, KernelTrial::kVectorAlignment - 1) / layout.alignment * layout.alignment);

    enum { kNoise, kExtremes, kFlatExtreme, kNearlyFlat };
    const int level = between(0, 255), spread = between(0, 12);
    // Draws 0 to 4, and both 3 and 4 reach the default, so nearly flat blocks are twice as likely.
    // Noise needs no work, as allocate has already filled the buffer.
    switch (between(kNoise, kNearlyFlat + 1)) {
        case kNoise: break;
        case kExtremes: std::generate_n(bytes, size, [&] { return one_in(2) ? 0 : 255; }); break;
        case kFlatExtreme: std::fill_n(bytes, size, one_in(2) ? 0 : 255); break;
        default: std::generate_n(bytes, size, [&] { return clipped(level + between(-spread, spread)); });
    }
    return {bytes + layout.margin * stride + left, stride, width, height};
}

SampleBlock KernelTrial::samples_near(const SampleBlock& other, BlockLayout layout) {
    const SampleBlock block = samples(other.width, other.height, layout);
    if (one_in(5)) return block;

    const bool opposite = one_in(4);
    // Gives 0, 1, 3, 7, 15, 31 or 63; with 0 the block copies the other exactly. The opposite
    // takes no noise: 200 becomes 55. Margins keep what samples drew.
    const int spread = (1 << between(0, 6)) - 1;
    for (int y = 0; y < block.height; ++y) {
        for (int x = 0; x < block.width; ++x) {
            block.at(x, y) = clipped(opposite ? 255 - other.at(x, y) : other.at(x, y) + between(-spread, spread));
        }
    }
    return block;
}

std::string KernelTrial::fault_against(const KernelTrial& expected) const {
    if (result_ != expected.result_)
        return "returns " + std::to_string(result_) + ", not " + std::to_string(expected.result_);

    const auto intact = [](uint8_t byte) { return byte == kGuard; };
    for (size_t i = 0; i < buffers_.size(); ++i) {
        const Buffer &ours = buffers_[i], &theirs = expected.buffers_[i];
        const auto first = ours.storage.begin() + ours.start, last = first + ours.size;
        if (!std::all_of(ours.storage.begin(), first, intact) || !std::all_of(last, ours.storage.end(), intact)) {
            return "writes outside buffer " + std::to_string(i);
        }
        // Compares offsets into the data, not into the storage, since start depends on where each
        // vector was allocated.
        const auto [found, wanted] = std::mismatch(first, last, theirs.storage.begin() + theirs.start);
        if (found != last) {
            return "leaves " + std::to_string(*found) + ", not " + std::to_string(*wanted) + ", at byte " +
                   std::to_string(found - first) + " of buffer " + std::to_string(i);
        }
    }
    return {};
}

void KernelHarness::compare_members(dsp_dispatch_entry& entry, const Check& check, int rounds) {
    std::vector<dsp_candidate> members = runnable_simd_members(entry);
    members.push_back(plain_member(entry));  // Its guards count too.
    for (int seed = 0; seed < rounds; ++seed) {
        const KernelTrial expected = play(check.scenario, entry, plain_member(entry), seed);
        for (const dsp_candidate& member : members) {
            // A failed assertion leaves only this function, so run still goes on to the next
            // entry.
            ASSERT_EQ(play(check.scenario, entry, member, seed).fault_against(expected), "")
                << check.name << ", " << instruction_set(member.mask) << " member, seed " << seed;
        }
    }
}

void KernelHarness::print_times(dsp_dispatch_entry& entry, const Check& check) {
    const double plain = nanoseconds_per_call(check.scenario, entry, plain_member(entry));
    std::printf("%-28s plain %7.1f ns", check.name.c_str(), plain);
    for (const dsp_candidate& member : runnable_simd_members(entry)) {
        const double time = nanoseconds_per_call(check.scenario, entry, member);
        std::printf("  %6s %7.1f ns (%.2f x plain)", instruction_set(member.mask), time, time / plain);
    }
    std::printf("\n");
}

void KernelHarness::run(int rounds) const {
    // A plain member may call other slots, and must find plain members there.
    const cpu_flags plain_only = CPU_C;
    dsp_init_emms();
    for (auto entry = list_; *entry; ++entry) {
        ASSERT_EQ(plain_member(**entry).mask, plain_only) << "entry " << entry - list_;
        dsp_entry_select(*entry, &plain_only);
    }

    for (auto entry = list_; *entry; ++entry) {
        const auto check = checks_.find((*entry)->slot);
        if (check == checks_.end()) {
            // An entry with the plain member alone has nothing to compare, so it needs no
            // scenario.
            EXPECT_EQ((*entry)->count, 1U) << "entry " << entry - list_ << " has SIMD members but no scenario";
            continue;
        }
        compare_members(**entry, check->second, rounds);
        if (std::getenv("QUOV_KERNEL_TIMES")) print_times(**entry, check->second);
    }
    dsp_dispatch_init(list_);
}
