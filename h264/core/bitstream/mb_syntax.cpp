/*
 * Derives the numbers of mb_type and sub_mb_type from the shape in the macroblock record, the
 * slice type and the lists that the partitions use. The B tables are indexed by list_use_of; index
 * 0, a partition without any list, yields -1. Nothing is changed, so the functions can be called
 * at any point once the record is decided.
 */
#include "h264/core/bitstream/mb_syntax.h"

namespace orbu {

namespace {

// The first mb_type of intra macroblocks in P and B slices (Table 7-11 follows them).
constexpr int kIntraBase[] = {5, 23, 0};

// B_X_Y_16x8 by the list use of both partitions; 8x16 is one more.
constexpr int kB16x8[4][4] = {{-1, -1, -1, -1}, {-1, 4, 8, 12}, {-1, 10, 6, 14}, {-1, 16, 18, 20}};

// B sub_mb_type by shape and list use.
constexpr int kBSub8x8[4] = {-1, 1, 2, 3};
constexpr int kBSub8x4[4] = {-1, 4, 6, 8};
constexpr int kBSub4x8[4] = {-1, 5, 7, 9};
constexpr int kBSub4x4[4] = {-1, 10, 11, 12};

}  // namespace

int mb_type_code(const enc_context& enc, p8x8_ref0 ref0) {
    const mb_record& rec = *enc.mb.record;
    const slice_kind slice = enc.slice.slice_type;
    const int intra = kIntraBase[slice];
    switch (rec.mb_type) {
        case MB_I4X4: return intra;
        // In a P slice, mode 2 with chroma 1 and luma AC gives 5 + 1 + (2 + 4 + 12) = 24.
        case MB_I16X16: return intra + 1 + intra16x16_type_offset(rec);
        case MB_PCM: return intra + 25;
        // In B slices the list use 1, 2 or 3 is itself the number of the 16x16 type.
        case MB_16X16: return slice == SLICE_P ? 0 : list_use_of(rec.blocks[0]);
        case MB_16X8:
        case MB_8X16: {
            const int extra = rec.mb_type == MB_8X16;
            if (slice == SLICE_P) return 1 + extra;
            // List 0 in the first partition and both lists in the second give 12 for 16x8 and 13
            // for 8x16.
            return kB16x8[list_use_of(rec.blocks[0])][list_use_of(rec.blocks[second_partition(rec.mb_type)])] + extra;
        }
        case MB_8X8:
        case MB_8X8_SUB:
            if (slice == SLICE_B) return 22;
            return ref0 == p8x8_ref0::where_possible && all_refs_zero(rec) ? 4 : 3;
        case MB_DIRECT: return 0;
        default: return -1;
    }
}

int sub_mb_type_code(const mb_record& rec, int quadrant, slice_kind slice) {
    const sub_code sub = rec.sub_types[quadrant];
    if (slice == SLICE_P) {
        switch (sub) {
            case SUB_8X4: return 1;
            case SUB_4X8: return 2;
            case SUB_4X4: return 3;
            default: return 0;
        }
    }
    // Has to come before the switch, whose default would number a direct quadrant as a plain 8x8
    // one.
    if (quadrant_is_direct(rec, quadrant, slice)) return 0;
    const int use = list_use_of(rec.blocks[first_block_of(quadrant)]);
    switch (sub) {
        case SUB_8X4: return kBSub8x4[use];
        case SUB_4X8: return kBSub4x8[use];
        case SUB_4X4: return kBSub4x4[use];
        default: return kBSub8x8[use];
    }
}

}  // namespace orbu
