// What is known of a coded macroblock: read by the entropy writers, by its neighbours and by the deblocking filter.
#pragma once

#include <cstdint>

#include "h264/core/records/block_layout.h"
#include "h264/core/records/motion_vector.h"

namespace orbu {

// The encoder's own macroblock types.
enum mb_code : int {
    MB_NONE = -1,
    MB_I16X16 = 0,
    MB_I4X4 = 1,
    MB_PCM = 2,
    MB_16X16 = 3,
    MB_16X8 = 4,
    MB_8X16 = 5,
    MB_8X8 = 6,      // quadrants whole or direct
    MB_8X8_SUB = 9,  // quadrants of any shape
    MB_SKIP = 10,
    MB_DIRECT = 11,
    MB_CODE_COUNT = 12,
};

// How a quadrant of an 8x8 macroblock is predicted. The values are those of the macroblock types of the same shape.
enum sub_code : int {
    SUB_NONE = -1,  // not decided yet; the decision leaves it on a quadrant that keeps its residual
    SUB_8X8 = 6,
    SUB_8X4 = 7,
    SUB_4X8 = 8,
    SUB_4X4 = 9,
    SUB_NO_RESIDUAL = 10,  // its prediction is kept without a residual: direct in a B slice where the motion allows
    SUB_DIRECT = 11,
};

enum mb_flag : uint32_t {
    MB_FLAG_I = 0x1,  // I, P and B are the classes of the statistics
    MB_FLAG_P = 0x2,
    MB_FLAG_B = 0x4,
    MB_FLAG_PCM = 0x8,
    MB_FLAG_INTRA = 0x10,
    MB_FLAG_INTER = 0x20,
    MB_FLAG_SKIPPED = 0x40,
    MB_FLAGS_OF_TYPE = 0x7F,  // all of the above

    MB_FLAG_FIELD = 0x80,  // a field macroblock, or in a field picture
    MB_FLAG_TOP_OF_PAIR = 0x100,
    MB_FLAG_BOTTOM_OF_PAIR = 0x200,
    MB_FLAG_CABAC = 0x1000,
    MB_FLAG_DEBLOCKING = 0x2000,

    // Neighbours within the slice.
    MB_FLAG_HAS_TOP = 0x10000,
    MB_FLAG_HAS_LEFT = 0x20000,
    MB_FLAG_HAS_TOP_LEFT = 0x40000,
    MB_FLAG_HAS_TOP_RIGHT = 0x80000,

    MB_FLAG_FIRST_ROW = 0x100000,
    MB_FLAG_FIRST_COLUMN = 0x200000,
    MB_FLAG_LAST_COLUMN = 0x400000,
    MB_FLAG_LAST_ROW = 0x800000,
};

// Tables 8-2, 8-4 and 8-5.
enum intra4x4_mode : int {
    I4X4_VERTICAL,
    I4X4_HORIZONTAL,
    I4X4_DC,
    I4X4_DIAGONAL_DOWN_LEFT,
    I4X4_DIAGONAL_DOWN_RIGHT,
    I4X4_VERTICAL_RIGHT,
    I4X4_HORIZONTAL_DOWN,
    I4X4_VERTICAL_LEFT,
    I4X4_HORIZONTAL_UP,
    I4X4_MODES
};
enum intra16x16_mode : int { I16X16_VERTICAL, I16X16_HORIZONTAL, I16X16_DC, I16X16_PLANE, I16X16_MODES };
enum intra_chroma_mode : int { CHROMA_DC, CHROMA_HORIZONTAL, CHROMA_VERTICAL, CHROMA_PLANE, CHROMA_MODES };

// coded_block_pattern: a bit for each luma quadrant, and at most one of the two chroma bits.
enum cbp_bits : uint8_t { CBP_LUMA = 0x0F, CBP_CHROMA_DC = 0x10, CBP_CHROMA_AC = 0x20, CBP_CHROMA = 0x30 };

// A block's motion in one list. An unused list has NO_REFERENCE and zeros.
struct list_motion {
    stored_vector mv;
    stored_vector predictor;  // equal to mv where no difference is coded
    int8_t ref;
    int8_t chroma_offset;  // vertical, for a reference field of the other parity (Table 8-10)
};

// One 4x4 block. Chroma blocks use only coeff_count.
struct mv_entry {
    list_motion motion[LIST_COUNT];
    uint8_t intra_mode;  // intra4x4_mode; DC outside Intra 4x4 macroblocks
    uint8_t predicted_intra_mode;
    uint8_t coeff_count;
};

enum : int { EDGE_VERTICAL = 0, EDGE_HORIZONTAL = 1 };

struct qp_pair {
    uint8_t luma;
    uint8_t chroma;
};

struct mb_record {
    mb_code mb_type;
    sub_code sub_types[QUADRANTS];
    uint32_t flags;  // mb_flag
    int address;
    int intra16x16_mode;
    int chroma_mode;
    qp_pair qp;
    qp_pair top_qp;  // of the neighbours in the picture, whatever their slice
    qp_pair left_qp;
    int8_t qp_delta;
    uint8_t cbp;
    uint8_t dc_counts[PLANE_COUNT];  // coefficients of the Intra 16x16 DC block and of the chroma DC blocks
    // bS by direction, edge (0 is the macroblock's own) and block along the edge.
    alignas(4) uint8_t edge_strengths[2][4][4];
    mv_entry blocks[MB_BLOCKS];

    bool is(uint32_t flag) const { return (flags & flag) != 0; }
};

inline partition_motion motion_of(const mv_entry& block) {
    return {{block.motion[LIST_0].ref, block.motion[LIST_1].ref}, {block.motion[LIST_0].mv, block.motion[LIST_1].mv}};
}

}  // namespace orbu
