/*
 * Prepares the state that coding one macroblock reads. mb_setup_context drives it: the neighbours
 * are looked up in the deblocking window, then position, search window and lambdas are set, then a
 * blank record is appended to the window, given its QPs and linked block by block to its
 * neighbours. The steps share enc.mb and must keep that order, since the lookup counts back from
 * the newest record and the record's flags and QPs read what the earlier steps stored. Which
 * neighbour a luma block has is settled at compile time in a table, so at run time only the
 * records behind it vary. The work buffers are created and freed separately from this
 * per-macroblock setup.
 */
#include "h264/core/macroblock/mb_context.h"

#include <algorithm>
#include <array>

#include "h264/analysis/sad_memo.h"
#include "h264/core/records/enc_context.h"
#include "h264/core/records/param_forms.h"
#include "h264/core/records/qp_tables.h"

namespace orbu {

namespace {

// Where a neighbouring luma sample lies (6.4.12): which macroblock, and its block there.
enum neighbour_mb { IN_CURRENT, IN_LEFT, IN_TOP, IN_TOP_LEFT, IN_TOP_RIGHT, OUTSIDE };

// `block` counts only when `mb` is not OUTSIDE; neighbour_block ignores it otherwise.
struct block_location {
    neighbour_mb mb;
    int block;
};

// Takes luma coordinates relative to the macroblock's corner, from -1 to 16 across and -1 to 15
// down as the table asks for them. Samples to the right are reachable only in the row above;
// beside or below the macroblock they lie in one that is coded later, hence OUTSIDE.
constexpr block_location locate(int x, int y) {
    const neighbour_mb mb = x < 0    ? (y < 0    ? IN_TOP_LEFT
                                        : y < 16 ? IN_LEFT
                                                 : OUTSIDE)
                            : x < 16 ? (y < 0    ? IN_TOP
                                        : y < 16 ? IN_CURRENT
                                                 : OUTSIDE)
                                     : (y < 0 ? IN_TOP_RIGHT : OUTSIDE);
    // Adding 16 before masking wraps -1 to 15 and 16 to 0. The left neighbour of the sample at (0,
    // 4) is (-1, 4), which becomes column 3, row 1 of the left macroblock.
    return {mb, block_at(((x + 16) & 15) / 4, ((y + 16) & 15) / 4)};
}

// The position of a luma block in decoding order, so that a block inside the macroblock is known to be coded.
constexpr bool coded_before(int neighbour, int block) { return neighbour < block; }

// Neighbours A, B, C and D of each luma block (6.4.11.4), located once. A block of the current macroblock that is
// not yet coded counts as outside.
struct block_neighbourhood {
    block_location a;
    block_location b;
    block_location c;
    block_location d;
};

// Blocks of other macroblocks pass unchanged, since those are either wholly coded or have no
// record. Block 3 lies at (4, 4), so its neighbour C is the sample (8, 3) in block 4; 4 is not
// before 3, and C becomes OUTSIDE.
constexpr block_location coded_location(block_location at, int block) {
    return at.mb == IN_CURRENT && !coded_before(at.block, block) ? block_location{OUTSIDE, 0} : at;
}

// C is taken at x + 4, just past the block's top right corner, and D at the sample diagonally
// above its top left one. For the block at (12, 0), C is (16, -1) in the top right macroblock; for
// the one at (12, 4) it is (16, 3), which is OUTSIDE.
constexpr std::array<block_neighbourhood, LUMA_BLOCKS> kNeighbourhoods = [] {
    std::array<block_neighbourhood, LUMA_BLOCKS> table{};
    for (int block = 0; block < LUMA_BLOCKS; ++block) {
        const int x = block_x(block);
        const int y = block_y(block);
        table[block] = {coded_location(locate(x - 1, y), block), coded_location(locate(x, y - 1), block),
                        coded_location(locate(x + 4, y - 1), block), coded_location(locate(x - 1, y - 1), block)};
    }
    return table;
}();

// Without rate control data the QP counts as 0. The result is not clamped here, so callers clamp
// it before they index a table.
int picture_qp(const picture& pic) { return pic.rc_info ? pic.rc_info->qp : 0; }

// Addresses grow in coding order, so a record below the slice's first macroblock belongs to an
// earlier slice. Null passes through.
const mb_record* within_slice(const mb_record* rec, int first_mb) {
    return rec && rec->address >= first_mb ? rec : nullptr;
}

// The macroblock `distance` addresses before `address`, when the window still holds it.
const mb_record* record_back(const deblock_window& window, int distance, int address) {
    // The window counts in records, not addresses, so the address is compared as well: a record at
    // that distance which is not the wanted macroblock gives null.
    const mb_record* rec = window.back(distance);
    return rec && rec->address == address - distance ? rec : nullptr;
}

// Indexed by neighbour_mb, so initialisers must list the records in the order of that enum. The
// slot for OUTSIDE holds null, which lets neighbour_block treat it like any other missing
// macroblock.
struct neighbour_records {
    const mb_record* by_location[OUTSIDE + 1];
};

const mv_entry* neighbour_block(const neighbour_records& n, block_location at) {
    const mb_record* rec = n.by_location[at.mb];
    return rec ? &rec->blocks[at.block] : nullptr;
}

// `all` and `intra` differ only in the neighbours that intra prediction must not use. The block
// pointers come from `all`, because motion and coefficient counts of such neighbours still matter,
// while the availability bits come from `intra`. A block can therefore have a `top` pointer
// without AVAIL_TOP.
void setup_luma_blocks(mb_context& mb, const neighbour_records& all, const neighbour_records& intra) {
    mb_record& rec = *mb.record;
    // Unrolled, every block's neighbourhood is a constant.
#pragma GCC unroll 16
    for (int block = 0; block < LUMA_BLOCKS; ++block) {
        const auto& [a, b, c, d] = kNeighbourhoods[block];
        mb_block_desc& desc = mb.blocks[block];
        desc.entry = &rec.blocks[block];
        desc.left = neighbour_block(all, a);
        desc.top = neighbour_block(all, b);
        desc.top_right = neighbour_block(all, c);
        desc.top_left = neighbour_block(all, d);
        // The intra records are those of the others that intra prediction may use.
        desc.intra_avail = bits_if(intra.by_location[b.mb] != nullptr, AVAIL_TOP) |
                           bits_if(intra.by_location[a.mb] != nullptr, AVAIL_LEFT) |
                           bits_if(intra.by_location[d.mb] != nullptr, AVAIL_TOP_LEFT) |
                           bits_if(intra.by_location[c.mb] != nullptr, AVAIL_TOP_RIGHT);
    }
}

// 4x4 chroma blocks in raster order within each plane; neighbours only to the left and above.
void setup_chroma_blocks(mb_context& mb) {
    mb_record& rec = *mb.record;
    const mb_neighbours& n = mb.neighbours;
    for (int plane = PLANE_CB; plane <= PLANE_CR; ++plane) {
        const int first = first_chroma_block(plane);
        for (int j = 0; j < CHROMA_BLOCKS; ++j) {
            mb_block_desc& desc = mb.blocks[first + j];
            // Leaves top_right and top_left null, as chroma blocks have no such neighbours.
            desc = {};
            desc.entry = &rec.blocks[first + j];
            // Blocks 0 and 1 form the upper row, 2 and 3 the lower. Block 2 takes its left
            // neighbour from block 3 of the left macroblock, and its top neighbour from block 0 of
            // its own.
            desc.left = (j & 1) ? &rec.blocks[first + j - 1] : n.left ? &n.left->blocks[first + j + 1] : nullptr;
            desc.top = (j & 2) ? &rec.blocks[first + j - 2] : n.top ? &n.top->blocks[first + j + 2] : nullptr;
            desc.intra_avail = bits_if(desc.top != nullptr, AVAIL_TOP) | bits_if(desc.left != nullptr, AVAIL_LEFT);
        }
    }
}

// A record before its macroblock is decided: no type, no motion, and DC for the intra 4x4 modes that neighbours read.
constexpr mb_record kBlankRecord = [] {
    mb_record rec{};
    rec.mb_type = MB_NONE;
    for (sub_code& sub : rec.sub_types) sub = SUB_NONE;
    for (mv_entry& block : rec.blocks) {
        for (list_motion& motion : block.motion) motion.ref = NO_REFERENCE;
        block.intra_mode = block.predicted_intra_mode = I4X4_DC;
    }
    return rec;
}();

// In a picture 11 macroblocks wide, address 21 is column 10 of row 1 and so gets the last-column
// flag. A picture one macroblock wide sets both column flags.
uint32_t position_flags(int address, int width_mbs, int height_mbs) {
    const int column = address % width_mbs;
    const int row = address / width_mbs;
    return bits_if(row == 0, MB_FLAG_FIRST_ROW) | bits_if(column == 0, MB_FLAG_FIRST_COLUMN) |
           bits_if(column == width_mbs - 1, MB_FLAG_LAST_COLUMN) | bits_if(row == height_mbs - 1, MB_FLAG_LAST_ROW);
}

// `qp` indexes the tables directly and must lie in 0 to MAX_QP; both callers clamp it.
void set_lambdas(mb_context& mb, int qp) {
    mb.lambda_me = lambda_me_tab[qp];
    mb.lambda_sad = lambda_sad_tab[qp];
    mb.lambda_rd = lambda_rd_tab[qp];
}

}  // namespace

void mb_setup_position(enc_context& enc, int address) {
    const picture& pic = *enc.cur_picture;
    mb_context& mb = enc.mb;
    const int width_mbs = pic.width_mbs();
    mb.address = address;
    mb.info = &pic.mb_infos[address];
    // The two fields of a frame share one rate control array, with the bottom field's entries
    // after the mb_count entries of the top field.
    mb.rc_entry =
        pic.rc_info ? &pic.rc_info->mb_entries[address + (pic.is(PIC_BOTTOM_FIELD) ? pic.mb_count : 0)] : nullptr;
    mb.x = address % width_mbs * MB_SIZE;
    mb.y = address / width_mbs * MB_SIZE;
    mb.src_stride = pic.src_stride;
    mb.rec_stride = pic.rec_stride;
    mb.luma_offset = ptrdiff_t{mb.y} * mb.rec_stride + mb.x;
    // mb.y is a multiple of 16, so the added 1 is lost in the division: 16 gives 17 / 2 = 8, the
    // chroma row.
    mb.chroma_offset = ptrdiff_t{(mb.y + 1) / 2} * (mb.rec_stride / 2) + mb.x / 2;
    const ptrdiff_t src_luma = ptrdiff_t{mb.y} * mb.src_stride + mb.x;
    const ptrdiff_t src_chroma = ptrdiff_t{(mb.y + 1) / 2} * (mb.src_stride / 2) + mb.x / 2;
    mb.src[PLANE_Y] = pic.src_y + src_luma;
    mb.src[PLANE_CB] = pic.src_u ? pic.src_u + src_chroma : nullptr;
    mb.src[PLANE_CR] = pic.src_v ? pic.src_v + src_chroma : nullptr;
    mb.rec[PLANE_Y] = pic.rec_y + mb.luma_offset;
    mb.rec[PLANE_CB] = pic.rec_u + mb.chroma_offset;
    mb.rec[PLANE_CR] = pic.rec_v + mb.chroma_offset;
}

void mb_setup_neighbours(enc_context& enc, int address) {
    mb_setup_position(enc, address);
    const picture& pic = *enc.cur_picture;
    mb_context& mb = enc.mb;
    const reference_lists& lists = enc.lists;
    mb.preanalysis_ref = nullptr;
    // preanalysis_ref stays null when list 0 has nothing to search.
    if (lists.search_refs_l0 > 0) {
        const picture& ref = *lists.ref_list0[0];
        // The weighted plane is addressed from the start of its padding, so pad_y rows and pad_x
        // samples are added; ref_luma starts from rec_y, where the picture itself begins.
        mb.preanalysis_ref =
            ref.weights.present && enc.store.weighted_plane
                ? enc.store.weighted_plane + ptrdiff_t{pic.pad_y + mb.y} * pic.rec_stride + pic.pad_x + mb.x
                : mb.ref_luma(ref);
    }
    // A provisional value from the picture's QP alone. Under mb_setup_context, set_quantisers
    // replaces it once the macroblock's own offset is counted.
    set_lambdas(mb, std::clamp(picture_qp(pic), 0, MAX_QP));

    // Vectors reach mv_margin samples past the picture, and vertically no further than the level allows.
    const int range = enc.params.nMaxMotionRange;
    // A max_vertical_range of 0 or less means that the level sets no limit of its own.
    const int vertical = std::min(range, enc.sps.max_vertical_range > 0 ? enc.sps.max_vertical_range : range);
    mb.window.min_x = -std::min(range, mv_margin + mb.x);
    mb.window.min_y = -std::min(vertical, mv_margin + mb.y);
    // At x = 160 in a picture 176 wide, 176 - 160 - 16 leaves 0, so the vector may go right by
    // mv_margin at most, or by the range if that is smaller.
    mb.window.max_x = std::min(range, pic.width - mb.x + mv_margin - MB_SIZE);
    mb.window.max_y = std::min(vertical, pic.height - mb.y + mv_margin - MB_SIZE);
}

namespace {

// The macroblocks beside this one, in the picture and within its slice. The window holds the picture's macroblocks
// in address order, the newest last.
void find_neighbours(enc_context& enc, int address, uint32_t position) {
    const int width_mbs = enc.cur_picture->width_mbs();
    const int first_mb = enc.slice.first_mb;
    const bool first_row = position & MB_FLAG_FIRST_ROW;
    const bool first_column = position & MB_FLAG_FIRST_COLUMN;
    const bool last_column = position & MB_FLAG_LAST_COLUMN;
    // The edge test has to come before the lookup, because addresses run on from row to row. With
    // 11 macroblocks a row, address 22 is in column 0, and one back is 21, at the far end of the
    // row above; the address check in record_back would accept it.
    auto coded = [&](bool exists, int distance) {
        return exists ? record_back(enc.unfiltered, distance, address) : nullptr;
    };
    mb_neighbours& n = enc.mb.neighbours;
    n = {};
    n.picture_left = coded(!first_column, 1);
    n.picture_top = coded(!first_row, width_mbs);
    n.left = within_slice(n.picture_left, first_mb);
    n.top = within_slice(n.picture_top, first_mb);
    n.top_left = within_slice(coded(!first_row && !first_column, width_mbs + 1), first_mb);
    n.top_right = within_slice(coded(!first_row && !last_column, width_mbs - 1), first_mb);
    // Unlike `left`, this needs no column test: at the start of a row it is the last macroblock of
    // the row above.
    n.previous = within_slice(record_back(enc.unfiltered, 1, address), first_mb);
}

// The macroblock's record, appended to the window: its address, its place and the neighbours it has.
mb_record& start_record(enc_context& enc, int address, uint32_t position) {
    const picture& pic = *enc.cur_picture;
    const mb_neighbours& n = enc.mb.neighbours;
    mb_record& rec = *deblock_window_append(enc);
    // Copying the whole blank record clears whatever the slot held before.
    rec = kBlankRecord;
    enc.mb.record = &rec;
    rec.address = address;
    // The picture's flags are copied in at their own bit positions. The HAS flags follow the
    // slice's neighbours, not the picture's, so a macroblock under a slice boundary has no
    // MB_FLAG_HAS_TOP.
    rec.flags = uint32_t{address & 1 ? MB_FLAG_BOTTOM_OF_PAIR : MB_FLAG_TOP_OF_PAIR} |
                (pic.pic_flags & (PIC_CABAC | PIC_DEBLOCKING | PIC_FIELD)) |
                bits_if(enc.mb.info->is_field, MB_FLAG_FIELD) | position | bits_if(n.top != nullptr, MB_FLAG_HAS_TOP) |
                bits_if(n.left != nullptr, MB_FLAG_HAS_LEFT) | bits_if(n.top_left != nullptr, MB_FLAG_HAS_TOP_LEFT) |
                bits_if(n.top_right != nullptr, MB_FLAG_HAS_TOP_RIGHT);
    return rec;
}

// The macroblock's QPs, from the picture's and rate control's offset, and the lambdas that follow from them.
void set_quantisers(enc_context& enc, mb_record& rec) {
    mb_context& mb = enc.mb;
    // With a picture QP of 30 and an offset of -4 the macroblock gets 26; in a slice whose QP is
    // 30, qp_delta is then -4. The delta is against the slice, not the previous macroblock.
    const int qp = std::clamp(picture_qp(*enc.cur_picture) + (mb.rc_entry ? mb.rc_entry->qp_offset : 0), 0, MAX_QP);
    const int chroma_offset = chroma_qp_index_offset(enc.params);
    rec.qp = {uint8_t(qp), uint8_t(chroma_qp_for(qp, chroma_offset))};
    rec.qp_delta = int8_t(qp - enc.slice.qp);
    set_lambdas(mb, qp);
    mb.lambda_chroma_rd = lambda_rd_tab[rec.qp.chroma];
    // Taken from the picture's neighbours, since edges between slices can be filtered too.
    if (mb.neighbours.picture_top) rec.top_qp = mb.neighbours.picture_top->qp;
    if (mb.neighbours.picture_left) rec.left_qp = mb.neighbours.picture_left->qp;
}

// Each block's neighbours, and which neighbours intra prediction may use: constrained intra prediction sees inter
// macroblocks as absent.
void setup_blocks(enc_context& enc, const mb_record& rec) {
    mb_context& mb = enc.mb;
    const mb_neighbours& n = mb.neighbours;
    const bool constrained = enc.params.isConstrainedIntraPrediction != 0;
    auto usable = [constrained](const mb_record* r) {
        // Without the constraint, or for an intra neighbour, the record is kept as it is. The
        // current macroblock is not passed through this test, so its own earlier blocks remain
        // usable.
        return r && !(constrained && r->is(MB_FLAG_INTER)) ? r : nullptr;
    };
    const neighbour_records all = {{&rec, n.left, n.top, n.top_left, n.top_right, nullptr}};
    const neighbour_records intra = {
        {&rec, usable(n.left), usable(n.top), usable(n.top_left), usable(n.top_right), nullptr}};
    setup_luma_blocks(mb, all, intra);
    setup_chroma_blocks(mb);
    mb.intra_avail = bits_if(intra.by_location[IN_TOP] != nullptr, AVAIL_TOP) |
                     bits_if(intra.by_location[IN_LEFT] != nullptr, AVAIL_LEFT) |
                     bits_if(intra.by_location[IN_TOP_LEFT] != nullptr, AVAIL_TOP_LEFT) |
                     bits_if(intra.by_location[IN_TOP_RIGHT] != nullptr, AVAIL_TOP_RIGHT);
}

}  // namespace

void mb_setup_context(enc_context& enc, int address) {
    const picture& pic = *enc.cur_picture;
    const uint32_t position = position_flags(address, pic.width_mbs(), pic.height_mbs());
    // Has to precede start_record: until the append, one record back is the previous macroblock.
    find_neighbours(enc, address, position);
    mb_setup_neighbours(enc, address);

    // The held samples and direct motion belong to the previous macroblock; left marked as valid,
    // they could be taken for this one's.
    enc.mb.trial.has_luma = false;
    enc.mb.trial.has_chroma = false;
    enc.mb.direct.known = false;

    mb_record& rec = start_record(enc, address, position);
    set_quantisers(enc, rec);
    setup_blocks(enc, rec);
}

int mb_buffers_create(enc_context& enc) {
    mb_context& mb = enc.mb;
    mb.pred_buf = static_cast<uint8_t*>(mem_alloc_zeroed(PRED_BUF_SIZE, enc.memory));
    mb.residual = mem_alloc_array<mb_residual>(1, enc.memory);
    mb.hpel_row = mem_alloc_array<int16_t>(size_t(enc.geometry.plane_stride), enc.memory);
    mb.sad_memo = mem_alloc_array<me_sad_memo>(1, enc.memory);
    // The results are checked together at the end, so a failure leaves the buffers that were
    // obtained in `mb` for mb_buffers_free to release.
    return mb.pred_buf && mb.residual && mb.hpel_row && mb.sad_memo ? ORBU_OK : ORBU_ERR_OUT_OF_MEMORY;
}

void mb_buffers_free(mb_context& mb) {
    mem_free_aligned(mb.pred_buf);
    mem_free_aligned(mb.residual);
    mem_free_aligned(mb.hpel_row);
    mem_free_aligned(mb.sad_memo);
    // Clearing the pointers keeps a released buffer from being reached through `mb`.
    mb.pred_buf = nullptr;
    mb.residual = nullptr;
    mb.hpel_row = nullptr;
    mb.sad_memo = nullptr;
}

}  // namespace orbu
