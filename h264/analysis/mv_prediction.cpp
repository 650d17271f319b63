// Vector prediction from the neighbour pointers that the macroblock set-up leaves in each block descriptor: a null
// pointer is a neighbour that is not available, and an intra neighbour is available with reference -1 and (0, 0).
#include "h264/analysis/mv_prediction.h"

#include <algorithm>
#include <cstdlib>

#include "h264/analysis/integer_search.h"
#include "h264/core/records/enc_context.h"
#include "h264/core/records/frame_geometry.h"

namespace orbu {
namespace {

// Derives the vectors that a decoder infers: the median and directional predictors, P_Skip and
// both kinds of direct motion. mvp_median is the base: the 16x8 and 8x16 predictors try one
// preferred neighbour before it, while P_Skip and spatial direct apply it to the whole macroblock.
// Temporal direct instead scales vectors stored with the first list-1 reference. Results depend on
// the motion held in the neighbours' entries, so that must be final before any call.
const list_motion* in_list(const mv_entry* entry, int list) { return entry ? &entry->motion[list] : nullptr; }

// C of the partition's top-right 4x4 block, or D of its first block where C is not available (8.4.1.3.2).
const mv_entry* neighbour_c(const mb_context& mb, int width, int block) {
    // The partition's top-right 4x4 block: from block 0, width 16 leads to block 5, width 8 to
    // block 1 and width 4 to block 0 itself; the lower 16x8 half goes from 8 to 13.
    const int top_right = width == 16 ? block + 5 : block + width / 4 - 1;
    const mv_entry* c = mb.blocks[top_right].top_right;
    return c ? c : mb.blocks[block].top_left;
}

motion_vector vector_of(const list_motion* motion) { return motion ? motion_vector(motion->mv) : motion_vector{}; }

bool refers_to(const list_motion* motion, int ref) { return motion && motion->ref == ref; }

// The neighbour's vector when it is there with the same reference; otherwise false.
bool directional(const list_motion* motion, int ref, motion_vector& out) {
    if (!refers_to(motion, ref)) return false;
    out = motion->mv;
    return true;
}

int clip_poc_distance(int distance) { return std::clamp(distance, -128, 127); }

// What spatial direct prediction takes from the neighbours: the same for every quadrant of the macroblock.
struct spatial_prediction {
    direct_spatial_refs refs;
    motion_vector predicted[LIST_COUNT];
};

spatial_prediction predict_spatially(const mb_context& mb) {
    spatial_prediction out{mvp_direct_spatial_refs(mb), {}};
    if (out.refs.direct_zero) return out;
    for (int list = 0; list < LIST_COUNT; ++list) {
        // A list that no neighbour uses keeps reference -1 and a (0, 0) vector.
        if (out.refs.ref[list] >= 0) out.predicted[list] = mvp_median(mb, 16, list, 0, out.refs.ref[list]);
    }
    return out;
}

partition_motion direct_spatial(const enc_context& enc, const spatial_prediction& prediction, int quadrant) {
    partition_motion out{};
    if (prediction.refs.direct_zero) return out;
    // The mask bits tested below are 0, 5, 10 and 15, the 4x4 blocks in the macroblock's four
    // corners.
    const mb_info& colocated = enc.reference(LIST_1, 0).mb_infos[enc.mb.address];
    // direct_8x8_inference_flag: the quadrant's outer corner block stands for all of it.
    const bool stationary = (colocated.zero_motion_mask >> (5 * quadrant)) & 1;
    for (int list = 0; list < LIST_COUNT; ++list) {
        const int ref = prediction.refs.ref[list];
        out.ref[list] = ref;
        // Only reference 0 over a stationary co-located block gives up the prediction for a zero
        // vector; a higher reference keeps it regardless.
        if (ref > 0 || (ref == 0 && !stationary)) out.mv[list] = prediction.predicted[list];
    }
    return out;
}

partition_motion direct_temporal(const enc_context& enc, int block) {
    const mb_context& mb = enc.mb;
    partition_motion out{};
    const picture& list1 = enc.reference(LIST_1, 0);
    const mb_info& colocated = list1.mb_infos[mb.address];
    const int quadrant = quadrant_of(block);
    const int ref = colocated.corner_refs[quadrant];
    if (ref < 0) return out;  // intra: both references 0, both vectors (0, 0)
    const motion_vector col = colocated.corner_mvs[quadrant];
    out.ref[LIST_0] = ref;
    const int list0_poc = enc.reference(LIST_0, ref).poc;
    const int tb = clip_poc_distance(enc.cur_picture->poc - list0_poc);
    const int td = clip_poc_distance(list1.poc - list0_poc);
    // This test also keeps the division below from dividing by zero.
    if (td == 0) {
        // Both references at the same distance: 8.4.1.2.3 takes the co-located vector as it is.
        out.mv[LIST_0] = col;
        return out;
    }
    // Fixed-point tb / td, with 256 standing for one. With list 0, the current picture and list 1
    // at 0, 2 and 8, tb is 2 and td 8, so tx is 2048 and scale 64, a quarter: a co-located x of 20
    // becomes 5 for list 0 and 5 - 20 = -15 for list 1.
    const int tx = (16384 + std::abs(td / 2)) / td;
    const int scale = std::clamp((tb * tx + 32) >> 6, -1024, 1023);
    out.mv[LIST_0] = {(scale * col.x + 128) >> 8, (scale * col.y + 128) >> 8};
    out.mv[LIST_1] = out.mv[LIST_0] - col;
    return out;
}

}  // namespace

motion_vector mvp_median(const mb_context& mb, int width, int list, int block, int ref) {
    const list_motion* a = in_list(mb.blocks[block].left, list);
    const list_motion* b = in_list(mb.blocks[block].top, list);
    const list_motion* c = in_list(neighbour_c(mb, width, block), list);

    const int available = (a != nullptr) + (b != nullptr) + (c != nullptr);
    if (available == 0) return {};
    if (available == 1) {
        // A lone A is taken whatever its reference, since the standard lets it stand in for B and
        // C. A lone B or C needs the same reference; otherwise its median with two zero vectors is
        // zero.
        if (a) return a->mv;
        const list_motion* only = b ? b : c;
        return only->ref == ref ? motion_vector(only->mv) : motion_vector{};
    }
    const int matches = refers_to(a, ref) + refers_to(b, ref) + refers_to(c, ref);
    if (matches == 1) {
        for (const list_motion* n : {b, a, c}) {
            if (refers_to(n, ref)) return n->mv;
        }
    }
    // Reached with no match or with several. The median is taken per component, so it may be no
    // neighbour's own vector: (4, 0), (8, -6) and (6, 2) give (6, 0).
    const motion_vector va = vector_of(a);
    const motion_vector vb = vector_of(b);
    const motion_vector vc = vector_of(c);
    return {me_median3(va.x, vb.x, vc.x), me_median3(va.y, vb.y, vc.y)};
}

motion_vector mvp_16x8(const mb_context& mb, int list, int ref, int block) {
    const mb_block_desc& first = mb.blocks[block];
    motion_vector out;
    // The upper half prefers the neighbour above, the lower half the one to its left.
    if (directional(in_list(block == 0 ? first.top : first.left, list), ref, out)) return out;
    return mvp_median(mb, 16, list, block, ref);
}

motion_vector mvp_8x16(const mb_context& mb, int list, int ref, int block) {
    // The left half prefers its left neighbour, the right half C, or D where C is missing.
    const mv_entry* neighbour = block == 0 ? mb.blocks[0].left : neighbour_c(mb, 8, block);
    motion_vector out;
    if (directional(in_list(neighbour, list), ref, out)) return out;
    return mvp_median(mb, 8, list, block, ref);
}

motion_vector mvp_pskip(const mb_context& mb) {
    for (const mv_entry* n : {mb.blocks[0].left, mb.blocks[0].top}) {
        // A missing neighbour, or one at rest on reference 0, forces (0, 0). An intra neighbour
        // does neither, as its reference is -1.
        if (!n) return {};
        const list_motion& motion = n->motion[LIST_0];
        if (motion.ref == 0 && motion_vector(motion.mv) == motion_vector{}) return {};
    }
    return mvp_median(mb, 16, LIST_0, 0, 0);
}

bool mvp_is_pskip(const mb_context& mb, int ref, int list, motion_vector mv) {
    // Compares motion only; whether the macroblock is also free of residual is not tested here.
    return ref == 0 && list == LIST_0 && mv == mvp_pskip(mb);
}

direct_spatial_refs mvp_direct_spatial_refs(const mb_context& mb) {
    direct_spatial_refs out{{NO_REFERENCE, NO_REFERENCE}, false};
    const mv_entry* neighbours[] = {mb.blocks[0].left, mb.blocks[0].top, neighbour_c(mb, 16, 0)};
    for (int list = 0; list < LIST_COUNT; ++list) {
        for (const mv_entry* n : neighbours) {
            const int ref = n ? n->motion[list].ref : NO_REFERENCE;
            // Keeps the lowest non-negative reference of the three: 2, -1 and 1 give 1.
            if (ref >= 0 && (out.ref[list] < 0 || ref < out.ref[list])) out.ref[list] = ref;
        }
    }
    if (out.ref[LIST_0] < 0 && out.ref[LIST_1] < 0) out = {{0, 0}, true};
    return out;
}

partition_motion mvp_direct(const enc_context& enc, int block) {
    if (!enc.slice.direct_spatial_mv_pred_flag) return direct_temporal(enc, block);
    return direct_spatial(enc, predict_spatially(enc.mb), quadrant_of(block));
}

void mvp_direct_quadrants(const enc_context& enc, partition_motion (&motion)[QUADRANTS]) {
    if (!enc.slice.direct_spatial_mv_pred_flag) {
        for (int q = 0; q < QUADRANTS; ++q) motion[q] = direct_temporal(enc, first_block_of(q));
        return;
    }
    // The neighbours are evaluated once for all four quadrants; only the co-located test differs
    // between them.
    const spatial_prediction prediction = predict_spatially(enc.mb);
    for (int q = 0; q < QUADRANTS; ++q) motion[q] = direct_spatial(enc, prediction, q);
}

motion_vector mv_clip(const enc_context& enc, motion_vector mv) {
    const mb_context& mb = enc.mb;
    const picture& pic = *enc.cur_picture;
    // Vectors count quarter samples, hence the factor 4, while mb.x and mb.y count whole ones. At
    // mb.x 32 in a picture 352 wide, x may run from -4 * (32 + mv_margin) to 4 * (304 +
    // mv_margin).
    return {std::clamp(mv.x, -4 * (mb.x + mv_margin), 4 * (pic.width - mb.x + mv_margin - MB_SIZE)),
            std::clamp(mv.y, -4 * (mb.y + mv_margin), 4 * (pic.height - mb.y + mv_margin - MB_SIZE))};
}

int mv_field_chroma_offset(const enc_context& enc, int list, int ref) {
    const mb_record& record = *enc.mb.record;
    if (!record.is(MB_FLAG_FIELD)) return 0;
    // A field picture has its own parity; a field macroblock of a frame takes that of its place in the pair.
    const picture& current = *enc.cur_picture;
    const bool bottom = current.is(PIC_FIELD) ? current.is(PIC_BOTTOM_FIELD) : record.is(MB_FLAG_BOTTOM_OF_PAIR);
    const picture& reference = enc.reference(list, ref);
    // Fields of opposite parity sample chroma at different heights, which the offset makes up for;
    // equal parity needs none.
    if (!bottom && reference.is(PIC_BOTTOM_FIELD)) return -2;
    if (bottom && reference.is(PIC_TOP_FIELD)) return 2;
    return 0;
}

}  // namespace orbu
