/*
 * Turns the decided macroblock in enc.mb into CAVLC bits. The macroblock writers put mb_type
 * first, then the prediction data, then the residual, and cavlc_mb_writers at the end holds them
 * by mb_type. They share the record and the residual in enc.mb, and note in enc.mb.bits.residual
 * where the residual starts. A level that does not fit does not stop the writing: false travels up
 * from the block to the macroblock writer, and the caller then has to drop the bits.
 */
#include "h264/core/bitstream/cavlc_writer.h"

#include "h264/core/bitstream/cavlc_residual.h"
#include "h264/core/bitstream/cavlc_tables.h"
#include "h264/core/bitstream/mb_syntax.h"
#include "h264/core/bitstream/mb_writer.h"

namespace orbu {

namespace {

// A negative nC selects the chroma DC column of coeff_token. block_nc cannot return it, since it
// falls back to 0 without neighbours.
constexpr int kChromaDcNc = -1;

// Only a level that is too large counts as failure; any other result of cavlc_write_residual is
// success.
bool write_block(bs_writer& w, int nc, const int16_t* levels, const uint8_t* runs, int total, int max_coeff) {
    return cavlc_write_residual(w, nc, levels, runs, total, max_coeff) != CAVLC_LEVEL_TOO_LARGE;
}

void write_ref_idx(const enc_context& enc, bs_writer& w, const mv_entry& block, int list) {
    // te(v) depends on the largest index allowed, hence the count less 1. With two active
    // references the code is one inverted bit, so index 0 goes out as 1.
    bs_put_te(w, enc.lists.num_ref_idx_active(list) - 1, block.motion[list].ref);
}

void write_mvd(bs_writer& w, const mv_entry& block, int list) {
    const motion_vector mvd = mvd_of(block, list);
    bs_put_se(w, mvd.x);
    bs_put_se(w, mvd.y);
}

// coded_block_pattern through the codes of the macroblock's prediction (intra or inter, ITU-T H.264 Table 9-4),
// mb_qp_delta when anything is coded, and the residual: the tail of every macroblock but an Intra_16x16 one.
bool write_coded_residual(enc_context& enc, bs_writer& w, const uint8_t* cbp_codes) {
    const mb_record& rec = *enc.mb.record;
    // Bits 0 to 3 stand for the luma quadrants and the bits above for chroma 0 to 2, so the
    // largest pattern is 2 x 16 + 15 = 47, the last entry of the table.
    bs_put_ue(w, cbp_codes[rec.cbp & 0x3F]);
    if (rec.cbp == 0) {
        // cavlc_write_luma, which sets this mark otherwise, is not reached here. Without the line
        // the mark of an earlier macroblock would stay.
        enc.mb.bits.residual = w.bits_left;
        return true;
    }
    bs_put_se(w, rec.qp_delta);
    const bool luma = cavlc_write_luma(enc, w);
    // The chroma call stands to the left of && so that it runs even when luma has failed; the
    // other way round it would be skipped.
    return cavlc_write_chroma(enc, w) && luma;
}

// The partitions of a 16x16, 16x8 or 8x16 macroblock: references of list 0, of list 1, then the differences.
void write_partition_motion(const enc_context& enc, bs_writer& w, const int* first_blocks, int count) {
    const mb_record& rec = *enc.mb.record;
    for (int list = LIST_0; list < LIST_COUNT; ++list) {
        for (int p = 0; p < count; ++p) {
            const mv_entry& block = rec.blocks[first_blocks[p]];
            // A negative reference means that the partition does not use this list. Both loops
            // need the same test, because mb_type tells the decoder which partitions have a
            // reference and a difference.
            if (block.motion[list].ref >= 0) write_ref_idx(enc, w, block, list);
        }
    }
    for (int list = LIST_0; list < LIST_COUNT; ++list) {
        for (int p = 0; p < count; ++p) {
            const mv_entry& block = rec.blocks[first_blocks[p]];
            if (block.motion[list].ref >= 0) write_mvd(w, block, list);
        }
    }
}

// Serves quadrants with and without sub-partitions. The syntax wants all four sub_mb_type first,
// then the references of both lists, then the differences, so the loops cannot be merged.
bool write_8x8(enc_context& enc, bs_writer& w) {
    const mb_record& rec = *enc.mb.record;
    const slice_kind slice = enc.slice.slice_type;
    const int type = mb_type_code(enc, p8x8_ref0::where_possible);
    bs_put_ue(w, static_cast<uint32_t>(type));
    for (int q = 0; q < QUADRANTS; ++q) bs_put_ue(w, static_cast<uint32_t>(sub_mb_type_code(rec, q, slice)));
    // mb_type 4 in a P slice already says that all references are 0, so the decoder expects no
    // ref_idx and the whole loop is left out.
    const bool ref0 = slice == SLICE_P && type == 4;
    for (int list = LIST_0; list < LIST_COUNT && !ref0; ++list) {
        for (int q = 0; q < QUADRANTS; ++q) {
            const mv_entry& block = rec.blocks[first_block_of(q)];
            // The decoder derives the motion of a direct quadrant itself, so nothing is sent for
            // it even where its block holds a reference.
            if (!quadrant_is_direct(rec, q, slice) && block.motion[list].ref >= 0) write_ref_idx(enc, w, block, list);
        }
    }
    for (int list = LIST_0; list < LIST_COUNT; ++list) {
        for (int q = 0; q < QUADRANTS; ++q) {
            if (quadrant_is_direct(rec, q, slice) || rec.blocks[first_block_of(q)].motion[list].ref < 0) continue;
            const sub_partitions parts = sub_partitions_of(rec.mb_type == MB_8X8_SUB ? rec.sub_types[q] : SUB_8X8);
            // Each sub-partition sends the difference of its first block, while the reference was
            // sent once for the quadrant. An 8x4 quadrant sends those of its blocks 0 and 2.
            for (int s = 0; s < parts.count; ++s) write_mvd(w, rec.blocks[first_block_of(q) + parts.offsets[s]], list);
        }
    }
    return write_coded_residual(enc, w, cbp_code_inter_tab);
}

bool write_nothing(enc_context&, bs_writer&) { return true; }

}  // namespace

bool cavlc_write_luma(enc_context& enc, bs_writer& w) {
    // Kept as the room left, so the size of the residual is this value less w.bits_left after
    // writing.
    enc.mb.bits.residual = w.bits_left;
    const mb_record& rec = *enc.mb.record;
    const mb_residual& res = *enc.mb.residual;
    bool fits = true;
    for (int b = 0; b < LUMA_BLOCKS; ++b) {
        // A clear bit drops all four blocks of the quadrant. A pattern of 5 sends quadrants 0 and
        // 2, which is 8 blocks.
        if (!(rec.cbp & (1 << quadrant_of(b)))) continue;
        fits &= write_block(w, block_nc(enc.mb, b), res.levels[b], res.runs[b], rec.blocks[b].coeff_count, 16);
    }
    return fits;
}

bool cavlc_write_luma16x16(enc_context& enc, bs_writer& w) {
    enc.mb.bits.residual = w.bits_left;
    const mb_record& rec = *enc.mb.record;
    const mb_residual& res = *enc.mb.residual;
    // The DC block is sent even when it is empty and no AC follows. It takes its nC from block 0.
    bool fits =
        write_block(w, block_nc(enc.mb, 0), res.dc_levels[PLANE_Y], res.dc_runs[PLANE_Y], rec.dc_counts[PLANE_Y], 16);
    // Luma AC is all or nothing here, as mb_type has a single flag for it: any luma bit sends all
    // 16 blocks. They hold 15 coefficients each, because the DC went out above.
    if (rec.cbp & CBP_LUMA) {
        for (int b = 0; b < LUMA_BLOCKS; ++b) {
            fits &= write_block(w, block_nc(enc.mb, b), res.levels[b], res.runs[b], rec.blocks[b].coeff_count, 15);
        }
    }
    return fits;
}

bool cavlc_write_chroma(enc_context& enc, bs_writer& w) {
    const mb_record& rec = *enc.mb.record;
    const mb_residual& res = *enc.mb.residual;
    // 0 sends nothing, 1 only the DC blocks, 2 the DC and the AC blocks.
    const int chroma = rec.cbp >> 4;
    bool fits = true;
    if (chroma == 0) return true;
    // The DC blocks of both planes come before any AC block, so the planes cannot be written one
    // after the other.
    for (int plane = PLANE_CB; plane <= PLANE_CR; ++plane) {
        fits &= write_block(w, kChromaDcNc, res.dc_levels[plane], res.dc_runs[plane], rec.dc_counts[plane], 4);
    }
    if (chroma == 2) {
        for (int b = LUMA_BLOCKS; b < MB_BLOCKS; ++b) {
            fits &= write_block(w, block_nc(enc.mb, b), res.levels[b], res.runs[b], rec.blocks[b].coeff_count, 15);
        }
    }
    return fits;
}

// No coded_block_pattern is sent, since mb_type contains it. mb_qp_delta therefore goes out even
// when there is no AC, unlike in write_coded_residual.
bool cavlc_write_mb_i16x16(enc_context& enc, bs_writer& w) {
    const mb_record& rec = *enc.mb.record;
    bs_put_ue(w, static_cast<uint32_t>(mb_type_code(enc, p8x8_ref0::unused)));
    bs_put_ue(w, static_cast<uint32_t>(rec.chroma_mode));
    bs_put_se(w, rec.qp_delta);
    const bool luma = cavlc_write_luma16x16(enc, w);
    return cavlc_write_chroma(enc, w) && luma;
}

bool cavlc_write_mb_i4x4(enc_context& enc, bs_writer& w) {
    const mb_record& rec = *enc.mb.record;
    bs_put_ue(w, static_cast<uint32_t>(mb_type_code(enc, p8x8_ref0::unused)));
    for (int b = 0; b < LUMA_BLOCKS; ++b) {
        const int mode = rec.blocks[b].intra_mode;
        const int predicted = rec.blocks[b].predicted_intra_mode;
        if (mode == predicted) {
            bs_put_bit(w, 1);
        } else {
            // The predicted mode is ruled out here, so the eight others fit in 3 bits. With 2
            // predicted, mode 1 is sent as 1 and mode 5 as 4, to which the decoder adds 1 again
            // because 4 is not below 2. The value stays below 8, so the leading bit of the four is
            // the flag 0.
            bs_put_bits(w, static_cast<uint32_t>(mode < predicted ? mode : mode - 1), 4);  // flag 0, then u(3)
        }
    }
    bs_put_ue(w, static_cast<uint32_t>(rec.chroma_mode));
    return write_coded_residual(enc, w, cbp_code_intra_tab);
}

bool cavlc_write_mb_16x16(enc_context& enc, bs_writer& w) {
    bs_put_ue(w, static_cast<uint32_t>(mb_type_code(enc, p8x8_ref0::unused)));
    constexpr int kFirst[] = {0};
    write_partition_motion(enc, w, kFirst, 1);
    return write_coded_residual(enc, w, cbp_code_inter_tab);
}

bool cavlc_write_mb_16x8(enc_context& enc, bs_writer& w) {
    bs_put_ue(w, static_cast<uint32_t>(mb_type_code(enc, p8x8_ref0::unused)));
    // The second partition starts at block 8 in 16x8 and at block 4 in 8x16; besides mb_type this
    // is all that differs between the two shapes.
    const int first[] = {0, second_partition(enc.mb.record->mb_type)};
    write_partition_motion(enc, w, first, 2);
    return write_coded_residual(enc, w, cbp_code_inter_tab);
}

bool cavlc_write_mb_8x8(enc_context& enc, bs_writer& w) { return write_8x8(enc, w); }
bool cavlc_write_mb_8x8_sub(enc_context& enc, bs_writer& w) { return write_8x8(enc, w); }

bool cavlc_write_mb_direct(enc_context& enc, bs_writer& w) {
    // mb_type 0 of a B slice is direct prediction of the whole macroblock, so neither references
    // nor differences follow.
    bs_put_ue(w, 0);
    return write_coded_residual(enc, w, cbp_code_inter_tab);
}

// The position of an entry is its mb_type code, so the order has to follow mb_code.
const mb_writer cavlc_mb_writers[MB_CODE_COUNT] = {
    cavlc_write_mb_i16x16,
    cavlc_write_mb_i4x4,
    mb_write_pcm,
    cavlc_write_mb_16x16,
    cavlc_write_mb_16x8,
    cavlc_write_mb_16x8,
    cavlc_write_mb_8x8,
    nullptr,
    nullptr,
    cavlc_write_mb_8x8_sub,
    write_nothing,
    cavlc_write_mb_direct,
};

}  // namespace orbu
