// How a macroblock is cut into 4x4 blocks (6.4.3). Luma blocks are numbered in decoding order, four to a quadrant:
//
//    0  1  4  5
//    2  3  6  7
//    8  9 12 13
//   10 11 14 15
//
// The four Cb blocks follow in raster order, then the four Cr blocks.
#pragma once

namespace orbu {

constexpr int MB_SIZE = 16;
constexpr int CHROMA_MB_SIZE = 8;
constexpr int QUADRANTS = 4;
constexpr int QUADRANT_BLOCKS = 4;  // 4x4 blocks in each
constexpr int LUMA_BLOCKS = 16;
constexpr int CHROMA_BLOCKS = 4;  // of each component
constexpr int MB_BLOCKS = LUMA_BLOCKS + 2 * CHROMA_BLOCKS;

enum : int { PLANE_Y = 0, PLANE_CB = 1, PLANE_CR = 2, PLANE_COUNT = 3 };

// A luma block's offset in the macroblock, in samples.
constexpr int block_x(int block) { return 4 * (block & 1) + 2 * (block & 4); }
constexpr int block_y(int block) { return 2 * (block & 2) + (block & 8); }

// The luma block in a column and row of blocks.
constexpr int block_at(int column, int row) { return (column & 1) + 2 * (column & 2) + 2 * (row & 1) + 4 * (row & 2); }

constexpr int quadrant_of(int block) { return block / 4; }
constexpr int first_block_of(int quadrant) { return 4 * quadrant; }
constexpr int first_chroma_block(int plane) { return LUMA_BLOCKS + CHROMA_BLOCKS * (plane - PLANE_CB); }

// Calls visit(block) for the luma blocks of a partition.
template <int Width, int Height, typename Visit>
constexpr void for_each_block(int first_block, Visit visit) {
    for (int row = 0; row < Height / 4; ++row) {
        for (int column = 0; column < Width / 4; ++column) visit(first_block + block_at(column, row));
    }
}

}  // namespace orbu
