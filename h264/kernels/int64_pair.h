// 64-bit arithmetic that reports overflow instead of wrapping.
//
// u64_ operations read a pair as unsigned, s64_ ones as two's complement. Each returns an `int64_status` and writes
// its result only on success. A result pointer may be an operand, or null to ask for the status alone.
#pragma once

#include <cstdint>

namespace orbu {

struct int64_pair {
    uint32_t low;
    uint32_t high;
};

enum int64_status : int {
    INT64_OK = 0,
    INT64_BAD_ARGUMENT = -1,  ///< A null operand, or a radix that does not exist.
    INT64_OUT_OF_RANGE = -2,  ///< Overflow, or division by zero.
    INT64_NO_DIGITS = -3,
};

constexpr uint64_t u64_value(int64_pair pair) { return uint64_t{pair.high} << 32 | pair.low; }
constexpr int64_t s64_value(int64_pair pair) { return static_cast<int64_t>(u64_value(pair)); }
constexpr int64_pair make_int64_pair(uint64_t bits) {
    return {static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32)};
}

/// Unlike the rest, refuses a null result.
int u64_set(uint32_t high, uint32_t low, int64_pair* out);
int u64_get(const int64_pair* a, uint32_t* high, uint32_t* low);
int u64_copy(const int64_pair* a, int64_pair* out);
inline constexpr auto& s64_set = u64_set;
inline constexpr auto& s64_get = u64_get;
inline constexpr auto& s64_copy = u64_copy;

int u64_to_s64(const int64_pair* a, int64_pair* out);
inline constexpr auto& s64_to_u64 = u64_to_s64;
int u64_from_u32(uint32_t value, int64_pair* out);
int u64_to_u32(const int64_pair* a, uint32_t* out);
int s64_from_i32(int32_t value, int64_pair* out);
int s64_to_i32(const int64_pair* a, int32_t* out);

/// Comparisons give 1, 0 or -1 as `a` is greater, equal or smaller, and this for a null operand.
inline constexpr int INT64_UNORDERED = 2;
int u64_cmp(const int64_pair* a, uint32_t high, uint32_t low);
int u64_cmp_pair(const int64_pair* a, const int64_pair* b);

int u64_add(const int64_pair* a, uint32_t high, uint32_t low, int64_pair* out);
int s64_add(const int64_pair* a, uint32_t high, uint32_t low, int64_pair* out);
int u64_sub(const int64_pair* a, uint32_t high, uint32_t low, int64_pair* out);
int s64_sub(const int64_pair* a, uint32_t high, uint32_t low, int64_pair* out);
int u64_mul(const int64_pair* a, uint32_t high, uint32_t low, int64_pair* out);
int s64_mul(const int64_pair* a, uint32_t high, uint32_t low, int64_pair* out);

int u64_add_pair(const int64_pair* a, const int64_pair* b, int64_pair* out);
int s64_add_pair(const int64_pair* a, const int64_pair* b, int64_pair* out);
int s64_sub_pair(const int64_pair* a, const int64_pair* b, int64_pair* out);
int u64_mul_pair(const int64_pair* a, const int64_pair* b, int64_pair* out);
int s64_mul_pair(const int64_pair* a, const int64_pair* b, int64_pair* out);

int u64_mul32(uint32_t a, uint32_t b, int64_pair* out);
int s64_neg(const int64_pair* a, int64_pair* out);
int s64_abs(const int64_pair* a, int64_pair* out);

// Quotients are truncated toward zero; a remainder has the dividend's sign.
int u64_divmod(const int64_pair* a, uint32_t high, uint32_t low, int64_pair* quotient, int64_pair* remainder);
int u64_divmod_pair(const int64_pair* a, const int64_pair* b, int64_pair* quotient, int64_pair* remainder);
int s64_divmod(const int64_pair* a, const int64_pair* b, int64_pair* quotient, int64_pair* remainder);
int s64_divmod_hl(const int64_pair* a, uint32_t high, uint32_t low, int64_pair* quotient, int64_pair* remainder);

// A shift by 64 or more succeeds and writes nothing.
int u64_shl(const int64_pair* a, uint32_t bits, int64_pair* out);
int u64_shr(const int64_pair* a, uint32_t bits, int64_pair* out);
int s64_shr(const int64_pair* a, uint32_t bits, int64_pair* out);
inline constexpr auto& s64_shl = u64_shl;

/// The square root after two Newton steps, saturated to 32 bits; 0 for null.
uint32_t isqrt64(const int64_pair* a);

/// Reads blanks, a sign and digits in radix 2..36. Radix 0 takes 0x for hexadecimal, 0 for octal, and else decimal.
/// `end`, unless null, receives the first character not used.
int u64_from_string(const char* text, const char** end, int64_pair* out, int radix);
int s64_from_string(const char* text, const char** end, int64_pair* out, int radix);

}  // namespace orbu
