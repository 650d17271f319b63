// The deblocking filter of 8.7: boundary strengths as each macroblock is coded, and the filtering of a macroblock's
// edges once its neighbours no longer predict from its unfiltered samples.
#include "h264/core/macroblock/deblocking.h"

#include <algorithm>
#include <array>

#include "h264/core/records/enc_context.h"
#include "h264/kernels/deblock_edges.h"
#include "h264/kernels/integer_math.h"

namespace orbu {
namespace {

// One entry for each index from 0 to 51, the range to which thresholds clamps.
constexpr int kIndexCount = 52;
constexpr int kStrongBs = 4;

// clang-format off

// alpha' and beta' of Table 8-16, by indexA and indexB.
constexpr uint8_t kAlpha[kIndexCount] = {
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   4,   4,   5,   6,   7,   8,   9,  10,  12,  13,
     15,  17,  20,  22,  25,  28,  32,  36,  40,  45,  50,  56,  63,
     71,  80,  90, 101, 113, 127, 144, 162, 182, 203, 226, 255, 255};
constexpr uint8_t kBeta[kIndexCount] = {
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   2,   2,   2,   3,   3,   3,   3,   4,   4,   4,
      6,   6,   7,   7,   8,   8,   9,   9,  10,  10,  11,  11,  12,
     12,  13,  13,  14,  14,  15,  15,  16,  16,  17,  17,  18,  18};

// tC0 by bS and indexA: Table 8-17 for bS 1 to 3, and the kernels' markers for bS 0 (no filtering) and 4 (strong).
constexpr std::array<std::array<int16_t, kIndexCount>, 5> kTc0 = [] {
    // Row 0 holds bS 1, hence the bs - 1 when the rows are copied.
    constexpr int16_t table_8_17[3][kIndexCount] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1,
         1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 6, 6, 7, 8, 9, 10, 11, 13},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1,
         1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 4, 4, 5, 5, 6, 7, 8, 8, 10, 11, 12, 13, 15, 17},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1,
         1, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 6, 6, 7, 8, 9, 10, 11, 13, 14, 16, 18, 20, 23, 25}};
    std::array<std::array<int16_t, kIndexCount>, 5> rows{};
    for (int index = 0; index < kIndexCount; ++index) {
        rows[0][index] = TC0_UNFILTERED;
        for (int bs = 1; bs <= 3; ++bs) rows[bs][index] = table_8_17[bs - 1][index];
        rows[kStrongBs][index] = TC0_STRONG;
    }
    return rows;
}();

// clang-format on

const picture* reference_picture(const enc_context& enc, const list_motion& motion, int list) {
    // Strengths compare pictures, not indices, because the same picture can stand at different
    // places in the two lists. A negative index means the list is unused and gives null.
    return motion.ref >= 0 ? enc.lists.ref_list(list)[motion.ref] : nullptr;
}

// Vectors are in quarter samples, so 4 is one whole sample: a horizontal difference of 3 passes as
// equal, 4 does not.
bool vectors_differ(motion_vector p, motion_vector q, int vertical_limit) {
    return enc_abs(p.x - q.x) >= 4 || enc_abs(p.y - q.y) >= vertical_limit;
}

// 8.7.2.1 for two inter blocks without coefficients: 1 when their motion differs enough to show, else 0.
int motion_strength(const enc_context& enc, const mv_entry& p, const mv_entry& q, int vertical_limit) {
    // Indices are resolved to pictures first, so that the comparisons below hold across lists.
    const picture* p_refs[2] = {reference_picture(enc, p.motion[LIST_0], LIST_0),
                                reference_picture(enc, p.motion[LIST_1], LIST_1)};
    const picture* q_refs[2] = {reference_picture(enc, q.motion[LIST_0], LIST_0),
                                reference_picture(enc, q.motion[LIST_1], LIST_1)};
    const motion_vector p_mv[2] = {p.motion[LIST_0].mv, p.motion[LIST_1].mv};
    const motion_vector q_mv[2] = {q.motion[LIST_0].mv, q.motion[LIST_1].mv};
    const int p_count = (p_refs[0] != nullptr) + (p_refs[1] != nullptr);
    const int q_count = (q_refs[0] != nullptr) + (q_refs[1] != nullptr);
    // One block predicted from one picture and the other from two differ without a look at the
    // vectors.
    if (p_count != q_count) return 1;

    if (p_count == 1) {
        // The single vector may sit in either list: list 0 of one block and list 1 of the other
        // still match if they name the same picture.
        const int pl = p_refs[0] ? 0 : 1;
        const int ql = q_refs[0] ? 0 : 1;
        if (p_refs[pl] != q_refs[ql]) return 1;
        return vectors_differ(p_mv[pl], q_mv[ql], vertical_limit) ? 1 : 0;
    }
    if (p_count == 0) return 0;

    // The lists may be swapped between the blocks: references A, B against B, A match crossed, so
    // the first vector of one is compared with the second of the other. If neither pairing
    // matches, the pictures differ and the strength is 1.
    const bool straight_refs = p_refs[0] == q_refs[0] && p_refs[1] == q_refs[1];
    const bool crossed_refs = p_refs[0] == q_refs[1] && p_refs[1] == q_refs[0];
    if (!straight_refs && !crossed_refs) return 1;
    const bool straight_differs =
        vectors_differ(p_mv[0], q_mv[0], vertical_limit) || vectors_differ(p_mv[1], q_mv[1], vertical_limit);
    const bool crossed_differs =
        vectors_differ(p_mv[0], q_mv[1], vertical_limit) || vectors_differ(p_mv[1], q_mv[0], vertical_limit);
    if (p_refs[0] != p_refs[1]) {
        // Two pictures: the vectors pair by the picture they point into.
        return (straight_refs ? straight_differs : crossed_differs) ? 1 : 0;
    }
    // Both vectors of each block point into one picture: either pairing may hold.
    return straight_differs && crossed_differs ? 1 : 0;
}

// Both blocks' reference indices are looked up in the current lists, so equal motion needs no closer look.
bool same_motion(const list_motion (&p)[LIST_COUNT], const list_motion (&q)[LIST_COUNT]) {
    for (int list = LIST_0; list < LIST_COUNT; ++list) {
        // Vectors of an unused list are ignored, since their contents do not affect the
        // prediction. A false result does not prove that the motion differs; motion_strength still
        // has to decide.
        if (p[list].ref != q[list].ref || (p[list].ref >= 0 && !(p[list].mv == q[list].mv))) return false;
    }
    return true;
}

bool shares_one_motion(const mb_record& record) {
    // Comparing with block 0 is enough, because equality with it makes the blocks equal to one
    // another.
    for (int block = 1; block < LUMA_BLOCKS; ++block) {
        if (!same_motion(record.blocks[block].motion, record.blocks[0].motion)) return false;
    }
    return true;
}

// The block across the left or top edge of luma block `block`, and the macroblock that holds it.
struct across_edge {
    const mb_record* mb;
    const mv_entry* block;
    bool mb_edge;
};

// A vertical edge looks left and a horizontal one up. Inside the macroblock the neighbour is the
// adjacent block; at its border it is column 3 of the left macroblock or row 3 of the upper one.
// Both pointers are null where the picture ends, and deblock_bs_edge turns that into strength 0.
across_edge neighbour_across(const enc_context& enc, int block, int direction) {
    const mb_record& current = *enc.mb.record;
    // Block positions are in samples, so a block at x = 8 is in column 2.
    const int column = block_x(block) / 4;
    const int row = block_y(block) / 4;
    if (direction == EDGE_VERTICAL) {
        if (column > 0) return {&current, &current.blocks[block_at(column - 1, row)], false};
        const mb_record* left = enc.mb.neighbours.picture_left;
        return {left, left ? &left->blocks[block_at(3, row)] : nullptr, true};
    }
    if (row > 0) return {&current, &current.blocks[block_at(column, row - 1)], false};
    const mb_record* top = enc.mb.neighbours.picture_top;
    return {top, top ? &top->blocks[block_at(column, 3)] : nullptr, true};
}

// edge_strengths is indexed by the edge (the column or row of blocks) and the block's place along it.
uint8_t& strength_of(mb_record& record, int block, int direction) {
    // The indices swap with the direction: the block in column 2, row 1 has its left edge at
    // [2][1] and its top edge at [1][2] of the respective tables.
    const int column = block_x(block) / 4;
    const int row = block_y(block) / 4;
    return direction == EDGE_VERTICAL ? record.edge_strengths[EDGE_VERTICAL][column][row]
                                      : record.edge_strengths[EDGE_HORIZONTAL][row][column];
}

// Rounds halves up: 27 and 30 give 58 >> 1 = 29.
int average_qp(int a, int b) { return (a + b + 1) >> 1; }

struct edge_thresholds {
    int index_a;
    int alpha;
    int beta;

    // Both tables are zero below index 16, so edges at low QPs are left alone whatever their
    // strength.
    bool filters() const { return alpha != 0 && beta != 0; }
};

// The slice offsets shift the two indices separately, and the clamp keeps them inside the tables:
// a QP of 50 with an offset of 6 reads entry 51. index_a is returned too, because the tC0 lookup
// needs it.
edge_thresholds thresholds(const enc_context& enc, int qp_average) {
    const int index_a = std::clamp(qp_average + enc.slice.filter_offset_a, 0, kIndexCount - 1);
    const int index_b = std::clamp(qp_average + enc.slice.filter_offset_b, 0, kIndexCount - 1);
    return {index_a, kAlpha[index_a], kBeta[index_b]};
}

// One direction's tC0 list: four segments for each of the four edges, each edge at its own indexA.
struct tc0_list {
    int16_t entries[16];
    bool any_filtered[4];
};

// Entry 4 * edge + segment holds one segment, so edge 2, segment 3 is entry 11. Strength 0 becomes
// the unfiltered marker, which lets a kernel run over an edge of mixed strengths; any_filtered
// lets filter_direction leave out kernels with nothing to do.
tc0_list make_tc0_list(const mb_record& record, int direction, const int (&index_a)[4]) {
    tc0_list list{};
    for (int edge = 0; edge < 4; ++edge) {
        list.any_filtered[edge] = false;
        for (int segment = 0; segment < 4; ++segment) {
            const int bs = record.edge_strengths[direction][edge][segment];
            list.entries[4 * edge + segment] = kTc0[bs][index_a[edge]];
            list.any_filtered[edge] |= bs != 0;
        }
    }
    return list;
}

struct plane_block {
    uint8_t* origin;
    int stride;
};

// The edges of one direction in one plane: the macroblock edge unless the picture ends there, then the inner ones.
enum class edge_plane { luma, chroma };

void filter_direction(const enc_context& enc, const mb_record& record, int direction, edge_plane kind,
                      const plane_block (&planes)[2], int plane_count, int own_qp, int neighbour_qp,
                      bool has_neighbour) {
    const bool chroma = kind == edge_plane::chroma;
    // The macroblock edge lies between two macroblocks and uses the mean of their QPs; inner edges
    // use the macroblock's own. With QPs 30 and 35 the outer edge works at 33 and the inner ones
    // at 30.
    const edge_thresholds outer = thresholds(enc, average_qp(own_qp, neighbour_qp));
    const edge_thresholds inner = thresholds(enc, own_qp);
    const int index_a[4] = {outer.index_a, inner.index_a, inner.index_a, inner.index_a};
    const tc0_list list = make_tc0_list(record, direction, index_a);

    deblock_kernel* mb_edge = nullptr;
    deblock_kernel* inner_edges = nullptr;
    if (direction == EDGE_VERTICAL) {
        mb_edge = chroma ? deblock_chroma_v_mb_edge : deblock_luma_v_mb_edge;
        inner_edges = chroma ? deblock_chroma_v_inner : deblock_luma_v_inner;
    } else {
        mb_edge = chroma ? deblock_chroma_h_mb_edge : deblock_luma_h_mb_edge;
        inner_edges = chroma ? deblock_chroma_h_inner : deblock_luma_h_inner;
    }
    // Chroma has one inner edge, where the luma edge at 8 samples lies.
    const bool inner_filtered =
        chroma ? list.any_filtered[2] : list.any_filtered[1] || list.any_filtered[2] || list.any_filtered[3];

    // The macroblock edge goes before the inner ones, because neighbouring edges touch common
    // samples and a decoder filters them in this order. At the picture border has_neighbour is
    // false and the kernel must not run, as it would reach samples outside the picture.
    if (has_neighbour && outer.filters() && list.any_filtered[0]) {
        // Both chroma planes share one set of strengths and thresholds, so one list serves them.
        for (int p = 0; p < plane_count; ++p)
            mb_edge(planes[p].origin, planes[p].stride, outer.alpha, outer.beta, list.entries);
    }
    if (inner.filters() && inner_filtered) {
        for (int p = 0; p < plane_count; ++p) {
            inner_edges(planes[p].origin, planes[p].stride, inner.alpha, inner.beta, list.entries);
        }
    }
}

void set_block_strengths(enc_context& enc, int block) {
    mb_record& current = *enc.mb.record;
    // Each block owns its left and top edge, so going through the 16 blocks covers the edges of
    // the macroblock once.
    for (const int direction : {EDGE_VERTICAL, EDGE_HORIZONTAL}) {
        const across_edge p = neighbour_across(enc, block, direction);
        strength_of(current, block, direction) =
            static_cast<uint8_t>(deblock_bs_edge(enc, current, current.blocks[block], p.mb, p.block, direction));
    }
}

}  // namespace

// Filtered samples matter only if later pictures predict from them or the caller receives the
// reconstruction; for other pictures the work is saved.
bool deblocking_needed(const enc_context& enc) {
    return enc.cur_picture->is(PIC_REFERENCE) || enc.params.pReconCallback != nullptr;
}

// Also answers for an encoder without a current picture, so the check can be made before
// deblock_mb dereferences it.
bool deblocking_applies(const enc_context& enc) {
    return enc.cur_picture && enc.cur_picture->is(PIC_DEBLOCKING) && deblocking_needed(enc);
}

// Expects strengths and neighbour QPs to be stored in the record already. Whether the picture is
// marked for filtering is not tested here; deblocking_applies answers that before the call.
void deblock_mb(const enc_context& enc, const mb_record& record) {
    if (!deblocking_needed(enc)) return;
    const picture& pic = *enc.cur_picture;
    const int width = pic.width_mbs();
    // Addresses run in raster order: at a width of 120, address 250 is column 10, row 2.
    const int column = record.address % width;
    const int row = record.address / width;
    const int stride = pic.rec_stride;
    const int chroma_stride = stride / 2;

    // The offset is 16 * (2 * stride + 10) for column 10, row 2: down 32 lines and across 160
    // samples. The second plane stays empty because luma passes a plane count of 1.
    const plane_block luma[2] = {{pic.rec_y + MB_SIZE * (row * stride + column), stride}, {}};
    const ptrdiff_t chroma_offset = CHROMA_MB_SIZE * (ptrdiff_t{row} * chroma_stride + column);
    const plane_block chroma[2] = {{pic.rec_u + chroma_offset, chroma_stride},
                                   {pic.rec_v + chroma_offset, chroma_stride}};

    const bool has_left = !record.is(MB_FLAG_FIRST_COLUMN);
    const bool has_top = !record.is(MB_FLAG_FIRST_ROW);
    // Vertical edges are filtered before horizontal ones in each plane, since the second step
    // works on the results of the first. Swapping them would make the reconstruction differ from
    // the decoder's. The neighbours' QPs come from copies in this record: the left and upper
    // macroblocks were coded earlier, so their own records have already left the window.
    filter_direction(enc, record, EDGE_VERTICAL, edge_plane::luma, luma, 1, record.qp.luma, record.left_qp.luma,
                     has_left);
    filter_direction(enc, record, EDGE_HORIZONTAL, edge_plane::luma, luma, 1, record.qp.luma, record.top_qp.luma,
                     has_top);
    filter_direction(enc, record, EDGE_VERTICAL, edge_plane::chroma, chroma, 2, record.qp.chroma, record.left_qp.chroma,
                     has_left);
    filter_direction(enc, record, EDGE_HORIZONTAL, edge_plane::chroma, chroma, 2, record.qp.chroma,
                     record.top_qp.chroma, has_top);
}

// The tests run from strongest to weakest and the first that holds decides. An inner edge of an
// inter macroblock whose block has 3 coefficients gets 2, even if the motion on both sides is
// equal. Block q belongs to the current macroblock and p lies across the edge; a missing p means
// the picture's border and gives 0.
int deblock_bs_edge(const enc_context& enc, const mb_record& q_mb, const mv_entry& q, const mb_record* p_mb,
                    const mv_entry* p, int direction) {
    if (!p || !p_mb) return 0;
    // Comparing addresses tells a macroblock edge from an inner one, so q_mb must be the very
    // record that p_mb points to for inner edges.
    const bool mb_edge = p_mb != &q_mb;
    if (q_mb.is(MB_FLAG_INTRA) || p_mb->is(MB_FLAG_INTRA)) {
        // Horizontal edges of field macroblocks are filtered less: their rows lie twice as far apart.
        return mb_edge && (!q_mb.is(MB_FLAG_FIELD) || direction == EDGE_VERTICAL) ? 4 : 3;
    }
    // Coefficients on one side are enough, because the residual alone can cause a visible step.
    if (q.coeff_count != 0 || p->coeff_count != 0) return 2;
    // A shortcut for the common case, which spares looking up the reference pictures.
    if (same_motion(p->motion, q.motion)) return 0;
    // Vectors of field macroblocks count field rows.
    const int vertical_limit = q_mb.is(MB_FLAG_FIELD) ? 2 : 4;
    return motion_strength(enc, *p, q, vertical_limit);
}

// Reads the blocks to the left and above as well, so their motion and coefficient counts must be
// final, along with this block's own.
void deblock_bs_block(enc_context& enc, int block) { set_block_strengths(enc, block); }

// Writes directly what deblock_bs_edge would return for an intra macroblock: 4 at the outer edges,
// or 3 at the top of a field macroblock, 3 inside, and 0 where the picture ends. No block needs to
// be examined.
void deblock_bs_intra(enc_context& enc) {
    mb_record& record = *enc.mb.record;
    const uint8_t left = enc.mb.neighbours.picture_left ? 4 : 0;
    const uint8_t top = !enc.mb.neighbours.picture_top ? 0 : record.is(MB_FLAG_FIELD) ? 3 : 4;
    for (int along = 0; along < 4; ++along) {
        record.edge_strengths[EDGE_VERTICAL][0][along] = left;
        record.edge_strengths[EDGE_HORIZONTAL][0][along] = top;
        for (int edge = 1; edge < 4; ++edge) {
            record.edge_strengths[EDGE_VERTICAL][edge][along] = 3;
            record.edge_strengths[EDGE_HORIZONTAL][edge][along] = 3;
        }
    }
}

// Meant for macroblocks without coefficients. Outer edges are still worked out in full, because
// the neighbour may be intra or have coefficients: beside an intra macroblock the left edge gets 4
// although this one is skipped.
void deblock_bs_inter(enc_context& enc) {
    mb_record& record = *enc.mb.record;
    // Without a residual, a macroblock whose blocks share one motion can be filtered only at its outer edges: P_Skip
    // always, B_Skip mostly.
    if (enc.slice.slice_type == SLICE_B && !shares_one_motion(record)) {
        for (int block = 0; block < LUMA_BLOCKS; ++block) set_block_strengths(enc, block);
        return;
    }
    // Unrolled, every edge's blocks are constants.
#pragma GCC unroll 4
    for (int along = 0; along < 4; ++along) {
        // The record may hold strengths from an earlier use, so the zeros have to be written.
        for (int edge = 1; edge < 4; ++edge) {
            record.edge_strengths[EDGE_VERTICAL][edge][along] = 0;
            record.edge_strengths[EDGE_HORIZONTAL][edge][along] = 0;
        }
        // Takes the blocks of the left column and of the top row; at along = 0 both are the corner
        // block, which has an edge in each direction.
        const int left_block = block_at(0, along);
        const int top_block = block_at(along, 0);
        for (const int direction : {EDGE_VERTICAL, EDGE_HORIZONTAL}) {
            const int block = direction == EDGE_VERTICAL ? left_block : top_block;
            const across_edge p = neighbour_across(enc, block, direction);
            strength_of(record, block, direction) =
                static_cast<uint8_t>(deblock_bs_edge(enc, record, record.blocks[block], p.mb, p.block, direction));
        }
    }
}

}  // namespace orbu
