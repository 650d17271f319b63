// A decoder's view of the residual lists, written from ITU-T H.264 clauses 8.5.6 to 8.5.12 in the standard's own
// notation (c[i][j] and d[i][j] with i the row, j the column), so that the encoder's kernels can be held against it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace reference {

/// A 4x4 matrix, [row][column].
using matrix = std::array<std::array<int, 4>, 4>;

struct position {
    int x, y;  // column and row
};

// Table 8-13: the frame (zig-zag) and field scans as column, row.
constexpr position kZigzag[16] = {{0, 0}, {1, 0}, {0, 1}, {0, 2}, {1, 1}, {2, 0}, {3, 0}, {2, 1},
                                  {1, 2}, {0, 3}, {1, 3}, {2, 2}, {3, 1}, {3, 2}, {2, 3}, {3, 3}};
constexpr position kField[16] = {{0, 0}, {0, 1}, {1, 0}, {0, 2}, {0, 3}, {1, 1}, {1, 2}, {1, 3},
                                 {2, 0}, {2, 1}, {2, 2}, {2, 3}, {3, 0}, {3, 1}, {3, 2}, {3, 3}};

/// normAdjust4x4 of 8.5.9 by qP % 6 and position class.
inline int norm_adjust(int qp, int row, int column) {
    constexpr int v[6][3] = {{10, 16, 13}, {11, 18, 14}, {13, 20, 16}, {14, 23, 18}, {16, 25, 20}, {18, 29, 23}};
    const bool row_even = row % 2 == 0, column_even = column % 2 == 0;
    return v[qp % 6][row_even && column_even ? 0 : !row_even && !column_even ? 1 : 2];
}

/// Flat weighting: LevelScale4x4 = 16 x normAdjust4x4.
inline int level_scale(int qp, int row, int column) { return 16 * norm_adjust(qp, row, column); }

/// The levels of a list, by scan position, given the number of positions (16, 15 for AC from 1, 4 for chroma DC).
/// The entries run from the highest position down; each run counts the zeros above its level.
inline std::array<int, 16> levels_by_position(const int16_t* codes, const uint8_t* runs, int count, int highest) {
    std::array<int, 16> levels{};
    int position = highest + 1;
    for (int k = 0; k < count; ++k) {
        position -= runs[k] + 1;
        const int magnitude = (codes[k] >> 1) + 1;
        levels[position] = codes[k] & 1 ? -magnitude : magnitude;
    }
    return levels;
}

/// Whether a decoder's 16-bit arithmetic held every value of the last inverse transform.
inline bool g_within_16_bits = true;

inline int noted(int value, int highest = INT16_MAX) {
    if (value < INT16_MIN || value > highest) g_within_16_bits = false;
    return value;
}

/// 8.5.12.2: the residual of scaled coefficients d, with exact arithmetic.
inline matrix inverse_transform(const matrix& d) {
    matrix f{}, r{};
    for (int i = 0; i < 4; ++i) {
        const int e0 = noted(d[i][0] + d[i][2]), e1 = noted(d[i][0] - d[i][2]);
        const int e2 = noted((d[i][1] >> 1) - d[i][3]), e3 = noted(d[i][1] + (d[i][3] >> 1));
        f[i] = {noted(e0 + e3), noted(e1 + e2), noted(e1 - e2), noted(e0 - e3)};
    }
    for (int j = 0; j < 4; ++j) {
        const int g0 = noted(f[0][j] + f[2][j]), g1 = noted(f[0][j] - f[2][j]);
        const int g2 = noted((f[1][j] >> 1) - f[3][j]), g3 = noted(f[1][j] + (f[3][j] >> 1));
        const int h[4] = {noted(g0 + g3, INT16_MAX - 32), noted(g1 + g2, INT16_MAX - 32),
                          noted(g1 - g2, INT16_MAX - 32), noted(g0 - g3, INT16_MAX - 32)};
        for (int i = 0; i < 4; ++i) r[i][j] = (h[i] + 32) >> 6;
    }
    return r;
}

/// 8.5.12.1 for the AC levels c (and a DC already scaled, when `dc` is given).
inline matrix scale(const matrix& c, int qp, const int* dc = nullptr) {
    matrix d{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            const int product = c[i][j] * level_scale(qp, i, j);
            d[i][j] = qp >= 24 ? product << (qp / 6 - 4) : (product + (1 << (3 - qp / 6))) >> (4 - qp / 6);
        }
    }
    if (dc) d[0][0] = *dc;
    return d;
}

/// Places the levels of a list into a matrix by a scan, from scan position `first`.
inline matrix from_scan(const std::array<int, 16>& levels, bool field, int first = 0) {
    matrix c{};
    for (int k = first; k < 16; ++k) {
        const position p = (field ? kField : kZigzag)[k];
        c[p.y][p.x] = levels[k];
    }
    return c;
}

/// Adds a residual to a 4x4 prediction and clips, as 8.5.14 builds the picture.
inline void add_to(const matrix& r, const uint8_t* pred, int pred_stride, uint8_t* out, int out_stride) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            out[i * out_stride + j] = static_cast<uint8_t>(std::clamp(pred[i * pred_stride + j] + r[i][j], 0, 255));
    }
}

/// The transform of a 2x2 or 4x4 matrix by the given Hadamard matrix on both sides.
inline matrix hadamard(const matrix& c) {
    constexpr int h[4][4] = {{1, 1, 1, 1}, {1, 1, -1, -1}, {1, -1, -1, 1}, {1, -1, 1, -1}};
    matrix t{}, f{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) t[i][j] += h[i][k] * c[k][j];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) f[i][j] += t[i][k] * h[k][j];
    return f;
}

/// 8.5.10: the scaled DC terms of an Intra_16x16 macroblock, [block row][block column].
inline matrix luma_dc(const matrix& c, int qp) {
    const matrix f = hadamard(c);
    matrix dc{};
    const int ls = level_scale(qp, 0, 0);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            dc[i][j] = qp >= 36 ? (f[i][j] * ls) << (qp / 6 - 6) : (f[i][j] * ls + (1 << (5 - qp / 6))) >> (6 - qp / 6);
        }
    }
    return dc;
}

/// 8.5.11: the scaled DC terms of a 4:2:0 chroma component, in raster order of its blocks.
inline std::array<int, 4> chroma_dc(const std::array<int, 4>& c, int qp) {
    const int f[4] = {c[0] + c[1] + c[2] + c[3], c[0] - c[1] + c[2] - c[3], c[0] + c[1] - c[2] - c[3],
                      c[0] - c[1] - c[2] + c[3]};
    std::array<int, 4> dc{};
    for (int b = 0; b < 4; ++b) dc[b] = ((f[b] * level_scale(qp, 0, 0)) << (qp / 6)) >> 5;
    return dc;
}

}  // namespace reference
