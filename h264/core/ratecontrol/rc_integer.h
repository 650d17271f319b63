// Integer helpers of the rate controller, whose formulas are worked in 64 bits and stored in 32-bit words.
#pragma once

#include <cstdint>

namespace orbu {

constexpr int32_t rc_saturate(int64_t value) {
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

// Bounds that may cross: the upper one is applied first, so that the lower one wins.
template <typename T>
constexpr T rc_bound(T value, T lower, T upper) {
    if (value > upper) value = upper;
    if (value < lower) value = lower;
    return value;
}

constexpr int64_t rc_floor_div(int64_t a, int64_t b) {
    const int64_t quotient = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? quotient - 1 : quotient;
}

constexpr int64_t rc_abs(int64_t value) { return value < 0 ? -value : value; }

// a * b and a + b, held at the ends of the 64-bit range. Durations in the caller's timestamp units can be large
// enough for their products with a bit rate to leave it.
constexpr int64_t rc_mul_saturate(int64_t a, int64_t b) {
    int64_t product = 0;
    if (!__builtin_mul_overflow(a, b, &product)) return product;
    return (a < 0) == (b < 0) ? INT64_MAX : INT64_MIN;
}

constexpr int64_t rc_add_saturate(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return a < 0 ? INT64_MIN : INT64_MAX;
}

}  // namespace orbu
