// Motion vectors, in quarter luma samples, and the motion of a partition.
#pragma once

#include <cstdint>

namespace orbu {

enum : int { LIST_0 = 0, LIST_1 = 1, LIST_COUNT = 2 };

// The reference index of a list that is not used.
constexpr int NO_REFERENCE = -1;

struct motion_vector {
    int x;
    int y;

    friend constexpr bool operator==(motion_vector, motion_vector) = default;
    friend constexpr motion_vector operator+(motion_vector a, motion_vector b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr motion_vector operator-(motion_vector a, motion_vector b) { return {a.x - b.x, a.y - b.y}; }
};

// A vector as records keep it.
struct alignas(4) stored_vector {
    int16_t x;
    int16_t y;

    constexpr operator motion_vector() const { return {x, y}; }
    constexpr stored_vector& operator=(motion_vector mv) {
        x = static_cast<int16_t>(mv.x);
        y = static_cast<int16_t>(mv.y);
        return *this;
    }
    constexpr bool operator==(const stored_vector&) const = default;
};

// What a partition predicts from in each list. An unused list has NO_REFERENCE and a zero vector.
struct partition_motion {
    int ref[LIST_COUNT];
    motion_vector mv[LIST_COUNT];

    constexpr bool uses(int list) const { return ref[list] >= 0; }
    constexpr bool operator==(const partition_motion&) const = default;
};

constexpr partition_motion single_list_motion(int list, int ref, motion_vector mv) {
    return list == LIST_0 ? partition_motion{{ref, NO_REFERENCE}, {mv, {}}}
                          : partition_motion{{NO_REFERENCE, ref}, {{}, mv}};
}

}  // namespace orbu
