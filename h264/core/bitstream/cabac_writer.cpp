/*
 * Turns the record of one macroblock into arithmetic-coded bins. A writer chosen from the table at
 * the end sends the macroblock type, then the prediction data, then the coefficients, and the
 * helpers pass each bin to the engine state in enc.cabac. Context numbers come from neighbouring
 * macroblock records and from elements already sent, so the current record and its neighbours must
 * be complete before a writer runs. The order of calls is the order of the syntax, and contexts
 * adapt as they are used, so a bin that is moved, dropped or given another context makes the bins
 * after it decode wrongly.
 */
#include "h264/core/bitstream/cabac_writer.h"

#include <cstdlib>

#include "h264/core/bitstream/cabac_encoder.h"
#include "h264/core/bitstream/mb_syntax.h"
#include "h264/core/bitstream/mb_writer.h"

namespace orbu {

namespace {

// ctxIdxOffset of each syntax element (Table 9-34).
enum : int {
    CTX_MB_TYPE_I = 3,
    CTX_MB_SKIP_P = 11,
    CTX_MB_TYPE_P = 14,
    CTX_MB_TYPE_P_INTRA = 17,
    CTX_SUB_MB_TYPE_P = 21,
    CTX_MB_SKIP_B = 24,
    CTX_MB_TYPE_B = 27,
    CTX_MB_TYPE_B_INTRA = 32,
    CTX_SUB_MB_TYPE_B = 36,
    // Each mvd component owns seven contexts, three for the first bin and four for later ones, so
    // 40 + 7 = 47 starts the y component and 47 + 7 = 54 starts ref_idx.
    CTX_MVD_X = 40,
    CTX_MVD_Y = 47,
    CTX_REF_IDX = 54,
    CTX_MB_QP_DELTA = 60,
    CTX_CHROMA_PRED_MODE = 64,
    CTX_PREV_INTRA4X4 = 68,
    CTX_REM_INTRA4X4 = 69,
    CTX_MB_FIELD = 70,
    CTX_CBP_LUMA = 73,
    CTX_CBP_CHROMA = 77,
    // Four contexts for each of the five block categories, 85 to 104.
    CTX_CODED_BLOCK_FLAG = 85,
    // A map takes 61 contexts: the last category offset, 47, plus the 14 flags of a 15-coefficient
    // block. Hence 105 + 61 = 166 and 166 + 61 = 227.
    CTX_SIGNIFICANT = 105,
    CTX_LAST = 166,
    CTX_ABS_LEVEL = 227,
    // Field macroblocks use separate maps of the same size; 338 + 61 = 399 ends exactly at
    // CABAC_CONTEXTS.
    CTX_SIGNIFICANT_FIELD = 277,
    CTX_LAST_FIELD = 338,
};

// ctxBlockCatOffset by category.
constexpr int kSignificanceOffset[] = {0, 15, 29, 44, 47};
// A category has five contexts for the first bin of a level and five for the later bins. Chroma DC
// stops at 5 + 3 and so needs only nine, which is why 39 follows 30.
constexpr int kLevelOffset[] = {0, 10, 20, 30, 39};

// The bins are right-aligned in value and sent from bit length - 1 down, so leading zeros count:
// {0b100, 3} goes out as 1, 0, 0.
struct bin_string {
    uint32_t value;
    int length;
};

// sub_mb_type of B slices (Table 9-38).
constexpr bin_string kBSubTypeBins[] = {{0b0, 1},      {0b100, 3},   {0b101, 3},    {0b11000, 5},  {0b11001, 5},
                                        {0b11010, 5},  {0b11011, 5}, {0b111000, 6}, {0b111001, 6}, {0b111010, 6},
                                        {0b111011, 6}, {0b11110, 5}, {0b11111, 5}};

void decide(enc_context& enc, bs_writer& w, int ctx, int bin) { cabac_encode_decision(enc.cabac, ctx, bin, w); }

// False for an absent neighbour too, so a caller that counts neighbours not skipped has to test
// for null itself.
bool is_skipped(const mb_record* rec) { return rec && rec->is(MB_FLAG_SKIPPED); }

// The exp-Golomb code of order k in bypass bins (9.3.2.3).
void encode_exp_golomb(enc_context& enc, bs_writer& w, uint32_t value, int k) {
    // Each 1 bin takes 2^k off the value and widens the suffix by a bit. With k = 3, 20 gives a 1
    // and leaves 12 with k = 4; 12 is below 16, so a 0 and the four bits 1100 follow.
    while (value >= (1u << k)) {
        cabac_encode_bypass(enc.cabac, 1, w);
        value -= 1u << k;
        ++k;
    }
    cabac_encode_bypass(enc.cabac, 0, w);
    cabac_encode_bypass_bits(enc.cabac, value, k, w);
}

// The Intra 16x16, Intra 4x4 or I_PCM part of mb_type, with the contexts of its slice type. In I slices the first
// context depends on the neighbours; in the others each slice type has its own suffix contexts.
struct intra_type_contexts {
    int first;
    int luma;
    int chroma;
    int chroma_ac;
    int mode_high;
    int mode_low;
};

// The record must be intra, since whatever is neither Intra 4x4 nor I_PCM is written as Intra
// 16x16. That type carries the luma and chroma pattern and the prediction mode itself, so no
// coded_block_pattern follows it.
void write_intra_type(enc_context& enc, bs_writer& w, const intra_type_contexts& ctx) {
    const mb_record& rec = *enc.mb.record;
    if (rec.mb_type == MB_I4X4) {
        decide(enc, w, ctx.first, 0);
        return;
    }
    decide(enc, w, ctx.first, 1);
    if (rec.mb_type == MB_PCM) {
        // The terminate bin separates I_PCM (1) from Intra 16x16 (0).
        cabac_encode_terminate(enc.cabac, 1, w);
        return;
    }
    cabac_encode_terminate(enc.cabac, 0, w);
    // Chroma sits above the four luma bits: 0 for none, 1 for DC only, 2 for DC and AC. With cbp
    // 0x20 and mode 2 the remaining bins are 0, 1, 1, 1, 0.
    const int chroma = rec.cbp >> 4;
    decide(enc, w, ctx.luma, (rec.cbp & CBP_LUMA) != 0);
    decide(enc, w, ctx.chroma, chroma != 0);
    if (chroma != 0) decide(enc, w, ctx.chroma_ac, chroma == 2);
    decide(enc, w, ctx.mode_high, rec.intra16x16_mode >> 1);
    decide(enc, w, ctx.mode_low, rec.intra16x16_mode & 1);
}

bool is_intra_type(mb_code type) { return type == MB_I4X4 || type == MB_I16X16 || type == MB_PCM; }

void write_mb_type_i(enc_context& enc, bs_writer& w) {
    const mb_neighbours& n = enc.mb.neighbours;
    // Each neighbour that is present and not Intra 4x4 adds 1, so the first bin uses context 3, 4
    // or 5.
    const int inc = (n.left && n.left->mb_type != MB_I4X4) + (n.top && n.top->mb_type != MB_I4X4);
    write_intra_type(enc, w,
                     {CTX_MB_TYPE_I + inc, CTX_MB_TYPE_I + 3, CTX_MB_TYPE_I + 4, CTX_MB_TYPE_I + 5, CTX_MB_TYPE_I + 6,
                      CTX_MB_TYPE_I + 7});
}

void write_mb_type_p(enc_context& enc, bs_writer& w) {
    const mb_code type = enc.mb.record->mb_type;
    if (is_intra_type(type)) {
        // A 1 announces an intra type, whose own bins follow with the suffix contexts.
        decide(enc, w, CTX_MB_TYPE_P, 1);
        constexpr int s = CTX_MB_TYPE_P_INTRA;
        write_intra_type(enc, w, {s, s + 1, s + 2, s + 2, s + 3, s + 3});
        return;
    }
    decide(enc, w, CTX_MB_TYPE_P, 0);
    // The context of bin 2 depends on bin 1. kBin2After1 is 14 + 3 = 17, the same context as
    // CTX_MB_TYPE_P_INTRA, so both uses adapt one shared state.
    constexpr int kBin1 = CTX_MB_TYPE_P + 1, kBin2After0 = CTX_MB_TYPE_P + 2, kBin2After1 = CTX_MB_TYPE_P + 3;
    switch (type) {
        case MB_16X16: decide(enc, w, kBin1, 0), decide(enc, w, kBin2After0, 0); break;
        case MB_16X8: decide(enc, w, kBin1, 1), decide(enc, w, kBin2After1, 1); break;
        case MB_8X16: decide(enc, w, kBin1, 1), decide(enc, w, kBin2After1, 0); break;
        // Both 8x8 macroblock types end here; they differ only in the sub_mb_type elements that
        // follow.
        default: decide(enc, w, kBin1, 0), decide(enc, w, kBin2After0, 1); break;
    }
}

// Null gives false, so the context sum in write_mb_type_b checks presence first; otherwise a
// missing neighbour would count as one that is not direct.
bool is_direct_or_skip(const mb_record* rec) { return rec && (rec->mb_type == MB_DIRECT || rec->is(MB_FLAG_SKIPPED)); }

void write_mb_type_b(enc_context& enc, bs_writer& w) {
    const mb_neighbours& n = enc.mb.neighbours;
    const int inc = (n.left && !is_direct_or_skip(n.left)) + (n.top && !is_direct_or_skip(n.top));
    const mb_code type = enc.mb.record->mb_type;
    if (type == MB_DIRECT) {
        decide(enc, w, CTX_MB_TYPE_B + inc, 0);
        return;
    }
    decide(enc, w, CTX_MB_TYPE_B + inc, 1);
    // Bin 1, bin 2 after a 1, and every later bin.
    constexpr int kBin1 = CTX_MB_TYPE_B + 3, kBin2After1 = CTX_MB_TYPE_B + 4, kLater = CTX_MB_TYPE_B + 5;
    // -1 marks an intra type, which is written as a prefix and then its own bins, and keeps
    // mb_type_code from being called for it.
    const int code = is_intra_type(type) ? -1 : mb_type_code(enc, p8x8_ref0::unused);
    if (code == 1 || code == 2) {  // B_L0_16x16, B_L1_16x16
        decide(enc, w, kBin1, 0);
        decide(enc, w, kLater, code - 1);
        return;
    }
    decide(enc, w, kBin1, 1);
    // The rest of Table 9-37: four bins for codes 3 to 11, the intra prefix and B_8x8, five for codes 12 to 21.
    bin_string bins;
    if (code < 0) {
        bins = {0b1101, 4};
    } else if (code <= 10) {
        // Codes 3 to 10 become 0000 to 0111. Code 10 is sent as 1, 1, 0, 1, 1, 1, counting the two
        // bins already written.
        bins = {static_cast<uint32_t>(code - 3), 4};
    } else if (code == 11) {
        bins = {0b1110, 4};
    } else if (code == 22) {
        bins = {0b1111, 4};
    } else {
        // Codes 12 to 21 become 10000 to 11001. Starting at 16 keeps them clear of the four-bin
        // strings 1101, 1110 and 1111.
        bins = {static_cast<uint32_t>(code + 4), 5};
    }
    // Only the first of these bins has its own context; the remaining length - 1 share kLater,
    // which is 32 and so also the first context of the intra suffix.
    decide(enc, w, kBin2After1, (bins.value >> (bins.length - 1)) & 1);
    cabac_encode_decisions(enc.cabac, kLater, bins.value, bins.length - 1, w);
    constexpr int s = CTX_MB_TYPE_B_INTRA;
    if (code < 0) write_intra_type(enc, w, {s, s + 1, s + 2, s + 2, s + 3, s + 3});
}

// The macroblock holding a luma block's neighbour, and that neighbour's quadrant there.
struct neighbour_block {
    // Either pointer may be null. When both are set, entry has to point into rec->blocks, because
    // quadrant() recovers the block index by subtracting the two.
    const mb_record* rec;
    const mv_entry* entry;

    bool present() const { return rec && entry; }
    int quadrant() const { return quadrant_of(static_cast<int>(entry - rec->blocks)); }
};

neighbour_block left_of(const enc_context& enc, int block) {
    return {enc.mb.record_left_of(block), enc.mb.blocks[block].left};
}
neighbour_block above(const enc_context& enc, int block) {
    return {enc.mb.record_above(block), enc.mb.blocks[block].top};
}

// Needs a present neighbour, as it dereferences rec at once. Direct and skipped blocks have motion
// that was derived and not sent, so the callers count it as 0 whatever the entry holds. In an 8x8
// macroblock this is decided for each quadrant.
bool neighbour_is_direct(const enc_context& enc, const neighbour_block& n) {
    return n.rec->is(MB_FLAG_SKIPPED) || n.rec->mb_type == MB_DIRECT ||
           ((n.rec->mb_type == MB_8X8 || n.rec->mb_type == MB_8X8_SUB) &&
            quadrant_is_direct(*n.rec, n.quadrant(), enc.slice.slice_type));
}

int ref_idx_term(const enc_context& enc, const neighbour_block& n, int list) {
    if (!n.present() || neighbour_is_direct(enc, n)) return 0;
    return n.entry->motion[list].ref > 0;
}

enum class mvd_component { x, y };

int abs_mvd(const enc_context& enc, const neighbour_block& n, int list, mvd_component component) {
    // A neighbour that does not use this list has a negative ref and contributes nothing; its
    // stored vector is not looked at.
    if (!n.present() || neighbour_is_direct(enc, n) || n.entry->motion[list].ref < 0) return 0;
    const motion_vector d = mvd_of(*n.entry, list);
    return std::abs(component == mvd_component::y ? d.y : d.x);
}

// A 4x4 block's coded_block_flag as a neighbour sees it. An absent neighbour counts as coded around intra macroblocks.
int block_flag_term(const enc_context& enc, const mb_record* rec, const mv_entry* entry) {
    // An absent neighbour, by contrast, gives 1 or 0 according to the current macroblock's type,
    // not a fixed value.
    if (!rec || !entry) return enc.mb.record->is(MB_FLAG_INTRA);
    if (rec->mb_type == MB_PCM) return 1;
    return block_is_coded(*rec, *entry) && entry->coeff_count != 0;
}

int dc_flag_term(const enc_context& enc, const mb_record* rec, int plane) {
    if (!rec) return enc.mb.record->is(MB_FLAG_INTRA);
    if (rec->mb_type == MB_PCM) return 1;
    if (rec->is(MB_FLAG_SKIPPED)) return 0;
    // Only Intra 16x16 has a separate luma DC block, so a neighbour of another type gives 0 even
    // if its luma is coded.
    if (plane == PLANE_Y) return rec->mb_type == MB_I16X16 && rec->dc_counts[PLANE_Y] != 0;
    // The DC count is used only if the neighbour's pattern says that chroma was sent.
    return (rec->cbp >> 4) != 0 && rec->dc_counts[plane] != 0;
}

void write_block_flag(enc_context& enc, bs_writer& w, cabac_block_cat cat, int a, int b, int coded) {
    // The left neighbour weighs 1 and the upper one 2. Category 2 with only the left block coded
    // gives 85 + 8 + 1 = 94.
    decide(enc, w, CTX_CODED_BLOCK_FLAG + 4 * cat + a + 2 * b, coded);
}

void write_coded_block(enc_context& enc, bs_writer& w, cabac_block_cat cat, int block, int max_coeff) {
    const mb_context& mb = enc.mb;
    // Luma and chroma blocks share one numbering, chroma starting at LUMA_BLOCKS, but their
    // neighbouring records are found by different functions.
    const bool chroma = block >= LUMA_BLOCKS;
    const mb_record* left = chroma ? chroma_record_left(mb, block) : mb.record_left_of(block);
    const mb_record* top = chroma ? chroma_record_above(mb, block) : mb.record_above(block);
    const int a = block_flag_term(enc, left, mb.blocks[block].left);
    const int b = block_flag_term(enc, top, mb.blocks[block].top);
    // The count must match the level and run lists of this block, since it alone tells
    // cabac_write_residual how many entries to read. Zero sends just the flag.
    const int total = mb.record->blocks[block].coeff_count;
    write_block_flag(enc, w, cat, a, b, total != 0);
    if (total) {
        cabac_write_residual(enc, w, mb.field_scan(), max_coeff, cat, mb.residual->levels[block],
                             mb.residual->runs[block], total);
    }
}

void write_dc_block(enc_context& enc, bs_writer& w, int plane) {
    const mb_context& mb = enc.mb;
    const cabac_block_cat cat = plane == PLANE_Y ? CAT_LUMA_DC : CAT_CHROMA_DC;
    const int a = dc_flag_term(enc, mb.neighbours.left, plane);
    const int b = dc_flag_term(enc, mb.neighbours.top, plane);
    const int total = mb.record->dc_counts[plane];
    write_block_flag(enc, w, cat, a, b, total != 0);
    if (total) {
        cabac_write_residual(enc, w, mb.field_scan(), plane == PLANE_Y ? 16 : 4, cat, mb.residual->dc_levels[plane],
                             mb.residual->dc_runs[plane], total);
    }
}

// coded_block_pattern, mb_qp_delta and the residual, which end every macroblock but I_PCM and Intra 16x16.
void write_cbp_and_residual(enc_context& enc, bs_writer& w) {
    cabac_write_cbp(enc, w);
    if (enc.mb.record->cbp == 0) {
        // The mark is set here as well because cabac_write_luma, which otherwise sets it, is not
        // reached; without this it would keep its earlier value.
        enc.mb.bits.residual = w.bits_left;
        return;
    }
    // The delta is sent only when some coefficients follow. With cbp 0 the decoder sees none, and
    // the next macroblock's context must treat this one as having none.
    cabac_write_mb_qp_delta(enc, w);
    cabac_write_luma(enc, w);
    cabac_write_chroma(enc, w);
}

void write_partitions(enc_context& enc, bs_writer& w, const int* first_blocks, int count) {
    const mb_record& rec = *enc.mb.record;
    // The syntax wants all reference indices of list 0, then of list 1, before the first vector
    // difference, hence two passes. Both lists are walked in every slice type, so an unused list
    // must hold a negative ref.
    for (int list = LIST_0; list < LIST_COUNT; ++list) {
        for (int p = 0; p < count; ++p) {
            if (rec.blocks[first_blocks[p]].motion[list].ref >= 0) cabac_write_ref_idx(enc, w, first_blocks[p], list);
        }
    }
    for (int list = LIST_0; list < LIST_COUNT; ++list) {
        for (int p = 0; p < count; ++p) {
            if (rec.blocks[first_blocks[p]].motion[list].ref >= 0) cabac_write_mvd(enc, w, first_blocks[p], list);
        }
    }
}

}  // namespace

void cabac_write_mb_skip_flag(enc_context& enc, bs_writer& w, bool skipped) {
    const mb_neighbours& n = enc.mb.neighbours;
    // Adds 1 for each neighbour that is present and not skipped; an absent one adds nothing.
    const int inc = (n.left && !is_skipped(n.left)) + (n.top && !is_skipped(n.top));
    decide(enc, w, (enc.slice.slice_type == SLICE_B ? CTX_MB_SKIP_B : CTX_MB_SKIP_P) + inc, skipped);
}

void cabac_write_mb_field_flag(enc_context& enc, bs_writer& w) {
    const mb_neighbours& n = enc.mb.neighbours;
    const int inc = (n.left && n.left->is(MB_FLAG_FIELD)) + (n.top && n.top->is(MB_FLAG_FIELD));
    decide(enc, w, CTX_MB_FIELD + inc, enc.mb.record->is(MB_FLAG_FIELD));
}

void cabac_write_mb_type(enc_context& enc, bs_writer& w) {
    switch (enc.slice.slice_type) {
        case SLICE_I: write_mb_type_i(enc, w); break;
        case SLICE_P: write_mb_type_p(enc, w); break;
        case SLICE_B: write_mb_type_b(enc, w); break;
    }
}

void cabac_write_sub_mb_type(enc_context& enc, bs_writer& w, int quadrant) {
    const int code = sub_mb_type_code(*enc.mb.record, quadrant, enc.slice.slice_type);
    if (enc.slice.slice_type == SLICE_P) {
        // The bins are 1 for code 0, then 00, 011 and 010 for codes 1, 2 and 3.
        if (code == 0) {
            decide(enc, w, CTX_SUB_MB_TYPE_P, 1);
            return;
        }
        decide(enc, w, CTX_SUB_MB_TYPE_P, 0);
        decide(enc, w, CTX_SUB_MB_TYPE_P + 1, code != 1);
        if (code != 1) decide(enc, w, CTX_SUB_MB_TYPE_P + 2, code == 2);
        return;
    }
    const bin_string bins = kBSubTypeBins[code];
    for (int i = 0; i < bins.length; ++i) {
        const int bin = (bins.value >> (bins.length - 1 - i)) & 1;
        int ctx = CTX_SUB_MB_TYPE_B + 3;
        if (i < 2) {
            ctx = CTX_SUB_MB_TYPE_B + i;
        } else if (i == 2) {
            // Bin 2 takes its context from bin 1. Code 7, 111000, uses offsets 0, 1, 2, 3, 3, 3,
            // while code 1, 100, uses 0, 1, 3.
            ctx = CTX_SUB_MB_TYPE_B + ((bins.value >> (bins.length - 2)) & 1 ? 2 : 3);
        }
        decide(enc, w, ctx, bin);
    }
}

void cabac_write_ref_idx(enc_context& enc, bs_writer& w, int block, int list) {
    // With a single active reference the decoder infers index 0, so a bin here would be read as
    // the next element.
    if (enc.lists.num_ref_idx_active(list) <= 1) return;
    const int a = ref_idx_term(enc, left_of(enc, block), list);
    const int b = ref_idx_term(enc, above(enc, block), list);
    const int ref = enc.mb.record->blocks[block].motion[list].ref;
    // Unary: ref ones and a closing zero, so ref 2 is 1, 1, 0. The neighbours steer only the first
    // bin.
    for (int i = 0; i <= ref; ++i) {
        const int ctx = i == 0 ? CTX_REF_IDX + a + 2 * b : i == 1 ? CTX_REF_IDX + 4 : CTX_REF_IDX + 5;
        decide(enc, w, ctx, i < ref);
    }
}

void cabac_write_mvd_component(enc_context& enc, bs_writer& w, int ctx_base, int sum_of_neighbours, int mvd) {
    // Sums of 0 to 2, 3 to 32 and 33 or more select the three contexts of the first bin.
    const int inc = sum_of_neighbours < 3 ? 0 : sum_of_neighbours <= 32 ? 1 : 2;
    const int magnitude = std::abs(mvd);
    // Zero is one bin and has no sign.
    if (magnitude == 0) {
        decide(enc, w, ctx_base + inc, 0);
        return;
    }
    // UEG3 with uCoff 9: a truncated unary prefix, an order-3 exp-Golomb suffix and the sign.
    constexpr int kPrefixMax = 9;
    const int prefix = magnitude < kPrefixMax ? magnitude : kPrefixMax;
    // Magnitude 8 is eight ones and a zero. From 9 on the prefix is nine ones with no zero, as the
    // decoder stops at the maximum; 12 then adds the suffix for 3, which is 0 and 011.
    for (int i = 0; i <= prefix && i < kPrefixMax; ++i) {
        const int ctx = i == 0 ? ctx_base + inc : ctx_base + (i < 4 ? i + 2 : 6);
        decide(enc, w, ctx, i < prefix);
    }
    if (magnitude >= kPrefixMax) {
        encode_exp_golomb(enc, w, static_cast<uint32_t>(magnitude - kPrefixMax), 3);
    }
    cabac_encode_bypass(enc.cabac, mvd < 0, w);
}

void cabac_write_mvd(enc_context& enc, bs_writer& w, int block, int list) {
    const motion_vector d = mvd_of(enc.mb.record->blocks[block], list);
    // Both neighbours are fetched once and serve both components; their absolute differences are
    // summed for x and y separately.
    const neighbour_block a = left_of(enc, block);
    const neighbour_block b = above(enc, block);
    cabac_write_mvd_component(enc, w, CTX_MVD_X,
                              abs_mvd(enc, a, list, mvd_component::x) + abs_mvd(enc, b, list, mvd_component::x), d.x);
    cabac_write_mvd_component(enc, w, CTX_MVD_Y,
                              abs_mvd(enc, a, list, mvd_component::y) + abs_mvd(enc, b, list, mvd_component::y), d.y);
}

void cabac_write_mb_qp_delta(enc_context& enc, bs_writer& w) {
    // The context looks at the previous macroblock, not at the left and upper ones. Skipped and
    // I_PCM macroblocks, and those with cbp 0 other than Intra 16x16, sent no delta, so the
    // qp_delta in their record is ignored.
    const mb_record* prev = enc.mb.neighbours.previous;
    const int inc = prev && !prev->is(MB_FLAG_SKIPPED) && prev->mb_type != MB_PCM &&
                    (prev->mb_type == MB_I16X16 || prev->cbp != 0) && prev->qp_delta != 0;
    const int k = se_code_num(enc.mb.record->qp_delta);
    // The signed delta is first mapped to a code number k, then sent as k ones and a zero.
    for (int i = 0; i <= k; ++i) {
        const int ctx = i == 0 ? CTX_MB_QP_DELTA + inc : i == 1 ? CTX_MB_QP_DELTA + 2 : CTX_MB_QP_DELTA + 3;
        decide(enc, w, ctx, i < k);
    }
}

void cabac_write_chroma_pred_mode(enc_context& enc, bs_writer& w) {
    const auto term = [](const mb_record* rec) {
        return rec && rec->is(MB_FLAG_INTRA) && rec->mb_type != MB_PCM && rec->chroma_mode != 0;
    };
    const mb_neighbours& n = enc.mb.neighbours;
    const int mode = enc.mb.record->chroma_mode;
    decide(enc, w, CTX_CHROMA_PRED_MODE + term(n.left) + term(n.top), mode != 0);
    // Truncated unary with a maximum of 3: mode 1 is 1, 0, mode 2 is 1, 1, 0 and mode 3 is 1, 1, 1
    // with no closing zero.
    for (int i = 1; i < 3 && i <= mode; ++i) decide(enc, w, CTX_CHROMA_PRED_MODE + 3, i < mode);
}

void cabac_write_cbp(enc_context& enc, bs_writer& w) {
    const mb_record& rec = *enc.mb.record;
    const mb_neighbours& n = enc.mb.neighbours;
    // 1 when the neighbouring 8x8 block has no coefficients.
    const auto luma_term = [](const mb_record* other, int bit) -> int {
        // An absent or I_PCM neighbour counts as having coefficients, hence 0.
        if (!other || other->mb_type == MB_PCM) return 0;
        return other->is(MB_FLAG_SKIPPED) || !((other->cbp >> bit) & 1);
    };
    for (int k = 0; k < QUADRANTS; ++k) {
        // k ^ 1 is the horizontally adjacent quadrant and k ^ 2 the vertical one. Quadrant 0 looks
        // at bit 1 of the left macroblock and bit 2 of the upper one; quadrant 3 looks at bits 2
        // and 1 of this macroblock, which have already been sent.
        const int a = luma_term(k & 1 ? &rec : n.left, k ^ 1);
        const int b = luma_term(k & 2 ? &rec : n.top, k ^ 2);
        decide(enc, w, CTX_CBP_LUMA + a + 2 * b, (rec.cbp >> k) & 1);
    }
    const auto chroma_term = [](const mb_record* other, int least) -> int {
        if (!other) return 0;
        if (other->mb_type == MB_PCM) return 1;
        return !other->is(MB_FLAG_SKIPPED) && (other->cbp >> 4) >= least;
    };
    const int chroma = rec.cbp >> 4;
    decide(enc, w, CTX_CBP_CHROMA + chroma_term(n.left, 1) + 2 * chroma_term(n.top, 1), chroma != 0);
    // The second bin tells DC only from DC with AC. It has its own four contexts and asks whether
    // the neighbours have AC, hence the threshold of 2.
    if (chroma) decide(enc, w, CTX_CBP_CHROMA + 4 + chroma_term(n.left, 2) + 2 * chroma_term(n.top, 2), chroma == 2);
}

void cabac_write_luma(enc_context& enc, bs_writer& w) {
    enc.mb.bits.residual = w.bits_left;
    const uint8_t cbp = enc.mb.record->cbp;
    for (int b = 0; b < LUMA_BLOCKS; ++b) {
        // Blocks of a quadrant whose bit is clear send nothing, not even a coded_block_flag.
        if (cbp & (1 << quadrant_of(b))) write_coded_block(enc, w, CAT_LUMA_4X4, b, 16);
    }
}

void cabac_write_luma16x16(enc_context& enc, bs_writer& w) {
    enc.mb.bits.residual = w.bits_left;
    // The DC block is written even when the luma pattern is 0; its flag then tells whether it has
    // coefficients.
    write_dc_block(enc, w, PLANE_Y);
    if (enc.mb.record->cbp & CBP_LUMA) {
        for (int b = 0; b < LUMA_BLOCKS; ++b) write_coded_block(enc, w, CAT_LUMA_AC, b, 15);
    }
}

void cabac_write_chroma(enc_context& enc, bs_writer& w) {
    const int chroma = enc.mb.record->cbp >> 4;
    if (chroma == 0) return;
    // The DC blocks of both planes come before any AC block.
    write_dc_block(enc, w, PLANE_CB);
    write_dc_block(enc, w, PLANE_CR);
    if (chroma == 2) {
        for (int b = LUMA_BLOCKS; b < MB_BLOCKS; ++b) write_coded_block(enc, w, CAT_CHROMA_AC, b, 15);
    }
}

// Needs total of at least 1, because runs[0] is read unconditionally; both callers send a zero
// flag and stop otherwise. The lists run from the highest frequency down, while the map is sent
// from the lowest up.
void cabac_write_residual(enc_context& enc, bs_writer& w, bool field, int max_coeff, cabac_block_cat cat,
                          const int16_t* levels, const uint8_t* runs, int total) {
    // The significance map, from the lowest position up.
    bool significant[16] = {};
    int pos = max_coeff - 1;
    for (int i = 0; i < total; ++i) {
        pos -= runs[i];
        significant[pos--] = true;
    }
    // With max_coeff 4 and runs {1, 1}, positions 2 and 0 are set and last is 2. The flags are 1,
    // 0 for position 0, 0 for position 1 and 1, 1 for position 2.
    const int last = max_coeff - 1 - runs[0];
    const int sig_ctx = (field ? CTX_SIGNIFICANT_FIELD : CTX_SIGNIFICANT) + kSignificanceOffset[cat];
    const int last_ctx = (field ? CTX_LAST_FIELD : CTX_LAST) + kSignificanceOffset[cat];
    for (int i = 0; i < last; ++i) {
        decide(enc, w, sig_ctx + i, significant[i]);
        if (significant[i]) decide(enc, w, last_ctx + i, 0);
    }
    // If the last coefficient is at the final position nothing more is sent: the decoder reaches
    // the end without a last flag of 1 and infers it.
    if (last < max_coeff - 1) {
        decide(enc, w, sig_ctx + last, 1);
        decide(enc, w, last_ctx + last, 1);
    }

    // The levels, highest frequency first.
    const int level_ctx = CTX_ABS_LEVEL + kLevelOffset[cat];
    // Caps the context offset of the later bins; chroma DC has one context fewer.
    const int gt1_max = cat == CAT_CHROMA_DC ? 3 : 4;
    constexpr int kPrefixMax = 14;
    int eq1 = 0;
    int gt1 = 0;
    for (int i = 0; i < total; ++i) {
        const int above_one = levels[i] >> 1;  // coeff_abs_level_minus1
        // The first bin's context follows the levels already sent: offset 0 once one of them
        // exceeded 1, otherwise 1 to 4 with the number of ones so far.
        decide(enc, w, level_ctx + (gt1 ? 0 : 1 + (eq1 < 3 ? eq1 : 3)), above_one > 0);
        if (above_one > 0) {
            const int ctx = level_ctx + 5 + (gt1 < gt1_max ? gt1 : gt1_max);
            // The first bin was the first 1 of the prefix, so one less is left. An above_one of 3
            // sends 1, then 1, 1, 0; 14 sends fourteen ones in all, no zero, and the suffix for 0.
            const int ones = above_one < kPrefixMax ? above_one - 1 : kPrefixMax - 1;
            for (int k = 0; k < ones; ++k) decide(enc, w, ctx, 1);
            if (above_one < kPrefixMax) {
                decide(enc, w, ctx, 0);
            } else {
                encode_exp_golomb(enc, w, static_cast<uint32_t>(above_one - kPrefixMax), 0);
            }
            ++gt1;
        } else {
            ++eq1;
        }
        // Bit 0 of a level code is the sign: code 29 has above_one 14 and sign 1, which is -15.
        cabac_encode_bypass(enc.cabac, levels[i] & 1, w);
    }
}

bool cabac_write_mb_i16x16(enc_context& enc, bs_writer& w) {
    cabac_write_mb_type(enc, w);
    cabac_write_chroma_pred_mode(enc, w);
    // Sent whatever the cbp is, since the DC block always follows.
    cabac_write_mb_qp_delta(enc, w);
    cabac_write_luma16x16(enc, w);
    cabac_write_chroma(enc, w);
    return true;
}

bool cabac_write_mb_i4x4(enc_context& enc, bs_writer& w) {
    cabac_write_mb_type(enc, w);
    const mb_record& rec = *enc.mb.record;
    for (int b = 0; b < LUMA_BLOCKS; ++b) {
        const int mode = rec.blocks[b].intra_mode;
        const int predicted = rec.blocks[b].predicted_intra_mode;
        decide(enc, w, CTX_PREV_INTRA4X4, mode == predicted);
        if (mode == predicted) continue;
        // The predicted mode is already ruled out, so modes above it move down by one and nine
        // modes fit in three bits. With 2 predicted, mode 5 becomes 4 and goes out low bit first
        // as 0, 0, 1.
        const int rem = mode < predicted ? mode : mode - 1;
        for (int bit = 0; bit < 3; ++bit) decide(enc, w, CTX_REM_INTRA4X4, (rem >> bit) & 1);
    }
    cabac_write_chroma_pred_mode(enc, w);
    write_cbp_and_residual(enc, w);
    return true;
}

bool cabac_write_mb_16x16(enc_context& enc, bs_writer& w) {
    cabac_write_mb_type(enc, w);
    constexpr int kFirst[] = {0};
    write_partitions(enc, w, kFirst, 1);
    write_cbp_and_residual(enc, w);
    return true;
}

bool cabac_write_mb_16x8(enc_context& enc, bs_writer& w) {
    cabac_write_mb_type(enc, w);
    // Serves both two-partition shapes; the type decides which block starts the second half.
    const int first[] = {0, second_partition(enc.mb.record->mb_type)};
    write_partitions(enc, w, first, 2);
    write_cbp_and_residual(enc, w);
    return true;
}

bool cabac_write_mb_8x8(enc_context& enc, bs_writer& w) {
    cabac_write_mb_type(enc, w);
    const mb_record& rec = *enc.mb.record;
    const slice_kind slice = enc.slice.slice_type;
    // All four sub-types come first, because they tell the decoder which quadrants have references
    // and how many vectors.
    for (int q = 0; q < QUADRANTS; ++q) cabac_write_sub_mb_type(enc, w, q);
    for (int list = LIST_0; list < LIST_COUNT; ++list) {
        for (int q = 0; q < QUADRANTS; ++q) {
            const int first = first_block_of(q);
            // A direct quadrant sends neither index nor vector, even where its record holds a
            // valid ref.
            if (!quadrant_is_direct(rec, q, slice) && rec.blocks[first].motion[list].ref >= 0) {
                cabac_write_ref_idx(enc, w, first, list);
            }
        }
    }
    for (int list = LIST_0; list < LIST_COUNT; ++list) {
        for (int q = 0; q < QUADRANTS; ++q) {
            const int first = first_block_of(q);
            if (quadrant_is_direct(rec, q, slice) || rec.blocks[first].motion[list].ref < 0) continue;
            // sub_types is read only for MB_8X8_SUB; the plain type has one 8x8 partition per
            // quadrant.
            const sub_partitions parts = sub_partitions_of(rec.mb_type == MB_8X8_SUB ? rec.sub_types[q] : SUB_8X8);
            for (int s = 0; s < parts.count; ++s) cabac_write_mvd(enc, w, first + parts.offsets[s], list);
        }
    }
    write_cbp_and_residual(enc, w);
    return true;
}

// The same syntax: the mvd of each sub-partition follows from the quadrant's sub-type.
bool cabac_write_mb_8x8_sub(enc_context& enc, bs_writer& w) { return cabac_write_mb_8x8(enc, w); }

bool cabac_write_mb_direct(enc_context& enc, bs_writer& w) {
    // The motion is derived by the decoder, so the residual part follows mb_type at once.
    cabac_write_mb_type(enc, w);
    write_cbp_and_residual(enc, w);
    return true;
}

namespace {
bool write_nothing(enc_context&, bs_writer&) { return true; }
}  // namespace

// Indexed by macroblock type, so the order must match mb_code. The null entries have no writer and
// must not be called.
const mb_writer cabac_mb_writers[MB_CODE_COUNT] = {
    cabac_write_mb_i16x16,
    cabac_write_mb_i4x4,
    mb_write_pcm,
    cabac_write_mb_16x16,
    cabac_write_mb_16x8,
    cabac_write_mb_16x8,
    cabac_write_mb_8x8,
    nullptr,
    nullptr,
    cabac_write_mb_8x8_sub,
    write_nothing,
    cabac_write_mb_direct,
};

}  // namespace orbu
