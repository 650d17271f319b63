// What follows from a QP: the chroma QP, and the weight of a bit against distortion.
#pragma once

#include <algorithm>
#include <cstdint>

namespace orbu {

constexpr int MAX_QP = 51;

// QPc (Table 8-15).
constexpr int chroma_qp_for(int qp, int chroma_qp_index_offset) {
    constexpr int kFirstReduced = 30;
    constexpr uint8_t kReduced[] = {29, 30, 31, 32, 32, 33, 34, 34, 35, 35, 36,
                                    36, 37, 37, 37, 38, 38, 38, 39, 39, 39, 39};
    const int index = std::clamp(qp + chroma_qp_index_offset, 0, MAX_QP);
    return index < kFirstReduced ? index : kReduced[index - kFirstReduced];
}

// The first two were tuned by range of QP, and step back where the ranges meet.
// clang-format off

// Against SAD in mode decisions and sub-sample refinement.
inline constexpr int lambda_sad_tab[MAX_QP + 1] = {
     0,  0,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    0,
     0,  1,  1,   1,   1,   2,   2,   2,   3,   4,   3,   3,    4,
     5,  7,  9,  11,   8,  10,  13,  16,  21,  26,  33,  41,   52,
    65, 82, 104, 131, 164, 207, 261, 329, 415, 522, 658, 829, 1044};

// Against SAD in the integer searches.
inline constexpr int lambda_me_tab[MAX_QP + 1] = {
     0,  0,  0,  0,  0,  0,  0,   0,   0,   0,   0,   0,   0,
     0,  1,  1,  1,  1,  1,  2,   2,   3,   3,   4,   1,   1,
     1,  1,  2,  2,  3,  3,  4,   5,   7,   9,  11,  14,  17,
    22, 27, 35, 44, 55, 69, 87, 110, 138, 174, 219, 276, 348};

// Against SSD.
inline constexpr int lambda_rd_tab[MAX_QP + 1] = {
      1,   1,   1,   1,   1,   1,    1,    1,    1,    1,    1,    1,    1,
      1,   1,   1,   1,   2,   2,    3,    4,    4,    6,    7,    9,   11,
     14,  18,  22,  28,  35,  45,   56,   71,   89,  112,  141,  178,  225,
    283, 356, 449, 566, 713, 898, 1132, 1426, 1796, 2263, 2851, 3592, 4526};

// clang-format on

// The cost of a candidate that is unavailable or ruled out; every minimum search starts from it.
constexpr int MAX_COST = INT32_MAX;

}  // namespace orbu
