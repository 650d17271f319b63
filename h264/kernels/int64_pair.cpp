/*
 * Does checked 64-bit arithmetic on values held as two 32-bit words. An operation joins its
 * operands into native 64-bit integers, a shared helper tests for null and for range, and one
 * writer splits the result back into words. Signed and unsigned variants differ in the integer
 * type given to the helper. Operands are read before a result is stored, which is what lets a
 * result overwrite an operand. Functions that take separate words wrap them in a temporary pair
 * and join the same path.
 */
#include "h264/kernels/int64_pair.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

#include "h264/kernels/integer_math.h"

namespace orbu {
namespace {

constexpr uint32_t PAIR_BITS = 64;

// Reads the pair's bits as the wanted type: all ones in the high word and 0xFFFFFFFE in the low
// one is -2 as int64_t. A 32-bit type keeps the low word alone, so the range must be checked
// first.
template <class Integer>
Integer value_of(const int64_pair* pair) {
    return static_cast<Integer>(u64_value(*pair));
}

// The last step once all checks have passed. A signed result arrives converted modulo 2^64, which
// keeps its two's complement bits.
int deliver(uint64_t bits, int64_pair* out) {
    if (out) *out = make_int64_pair(bits);
    return INT64_OK;
}

/// Lends the operand (high, low) an address until the end of the full expression.
const int64_pair* operand(const int64_pair& pair) { return &pair; }

// The builtins judge the exact result against the type behind `result`, so the operands may differ
// in type. take_digits relies on this when it mixes uint64_t with int.
constexpr auto sum_overflows = [](auto a, auto b, auto* result) { return __builtin_add_overflow(a, b, result); };
constexpr auto difference_overflows = [](auto a, auto b, auto* result) { return __builtin_sub_overflow(a, b, result); };
constexpr auto product_overflows = [](auto a, auto b, auto* result) { return __builtin_mul_overflow(a, b, result); };

template <class Integer, class Operation>
int checked(Operation overflows, const int64_pair* a, const int64_pair* b, int64_pair* out) {
    if (!a || !b) return INT64_BAD_ARGUMENT;
    // The builtin stores a wrapped value even on overflow, so it writes to a local and `out` stays
    // untouched on failure.
    Integer result = 0;
    return overflows(value_of<Integer>(a), value_of<Integer>(b), &result) ? INT64_OUT_OF_RANGE : deliver(result, out);
}

template <class Integer>
int divide(const int64_pair* a, const int64_pair* b, int64_pair* quotient, int64_pair* remainder) {
    if (!a || !b) return INT64_BAD_ARGUMENT;
    const auto dividend = value_of<Integer>(a), divisor = value_of<Integer>(b);
    // INT64_MIN / -1 would be 2^63, which int64_t cannot hold, and C++ leaves it undefined.
    // cmp_equal compares by value, so for uint64_t this second test is never true.
    if (divisor == 0 || (std::cmp_equal(dividend, INT64_MIN) && std::cmp_equal(divisor, -1))) return INT64_OUT_OF_RANGE;
    deliver(dividend / divisor, quotient);
    // The remainder is written last and wins if both results point to the same pair. Dividing -7
    // by 2 gives -3 and -1.
    return deliver(dividend % divisor, remainder);
}

template <class Wide, class Narrow>
int narrow(const int64_pair* a, Narrow* out) {
    if (!a) return INT64_BAD_ARGUMENT;
    // The range depends on how the pair is read: the words 0xFFFFFFFF and 0x80000000 are -2^31 as
    // int64_t and fit int32_t, but as uint64_t they are far beyond uint32_t.
    if (!std::in_range<Narrow>(value_of<Wide>(a))) return INT64_OUT_OF_RANGE;
    if (out) *out = value_of<Narrow>(a);
    return INT64_OK;
}

template <class Integer, class Shift>
int shift(const int64_pair* a, uint32_t bits, int64_pair* out, Shift shifted) {
    if (!a) return INT64_BAD_ARGUMENT;
    // C++ leaves a shift by the full width or more undefined, so the shift is not run for such
    // counts.
    return bits < PAIR_BITS ? deliver(shifted(value_of<Integer>(a), bits), out) : INT64_OK;
}

constexpr auto leftwards = [](auto value, uint32_t bits) { return value << bits; };
// On int64_t this copies the sign bit downwards, so -8 by 1 gives -4 and -1 stays -1; on uint64_t
// zeros come in.
constexpr auto rightwards = [](auto value, uint32_t bits) { return value >> bits; };

constexpr int HIGHEST_RADIX = 36;

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // No radix exceeds this value, so the one comparison `digit < radix` also stops at the
    // terminating null and at punctuation.
    return HIGHEST_RADIX;
}

// The 0 of an octal number is left in place, since it may be the only digit.
int take_radix_prefix(const char*& text) {
    // The second character is read only after a '0', so the read cannot pass the terminator.
    if (text[0] != '0') return 10;
    if (text[1] != 'x' && text[1] != 'X') return 8;
    text += 2;
    return 16;
}

// Expects `value` to start at 0. On overflow `text` stays on the digit that did not fit, and
// `value` holds a wrapped number that the caller must discard.
int take_digits(const char*& text, int radix, uint64_t& value) {
    if (digit_value(*text) >= radix) return INT64_NO_DIGITS;
    for (; digit_value(*text) < radix; ++text) {
        if (product_overflows(value, radix, &value) || sum_overflows(value, digit_value(*text), &value))
            return INT64_OUT_OF_RANGE;
    }
    return INT64_OK;
}

template <class Integer>
int from_string(const char* text, const char** end, int64_pair* out, int radix) {
    if (!text || (radix != 0 && (radix < 2 || radix > HIGHEST_RADIX))) return INT64_BAD_ARGUMENT;

    while (*text == ' ' || *text == '\t') ++text;
    // For an unsigned type the minus is not consumed, so "-5" ends in INT64_NO_DIGITS.
    const bool negative = std::is_signed_v<Integer> && *text == '-';
    if (negative || *text == '+') ++text;
    // A prefix is recognised for radix 0 alone. With radix 16, "0x1F" reads as 0 and stops at the
    // x.
    if (radix == 0) radix = take_radix_prefix(text);

    uint64_t magnitude = 0;
    const int status = take_digits(text, radix, magnitude);
    // Set before the status is tested, so a failed read also reports where it stopped.
    if (end) *end = text;
    if (status != INT64_OK) return status;
    // A minus sign allows one more: 2^63 is accepted as INT64_MIN, but without the sign the
    // largest is 2^63 - 1.
    if (magnitude > uint64_t{std::numeric_limits<Integer>::max()} + negative) return INT64_OUT_OF_RANGE;
    // Unsigned subtraction wraps by definition, so a magnitude of 5 becomes 2^64 - 5, the bits of
    // -5.
    return deliver(negative ? 0 - magnitude : magnitude, out);
}

}  // namespace

int u64_set(uint32_t high, uint32_t low, int64_pair* out) {
    // The struct declares `low` first, hence the reversed order in these braces and in those
    // below.
    return out ? u64_copy(operand({low, high}), out) : INT64_BAD_ARGUMENT;
}

int u64_get(const int64_pair* a, uint32_t* high, uint32_t* low) {
    if (!a) return INT64_BAD_ARGUMENT;
    // Copied first because `high` or `low` may point into the pair itself.
    const int64_pair words = *a;
    if (high) *high = words.high;
    if (low) *low = words.low;
    return INT64_OK;
}

int u64_copy(const int64_pair* a, int64_pair* out) { return a ? deliver(u64_value(*a), out) : INT64_BAD_ARGUMENT; }

int u64_to_s64(const int64_pair* a, int64_pair* out) {
    // A set top bit has no equal in the other type, so one test serves both directions. A null
    // operand falls through to u64_copy, which rejects it.
    return a && s64_value(*a) < 0 ? INT64_OUT_OF_RANGE : u64_copy(a, out);
}

int u64_from_u32(uint32_t value, int64_pair* out) { return deliver(value, out); }

int u64_to_u32(const int64_pair* a, uint32_t* out) { return narrow<uint64_t>(a, out); }

int s64_from_i32(int32_t value, int64_pair* out) { return deliver(int64_t{value}, out); }

int s64_to_i32(const int64_pair* a, int32_t* out) { return narrow<int64_t>(a, out); }

int u64_cmp(const int64_pair* a, uint32_t high, uint32_t low) { return u64_cmp_pair(a, operand({low, high})); }

int u64_cmp_pair(const int64_pair* a, const int64_pair* b) {
    if (!a || !b) return INT64_UNORDERED;
    return (u64_value(*a) > u64_value(*b)) - (u64_value(*a) < u64_value(*b));
}

int u64_add(const int64_pair* a, uint32_t high, uint32_t low, int64_pair* out) {
    return checked<uint64_t>(sum_overflows, a, operand({low, high}), out);
}

int s64_add(const int64_pair* a, uint32_t high, uint32_t low, int64_pair* out) {
    return checked<int64_t>(sum_overflows, a, operand({low, high}), out);
}

int u64_sub(const int64_pair* a, uint32_t high, uint32_t low, int64_pair* out) {
    return checked<uint64_t>(difference_overflows, a, operand({low, high}), out);
}

int s64_sub(const int64_pair* a, uint32_t high, uint32_t low, int64_pair* out) {
    return checked<int64_t>(difference_overflows, a, operand({low, high}), out);
}

int u64_mul(const int64_pair* a, uint32_t high, uint32_t low, int64_pair* out) {
    return checked<uint64_t>(product_overflows, a, operand({low, high}), out);
}

int s64_mul(const int64_pair* a, uint32_t high, uint32_t low, int64_pair* out) {
    return checked<int64_t>(product_overflows, a, operand({low, high}), out);
}

int u64_add_pair(const int64_pair* a, const int64_pair* b, int64_pair* out) {
    return checked<uint64_t>(sum_overflows, a, b, out);
}

int s64_add_pair(const int64_pair* a, const int64_pair* b, int64_pair* out) {
    return checked<int64_t>(sum_overflows, a, b, out);
}

int s64_sub_pair(const int64_pair* a, const int64_pair* b, int64_pair* out) {
    return checked<int64_t>(difference_overflows, a, b, out);
}

int u64_mul_pair(const int64_pair* a, const int64_pair* b, int64_pair* out) {
    return checked<uint64_t>(product_overflows, a, b, out);
}

int s64_mul_pair(const int64_pair* a, const int64_pair* b, int64_pair* out) {
    return checked<int64_t>(product_overflows, a, b, out);
}

// Widened before multiplying; the largest product, (2^32 - 1)^2, still fits 64 bits.
int u64_mul32(uint32_t a, uint32_t b, int64_pair* out) { return deliver(uint64_t{a} * b, out); }

// INT64_MIN has no positive counterpart, so the subtraction reports it as out of range, and
// s64_abs passes that on.
int s64_neg(const int64_pair* a, int64_pair* out) { return s64_sub_pair(operand({0, 0}), a, out); }

int s64_abs(const int64_pair* a, int64_pair* out) {
    return a && s64_value(*a) < 0 ? s64_neg(a, out) : s64_copy(a, out);
}

int u64_divmod(const int64_pair* a, uint32_t high, uint32_t low, int64_pair* quotient, int64_pair* remainder) {
    return divide<uint64_t>(a, operand({low, high}), quotient, remainder);
}

int u64_divmod_pair(const int64_pair* a, const int64_pair* b, int64_pair* quotient, int64_pair* remainder) {
    return divide<uint64_t>(a, b, quotient, remainder);
}

int s64_divmod(const int64_pair* a, const int64_pair* b, int64_pair* quotient, int64_pair* remainder) {
    return divide<int64_t>(a, b, quotient, remainder);
}

int s64_divmod_hl(const int64_pair* a, uint32_t high, uint32_t low, int64_pair* quotient, int64_pair* remainder) {
    return divide<int64_t>(a, operand({low, high}), quotient, remainder);
}

int u64_shl(const int64_pair* a, uint32_t bits, int64_pair* out) { return shift<uint64_t>(a, bits, out, leftwards); }

int u64_shr(const int64_pair* a, uint32_t bits, int64_pair* out) { return shift<uint64_t>(a, bits, out, rightwards); }

int s64_shr(const int64_pair* a, uint32_t bits, int64_pair* out) { return shift<int64_t>(a, bits, out, rightwards); }

uint32_t isqrt64(const int64_pair* a) {
    if (!a) return 0;
    // Past this line the value is at least 2^32, so the root below is never 0 as a divisor and the
    // shift by 16 - spare_bit_pairs stays positive.
    if (a->high == 0) return isqrt32(a->low);

    // The root of the leading 32 bits is right to 16 bits, and each Newton step doubles that.
    const uint64_t value = u64_value(*a);
    const int spare_bit_pairs = std::countl_zero(value) / 2;
    // Shifting by an even count scales the root by a whole power of two. For 2^40, 11 pairs are
    // spare, the high word becomes 2^30, its root 2^15, and the shift by 5 gives 2^20.
    uint64_t root = uint64_t{isqrt32(make_int64_pair(value << 2 * spare_bit_pairs).high)} << (16 - spare_bit_pairs);
    root = (root + value / root) / 2;
    root = (root + value / root) / 2;
    // Clamped so that the cast cannot wrap.
    return static_cast<uint32_t>(std::min<uint64_t>(root, UINT32_MAX));
}

int u64_from_string(const char* text, const char** end, int64_pair* out, int radix) {
    return from_string<uint64_t>(text, end, out, radix);
}

int s64_from_string(const char* text, const char** end, int64_pair* out, int radix) {
    return from_string<int64_t>(text, end, out, radix);
}

}  // namespace orbu
