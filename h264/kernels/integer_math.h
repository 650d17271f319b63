// Small integer functions.
#pragma once

#include <cstdint>

namespace orbu {

constexpr int enc_abs(int value) { return value < 0 ? -value : value; }

constexpr int enc_square(int value) { return value * value; }

constexpr int enc_clip255(int value) { return value < 0 ? 0 : value > UINT8_MAX ? UINT8_MAX : value; }

/// The greatest common divisor of two values that are not negative; `a` when `b` is 0.
constexpr int enc_gcd(int a, int b) {
    while (b != 0) {
        const int remainder = a % b;
        a = b;
        b = remainder;
    }
    return a;
}

/// The square root, rounded down.
constexpr uint32_t isqrt32(uint32_t value) {
    uint32_t root = 0;
    for (uint32_t bit = 1U << 15; bit != 0; bit >>= 1) {
        const uint32_t trial = root | bit;
        if (trial * trial <= value) root = trial;
    }
    return root;
}

/// The square root, rounded to the nearest integer: floor(sqrt(value) + 0.5).
constexpr uint32_t enc_isqrt(uint32_t value) {
    const uint32_t root = isqrt32(value);
    // sqrt(value) reaches root + 1/2 exactly when value exceeds root^2 + root.
    return value - root * root > root ? root + 1 : root;
}

/// The position of the highest set bit: 0 for 0 and 1; 31 for a negative value.
constexpr int enc_log2(int value) {
    if (value < 0) return 31;
    int position = 0;
    while (value >>= 1) ++position;
    return position;
}

}  // namespace orbu
