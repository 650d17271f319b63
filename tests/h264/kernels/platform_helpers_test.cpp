/*
 * Checks the support code under the kernels: 64-bit arithmetic on pairs of 32-bit words, integer
 * roots and logarithms, aligned allocation and performance counters. Arithmetic and text parsing
 * run from tables of cases, where small adapters give the arithmetic functions one signature so
 * that a single loop can check status, result and null arguments. Outputs start from a marker
 * value, which must survive a failed call. The remaining tests are sequences in which later steps
 * depend on the state left by earlier ones.
 */
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <utility>

#include "h264/kernels/aligned_memory.h"
#include "h264/kernels/int64_pair.h"
#include "h264/kernels/integer_math.h"
#include "h264/kernels/perf_counters.h"

using namespace orbu;

namespace {

// Written to outputs before a call; no case expects it as a result, so finding it afterwards shows
// that nothing was stored.
constexpr int64_pair kUntouched = make_int64_pair(0x0123456789ABCDEF);
constexpr int64_t kMin = std::numeric_limits<int64_t>::min(), kMax = std::numeric_limits<int64_t>::max();

// The cast keeps the bits, so -1 becomes the largest unsigned value and one signed table can
// describe both kinds of operand.
int64_pair pair_of(int64_t value) { return make_int64_pair(static_cast<uint64_t>(value)); }

using binary = int(const int64_pair*, const int64_pair*, int64_pair*);

// For the unsigned functions a, b and result are bit patterns, with -1 for the largest value. The
// result counts only when the status is INT64_OK.
struct ArithmeticCase {
    const char* operation;
    binary* function;
    int64_t a, b;
    int status;
    int64_t result;
};

// The (high, low) forms, reached through the pair forms' operands.
int u64_add_words(const int64_pair* a, const int64_pair* b, int64_pair* out) {
    return u64_add(a, b->high, b->low, out);
}
int s64_add_words(const int64_pair* a, const int64_pair* b, int64_pair* out) {
    return s64_add(a, b->high, b->low, out);
}
int u64_sub_words(const int64_pair* a, const int64_pair* b, int64_pair* out) {
    return u64_sub(a, b->high, b->low, out);
}
int s64_sub_words(const int64_pair* a, const int64_pair* b, int64_pair* out) {
    return s64_sub(a, b->high, b->low, out);
}
int u64_mul_words(const int64_pair* a, const int64_pair* b, int64_pair* out) {
    return u64_mul(a, b->high, b->low, out);
}
int s64_mul_words(const int64_pair* a, const int64_pair* b, int64_pair* out) {
    return s64_mul(a, b->high, b->low, out);
}
// Each of the four division adapters passes null for the output it does not want, so the table
// also covers leaving out one of the two. Between them they reach the pair form and the word form
// for both signed and unsigned operands.
int s64_quotient(const int64_pair* a, const int64_pair* b, int64_pair* out) { return s64_divmod(a, b, out, nullptr); }
int s64_remainder(const int64_pair* a, const int64_pair* b, int64_pair* out) {
    return s64_divmod_hl(a, b->high, b->low, nullptr, out);
}
int u64_quotient(const int64_pair* a, const int64_pair* b, int64_pair* out) {
    return u64_divmod_pair(a, b, out, nullptr);
}
int u64_remainder(const int64_pair* a, const int64_pair* b, int64_pair* out) {
    return u64_divmod(a, b->high, b->low, nullptr, out);
}

TEST(Int64Pair, ReportsOverflowAndLeavesTheResultAlone) {
    // The cases sit on both sides of each limit: 2^62 times -2 is exactly the minimum and fits,
    // while 2^62 times 2 is one above the maximum. Division truncates towards zero, so -7 / 2 is
    // -3 with remainder -1, and -3 * 2 - 1 gives -7 again. The minimum divided by -1 has no 64-bit
    // result and is reported like a division by zero.
    const ArithmeticCase cases[] = {
        {"u64 max + 1", u64_add_words, -1, 1, INT64_OUT_OF_RANGE, 0},
        {"u64 carry into the high word", u64_add_pair, 0xFFFFFFFF, 1, INT64_OK, 0x100000000},
        {"s64 max + 1", s64_add_words, kMax, 1, INT64_OUT_OF_RANGE, 0},
        {"-1 + 1", s64_add_pair, -1, 1, INT64_OK, 0},
        {"min + -1", s64_add_words, kMin, -1, INT64_OUT_OF_RANGE, 0},
        {"0 - 1 unsigned", u64_sub_words, 0, 1, INT64_OUT_OF_RANGE, 0},
        {"min - 1", s64_sub_words, kMin, 1, INT64_OUT_OF_RANGE, 0},
        {"-5 - max", s64_sub_pair, -5, kMax, INT64_OUT_OF_RANGE, 0},
        {"5 - 7", s64_sub_pair, 5, 7, INT64_OK, -2},
        {"2^32 x 2^32", u64_mul_words, 0x100000000, 0x100000000, INT64_OUT_OF_RANGE, 0},
        {"u64 large x 2", u64_mul_pair, kMin, 2, INT64_OUT_OF_RANGE, 0},
        {"0xFFFFFFFF squared", u64_mul_pair, 0xFFFFFFFF, 0xFFFFFFFF, INT64_OK,
         static_cast<int64_t>(0xFFFFFFFE00000001)},
        {"min x 1", s64_mul_words, kMin, 1, INT64_OK, kMin},
        {"min x 0", s64_mul_pair, kMin, 0, INT64_OK, 0},
        {"min x 2", s64_mul_pair, kMin, 2, INT64_OUT_OF_RANGE, 0},
        {"min x -1", s64_mul_words, kMin, -1, INT64_OUT_OF_RANGE, 0},
        {"2^62 x -2", s64_mul_pair, int64_t{1} << 62, -2, INT64_OK, kMin},
        {"2^62 x 2", s64_mul_pair, int64_t{1} << 62, 2, INT64_OUT_OF_RANGE, 0},
        {"-7 / 2", s64_quotient, -7, 2, INT64_OK, -3},
        {"-7 % 2", s64_remainder, -7, 2, INT64_OK, -1},
        {"7 / -2", s64_quotient, 7, -2, INT64_OK, -3},
        {"7 % -2", s64_remainder, 7, -2, INT64_OK, 1},
        {"min / -1", s64_quotient, kMin, -1, INT64_OUT_OF_RANGE, 0},
        {"s64 / 0", s64_remainder, 7, 0, INT64_OUT_OF_RANGE, 0},
        {"u64 / 0", u64_remainder, 7, 0, INT64_OUT_OF_RANGE, 0},
        {"u64 max / 10", u64_quotient, -1, 10, INT64_OK, 1844674407370955161},
        {"u64 max % 10", u64_remainder, -1, 10, INT64_OK, 5},
    };
    for (const ArithmeticCase& c : cases) {
        const int64_pair a = pair_of(c.a), b = pair_of(c.b);
        int64_pair out = kUntouched;
        EXPECT_EQ(c.function(&a, &b, &out), c.status) << c.operation;
        // On failure the marker must still be there, so a caller may keep using its old value.
        EXPECT_EQ(s64_value(out), c.status == INT64_OK ? c.result : s64_value(kUntouched)) << c.operation;
        // A null output is allowed and asks only whether the operation would fit, whereas a null
        // operand is an error of its own.
        EXPECT_EQ(c.function(&a, &b, nullptr), c.status) << c.operation << ", status alone";
        EXPECT_EQ(c.function(nullptr, &b, &out), INT64_BAD_ARGUMENT) << c.operation;
    }
}

TEST(Int64Pair, ConvertsNegatesShiftsAndCompares) {
    // The same bits serve as -2 in the signed calls and as 2^64 - 2 in the unsigned ones.
    const int64_pair min = pair_of(kMin), minus_two = pair_of(-2), big = make_int64_pair(0x100000000);
    int64_pair out = kUntouched;
    // The minimum is -2^63, and 2^63 is one more than the signed maximum, so neither its negation
    // nor its absolute value exists.
    EXPECT_EQ(s64_neg(&min, &out), INT64_OUT_OF_RANGE);
    EXPECT_EQ(s64_abs(&min, &out), INT64_OUT_OF_RANGE);
    EXPECT_EQ(s64_value(out), s64_value(kUntouched));
    EXPECT_EQ(s64_abs(&minus_two, &out), INT64_OK);
    EXPECT_EQ(s64_value(out), 2);

    // Depends on out still holding 2 from s64_abs above, so the order of these steps matters. The
    // status is INT64_OK although nothing is stored.
    EXPECT_EQ(u64_shl(&minus_two, 64, &out), INT64_OK);
    EXPECT_EQ(s64_value(out), 2) << "a shift of 64 writes nothing";
    // The signed shift copies the sign bit, so -2 ends at -1; the unsigned shift by 63 below
    // brings in zeros and leaves only the top bit, 1.
    EXPECT_EQ(s64_shr(&minus_two, 40, &out), INT64_OK);
    EXPECT_EQ(s64_value(out), -1);
    EXPECT_EQ(u64_shr(&minus_two, 63, &out), INT64_OK);
    EXPECT_EQ(s64_value(out), 1);
    // Moves the lowest bit of the high word to its top: 2^32 shifted by 31 is 2^63.
    EXPECT_EQ(u64_shl(&big, 31, &out), INT64_OK);
    EXPECT_EQ(u64_value(out), uint64_t{1} << 63);

    uint32_t narrow = 0;
    int32_t signed_narrow = 0;
    EXPECT_EQ(u64_to_u32(&big, &narrow), INT64_OUT_OF_RANGE);
    EXPECT_EQ(s64_to_i32(&minus_two, &signed_narrow), INT64_OK);
    EXPECT_EQ(signed_narrow, -2);
    // 2^31 is one above the largest int32_t. Its low word alone would read as a valid negative
    // number, so the conversion has to look at the whole value.
    const int64_pair beyond_int = make_int64_pair(0x80000000);
    EXPECT_EQ(s64_to_i32(&beyond_int, &signed_narrow), INT64_OUT_OF_RANGE);
    EXPECT_EQ(u64_to_s64(&minus_two, &out), INT64_OUT_OF_RANGE);
    EXPECT_EQ(s64_from_i32(-5, &out), INT64_OK);
    EXPECT_EQ(s64_value(out), -5);
    EXPECT_EQ(u64_mul32(0xFFFFFFFF, 0xFFFFFFFF, &out), INT64_OK);
    EXPECT_EQ(u64_value(out), 0xFFFFFFFE00000001);

    // The second operand is given as high and low words: 0 and 5 make 5, and 1 and 0 below make
    // 2^32, equal to big.
    EXPECT_EQ(u64_cmp(&minus_two, 0, 5), 1) << "unsigned";
    EXPECT_EQ(u64_cmp(&big, 1, 0), 0);
    EXPECT_EQ(u64_cmp_pair(&big, &minus_two), -1);
    // A null operand has its own result, distinct from less, equal and greater.
    EXPECT_EQ(u64_cmp(nullptr, 0, 0), INT64_UNORDERED);
    EXPECT_EQ(u64_cmp_pair(&big, nullptr), INT64_UNORDERED);

    EXPECT_EQ(u64_set(1, 2, nullptr), INT64_BAD_ARGUMENT);
    EXPECT_EQ(s64_set(1, 2, &out), INT64_OK);
    uint32_t high = 0, low = 0;
    // Either word may be left out of a read. The weighted sum checks both at once: high 1 and low
    // 2 give 12.
    EXPECT_EQ(u64_get(&out, &high, nullptr), INT64_OK);
    EXPECT_EQ(s64_get(&out, nullptr, &low), INT64_OK);
    EXPECT_EQ(high * 10 + low, 12U);
    EXPECT_EQ(u64_get(nullptr, &high, &low), INT64_BAD_ARGUMENT);
}

// The value is compared as bits, as in the arithmetic table. A negative consumed means that the
// end pointer is not checked.
struct TextCase {
    const char* text;
    int radix;
    bool is_signed;
    int status;
    int64_t value;
    int consumed;  // characters before the end pointer
};

TEST(Int64Pair, ReadsNumbersFromText) {
    // Radix 0 takes the base from the prefix, so 017 is 15, and 019 stops before the 9 and yields
    // 1. Leading blanks and signs count as consumed, but a minus sign is not accepted for unsigned
    // numbers. When 64 unsigned bits overflow, the end pointer stays before the digit that did not
    // fit, 19 characters in; a number beyond only the signed limits is read to its end and then
    // refused.
    const TextCase cases[] = {
        {" 0x1F", 0, false, INT64_OK, 31, 5},
        {"0", 0, false, INT64_OK, 0, 1},
        {"0,", 0, true, INT64_OK, 0, 1},  // the leading 0 is the number
        {"7,", 0, true, INT64_OK, 7, 1},
        {"017", 0, false, INT64_OK, 15, 3},
        {"019", 0, false, INT64_OK, 1, 2},
        {"z", 0, false, INT64_NO_DIGITS, 0, 0},
        {"z", 36, false, INT64_OK, 35, 1},
        {"\t+ff", 16, false, INT64_OK, 255, 4},
        {"-1", 10, false, INT64_NO_DIGITS, 0, 0},
        {"18446744073709551616", 10, false, INT64_OUT_OF_RANGE, 0, 19},
        {"18446744073709551615", 0, false, INT64_OK, -1, 20},
        {"-9223372036854775808", 10, true, INT64_OK, kMin, 20},
        {"9223372036854775808", 10, true, INT64_OUT_OF_RANGE, 0, 19},
        {"-9223372036854775809", 10, true, INT64_OUT_OF_RANGE, 0, 20},
        {"12", 1, false, INT64_BAD_ARGUMENT, 0, -1},
        {"12", 37, true, INT64_BAD_ARGUMENT, 0, -1},
    };
    for (const TextCase& c : cases) {
        int64_pair out = kUntouched;
        const char* end = nullptr;
        const int status =
            c.is_signed ? s64_from_string(c.text, &end, &out, c.radix) : u64_from_string(c.text, &end, &out, c.radix);
        EXPECT_EQ(status, c.status) << '"' << c.text << '"';
        EXPECT_EQ(s64_value(out), c.status == INT64_OK ? c.value : s64_value(kUntouched)) << '"' << c.text << '"';
        // end starts as null, and its distance from the text would mean nothing where the function
        // refuses the radix.
        if (c.consumed >= 0) {
            EXPECT_EQ(end - c.text, c.consumed) << '"' << c.text << '"';
        }
    }
    EXPECT_EQ(u64_from_string(nullptr, nullptr, nullptr, 0), INT64_BAD_ARGUMENT);
}

TEST(IntegerMath, TakesSquareRootsAndDivisors) {
    // isqrt32 rounds down: 15 gives 3, and the largest input gives 65535, since 65536 squared is
    // 2^32.
    EXPECT_EQ(isqrt32(0xFFFFFFFF), 65535U);
    EXPECT_EQ(isqrt32(15), 3U);
    EXPECT_EQ(isqrt32(16), 4U);
    for (uint64_t value : {uint64_t{1} << 32, uint64_t{0x123456789ABC}, uint64_t{0xFFFFFFFE00000001},
                           uint64_t{0xFFFFFFFFFFFFFFFF}, uint64_t{99999999999}}) {
        const int64_pair pair = make_int64_pair(value);
        const uint64_t root = isqrt64(&pair);
        const uint64_t exact = static_cast<uint64_t>(std::sqrt(static_cast<long double>(value)));
        // The difference of one allows for rounding in long double, which has only 53 bits of
        // precision on some platforms: 2^64 - 1 would become 2^64 there, with root 2^32 instead of
        // 2^32 - 1. Subtracting the smaller from the larger keeps the unsigned difference from
        // wrapping.
        EXPECT_LE(root > exact ? root - exact : exact - root, 1U) << value;
    }
    EXPECT_EQ(isqrt64(nullptr), 0U);
    EXPECT_EQ(enc_gcd(12, 18), 6);
    EXPECT_EQ(enc_gcd(7, 0), 7);
    EXPECT_EQ(enc_clip255(-1), 0);
    EXPECT_EQ(enc_clip255(256), 255);
}

TEST(IntegerMath, RoundsSquareRootsToTheNearestAndFindsTheHighestBit) {
    // Each pair straddles a half: sqrt(6) is below 2.5, sqrt(7) above it.
    constexpr std::pair<uint32_t, uint32_t> kRoots[] = {
        {0, 0}, {2, 1}, {3, 2}, {6, 2}, {7, 3}, {12, 3}, {13, 4}, {8 * 99, 28}, {8 * 36864, 543}, {0xFFFFFFFF, 65536}};
    // Rounding to nearest can carry the root beyond 16 bits: 0xFFFFFFFF gives 65536, where isqrt32
    // gives 65535.
    for (const auto& [value, root] : kRoots) EXPECT_EQ(enc_isqrt(value), root) << value;
    // Zero is treated like 1 and gives position 0, and a negative value counts as its bit pattern,
    // so -1 has bit 31 set.
    constexpr std::pair<int, int> kLogs[] = {{0, 0}, {1, 0}, {2, 1}, {255, 7}, {256, 8}, {INT32_MAX, 30}, {-1, 31}};
    for (const auto& [value, position] : kLogs) EXPECT_EQ(enc_log2(value), position) << value;
}

TEST(AlignedMemory, AlignsBlocksAndRefusesImpossibleOnes) {
    // An alignment has to be zero or a power of two; others are refused with null.
    EXPECT_EQ(aligned_malloc(3, 10), nullptr);
    EXPECT_EQ(aligned_malloc(-16, 10), nullptr);
    EXPECT_EQ(aligned_malloc(16, SIZE_MAX - 8), nullptr) << "the size with its overhead wraps";
    for (int alignment : {0, 2, 4, 16, 64, 4096}) {
        void* block = aligned_malloc(alignment, 100);
        ASSERT_NE(block, nullptr);
        // Alignments below 4, zero included, still give a block aligned to 4.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % std::max(alignment, 4), 0U) << alignment;
        // Touches the last byte asked for, since moving the start up to an alignment must not
        // shorten the block.
        static_cast<uint8_t*>(block)[99] = 1;
        aligned_free(block);
    }
    aligned_free(nullptr);
}

TEST(AlignedMemory, AcquiresABatchWholeOrNotAtAll) {
    uint8_t own[8];
    // In turn: an ordinary block, one of size 0, which gets no memory but does not fail the batch,
    // one supplied by the caller, and one with a stricter alignment.
    mem_desc descs[] = {{0, 64, 16, nullptr, 0}, {0, 0, 16, nullptr, 0}, {0, 8, 4, own, 1}, {0, 32, 64, nullptr, 0}};
    ASSERT_TRUE(mem_desc_acquire_all(descs, 4));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(descs[0].block) % 16, 0U);
    EXPECT_EQ(descs[1].block, nullptr);
    EXPECT_EQ(descs[2].block, own);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(descs[3].block) % 64, 0U);
    mem_desc_release_all(descs, 4);
    EXPECT_EQ(descs[0].block, nullptr);
    EXPECT_EQ(descs[2].block, own) << "the caller's block stays";

    // The same descriptors are used again after their release. The second now needs memory at an
    // impossible alignment, so the batch must fail and give back what it had acquired, leaving
    // only the caller's block in place.
    descs[1].alignment = 3;  // cannot be had
    descs[1].size = 16;
    EXPECT_FALSE(mem_desc_acquire_all(descs, 4));
    for (const mem_desc& desc : descs) EXPECT_TRUE(desc.block == nullptr || desc.external);
}

TEST(PerfCounters, AccumulateAndReadBackInMicroseconds) {
    // With a null context the set makes one of its own and is responsible for freeing it.
    perf_counter_set* set = perf_counter_set_create(nullptr, 3);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->owns_context, 1U);
    // Ticks are divided by this value to get microseconds, so it must not be zero.
    EXPECT_GE(set->context->ticks_per_microsecond, 1U);
    EXPECT_EQ(perf_counter_read(set, 0), 0U);
    // Three counters have indices 0 to 2, so 3 is the first that does not exist.
    EXPECT_EQ(perf_counter_read(set, 3), PERF_NO_SUCH_COUNTER);
    perf_counter_start(set, 1);
    // volatile keeps the loop from being optimised away, so that some time passes between start
    // and stop.
    volatile uint64_t work = 0;
    for (int i = 0; i < 2000000; ++i) work = work + i;
    perf_counter_stop(set, 1);
    perf_counter_start(set, 7);  // ignored
    EXPECT_GT(set->watches[1].total, 0U);
    perf_counter_reset(set, 1);
    EXPECT_EQ(set->watches[1].total, 0U);
    perf_counter_set_free(set);

    // A borrowed context must outlive the set, and freeing the set must leave it alone, since it
    // lives on the stack here. At 1000 ticks per microsecond, 2500000 ticks read as 2500.
    perf_timer_context shared = {1000};
    perf_counter_set* borrowed = perf_counter_set_create(&shared, 1);
    ASSERT_NE(borrowed, nullptr);
    EXPECT_EQ(borrowed->owns_context, 0U);
    borrowed->watches[0].total = 2500000;
    EXPECT_EQ(perf_counter_read(borrowed, 0), 2500U);
    // 2^60 / 1000 is about 1.15 * 10^15, far more than the 32-bit result can hold.
    borrowed->watches[0].total = uint64_t{1} << 60;
    EXPECT_EQ(perf_counter_read(borrowed, 0), UINT32_MAX) << "saturates";
    perf_counter_set_free(borrowed);
}

}  // namespace
