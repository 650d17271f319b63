// The mode decision and the test mode's dice, which the slice loop calls unless rate control skips the picture.
#include "h264/core/macroblock/mb_decide.h"

#include <cstdlib>

#include "h264/analysis/mode_decision.h"
#include "h264/core/prediction/intra_predictors.h"
#include "h264/core/records/enc_context.h"

namespace orbu {
namespace {

// The argument must be a power of two, because the mask keeps its low bits: 8 tests three bits,
// one chance in 8. A 6 would test only the two bits of 5 and give one in 4.
bool one_in(int power_of_two) { return (std::rand() & (power_of_two - 1)) == 0; }

// Draws again until the table has an entry for the mode under these neighbours. The row for
// `avail` needs at least one entry among the first `modes`, or the loop never ends.
template <typename Table>
int random_mode(const Table& table, unsigned avail, int modes) {
    int mode = 0;
    do {
        mode = std::rand() % modes;
    } while (!table[avail][mode]);
    return mode;
}

// Fills both lists before the macroblock type is known. List 0 must come first, because the list-1
// pass reads the list-0 reference just stored to decide whether it may be dropped.
void draw_motion(enc_context& enc) {
    mb_context& mb = enc.mb;
    const bool b_slice = enc.slice.slice_type == SLICE_B;
    for (int list = LIST_0; list < LIST_COUNT; ++list) {
        const int refs = enc.lists.search_refs(list);
        if (refs <= 0) continue;
        for (int quadrant = 0; quadrant < QUADRANTS; ++quadrant) {
            int ref = std::rand() % refs;
            const int first = first_block_of(quadrant);
            // Either list may be left out, but never both: list 1 only beside a list-0 reference, list 0 only where
            // list 1 can take its place.
            const int list0_ref = list == LIST_0 ? ref : mb.blocks[first].entry->motion[LIST_0].ref;
            const bool may_drop = b_slice && list0_ref >= 0 && (list == LIST_1 || enc.lists.search_refs_l1 > 0);
            if (may_drop && one_in(8)) ref = NO_REFERENCE;
            // The four blocks of a quadrant share one reference, while vectors are drawn block by
            // block below.
            for (int block = first; block < first + 4; ++block) {
                mb.blocks[block].entry->motion[list].ref = static_cast<int8_t>(ref);
            }
        }
        for (int block = 0; block < LUMA_BLOCKS; ++block) {
            // Each component is -50 to 49 in quarter samples. Clearing low bits rounds downwards:
            // -50 becomes -52 with ~3, a full-sample position, and -49 becomes -50 with ~1, a
            // half-sample one.
            motion_vector mv{std::rand() % 100 - 50, std::rand() % 100 - 50};
            // Only the sub-sample positions that the stream's features allow.
            const int mask = !enc.has(FEATURE_HALF_SAMPLE) ? ~3 : !enc.has(FEATURE_QUARTER_SAMPLE) ? ~1 : ~0;
            mv = {mv.x & mask, mv.y & mask};
            mb.blocks[block].entry->motion[list].mv = mv;
        }
    }
}

// These codes stand unless draw_inter_type later picks MB_8X8_SUB, which overwrites all of them.
void draw_sub_types(enc_context& enc) {
    for (sub_code& sub_type : enc.mb.record->sub_types) {
        sub_type = one_in(32) ? SUB_NO_RESIDUAL : SUB_NONE;
        if (sub_type == SUB_NONE && enc.slice.slice_type == SLICE_B && one_in(16)) sub_type = SUB_DIRECT;
    }
}

// The 4x4 modes go by the availability of their own block, the chroma and 16x16 modes by that of
// the macroblock, so no mode is drawn that lacks its neighbours.
void draw_intra_modes(enc_context& enc) {
    mb_context& mb = enc.mb;
    for (int block = 0; block < LUMA_BLOCKS; ++block) {
        mb.blocks[block].entry->intra_mode =
            static_cast<uint8_t>(random_mode(intra4x4_pred_tab, mb.blocks[block].intra_avail, I4X4_MODES));
    }
    mb.record->chroma_mode = random_mode(intra_chroma_pred_tab, mb.intra_avail, CHROMA_MODES);
    mb.record->intra16x16_mode = random_mode(intra16x16_pred_tab, mb.intra_avail, I16X16_MODES);
}

// Outside B slices case 1 falls back to SUB_NO_RESIDUAL, which then has 2 chances in 8; SUB_4X4
// takes 6 and 7.
sub_code draw_sub_partition(bool b_slice) {
    switch (std::rand() & 7) {
        case 0: return SUB_NO_RESIDUAL;
        case 1: return b_slice ? SUB_DIRECT : SUB_NO_RESIDUAL;
        case 2:
        case 3: return SUB_8X8;
        case 4: return SUB_8X4;
        case 5: return SUB_4X8;
        default: return SUB_4X4;
    }
}

// With partitions, 16 equal draws are shared out: 5 go to MB_16X16 and 2 each to MB_16X8 and
// MB_8X16. Draws 14 and 15 give MB_8X8_SUB, or MB_8X8 when sub-partitions are off.
mb_code draw_inter_type(enc_context& enc) {
    const bool b_slice = enc.slice.slice_type == SLICE_B;
    const mb_code skip_or_direct = b_slice ? MB_DIRECT : MB_SKIP;
    if (!enc.has(FEATURE_PARTITIONS)) {
        if ((std::rand() & 3) == 0) return MB_SKIP;
        return b_slice && one_in(2) ? MB_DIRECT : MB_16X16;
    }
    const int r = std::rand() & 15;
    if (r <= 1) return skip_or_direct;
    if (r == 2) return MB_SKIP;
    if (r <= 7) return MB_16X16;
    if (r <= 9) return MB_16X8;
    if (r <= 11) return MB_8X16;
    if (r <= 13 || !enc.has(FEATURE_SUB_PARTITIONS)) return MB_8X8;
    for (sub_code& sub_type : enc.mb.record->sub_types) sub_type = draw_sub_partition(b_slice);
    return MB_8X8_SUB;
}

// Of 8 draws, 1 gives PCM, 2 give 16x16 and 5 give 4x4. With intra prediction off only PCM is
// left, as it predicts nothing.
mb_code draw_intra_type(enc_context& enc) {
    if (!enc.has(FEATURE_INTRA_PREDICTION)) return MB_PCM;
    const int r = std::rand() & 7;
    return r == 0 ? MB_PCM : r <= 2 ? MB_I16X16 : MB_I4X4;
}

}  // namespace

void mb_decide(enc_context& enc) { md_decide_mb(enc); }

// Needs mb_setup_context first, for the block entries and availability bits. Motion, sub-types and
// intra modes are all drawn whatever the type turns out to be. The type comes last because
// draw_inter_type may replace the sub-types; where inter is allowed it is chosen 3 times in 4.
void mb_decide_random(enc_context& enc) {
    draw_motion(enc);
    draw_sub_types(enc);
    draw_intra_modes(enc);
    const bool inter_slice = enc.slice.slice_type != SLICE_I;
    mb_record& record = *enc.mb.record;
    record.mb_type = inter_slice && enc.has(FEATURE_P_PICTURES) && (std::rand() & 3) != 0 ? draw_inter_type(enc)
                                                                                          : draw_intra_type(enc);
}

}  // namespace orbu
