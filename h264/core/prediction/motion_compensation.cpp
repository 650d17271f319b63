// Luma from the prepared planes, chroma by bilinear interpolation, and the chroma of a whole inter macroblock from the
// motion stored in its blocks.
#include "h264/core/prediction/motion_compensation.h"

#include <cstring>

#include "h264/analysis/mv_prediction.h"

namespace orbu {
namespace {

constexpr int kChromaFraction = 7;  // eighths of a chroma sample

// References are read with this stride too, so a reference must share the line layout of the
// picture being coded.
int chroma_stride_of(const enc_context& enc) { return enc.cur_picture->rec_stride / 2; }

// The chroma of a reference at a luma position of the current picture.
const uint8_t* chroma_at(const enc_context& enc, const picture& ref, int plane, int luma_x, int luma_y) {
    // The motion vector is not applied yet; mc_chroma_bilinear adds it. Luma position (24, 40)
    // gives chroma row 20, column 12.
    return ref.rec_plane(plane) + ptrdiff_t{luma_y / 2} * chroma_stride_of(enc) + luma_x / 2;
}

void weight_chroma_in_place(const picture& ref, int plane, uint8_t* block, int width, int height, int stride) {
    // Without explicit weights the prediction stays as it is. Otherwise source and destination are
    // the same block, so no scratch buffer is needed.
    if (!ref.weights.present) return;
    const plane_weighting& w = ref.weights.planes[plane];
    weight_wxh(block, stride, w.weight, w.offset, width, height, block, stride);
}

// Stored vectors are those a decoder derives, which may reach far outside the picture; clipping them changes no
// sample.
motion_vector chroma_vector(const enc_context& enc, const list_motion& motion) {
    // The chroma offset is added after the clip, so it survives even when the vector has been
    // moved to the limit.
    const motion_vector mv = mv_clip(enc, motion.mv);
    return {mv.x, mv.y + motion.chroma_offset};
}

// One unit of the macroblock, whose first 4x4 block is `block`, from the motion stored there.
void chroma_unit(const enc_context& enc, int block, int size, uint8_t* cb, uint8_t* cr) {
    const mb_context& mb = enc.mb;
    const mv_entry& entry = *mb.blocks[block].entry;
    const list_motion& l0 = entry.motion[LIST_0];
    const list_motion& l1 = entry.motion[LIST_1];
    // List 1 is taken whenever list 0 is unused, without a test of its own. The block must
    // therefore hold inter motion with at least one reference index of 0 or more.
    const list_motion& first = l0.ref >= 0 ? l0 : l1;
    const picture& first_ref = enc.reference(l0.ref >= 0 ? LIST_0 : LIST_1, first.ref);
    const int x = mb.x + block_x(block);
    const int y = mb.y + block_y(block);
    const int stride = chroma_stride_of(enc);
    // Half the luma column, plus half the luma row times the chroma stride of 8, which is the luma
    // row times 4. A block 8 right and 4 down lands at 4 + 16 = 20: row 2, column 4.
    const ptrdiff_t offset = (x - mb.x) / 2 + (y - mb.y) * 4;
    uint8_t* const dst[PLANE_COUNT] = {nullptr, cb + offset, cr + offset};
    const int half = size / 2;

    // A block with two lists gets implicit weights or the average inside mc_chroma_bi and returns
    // here, so the explicit weights below never touch it.
    if (l0.ref >= 0 && l1.ref >= 0) {
        const picture& second_ref = enc.reference(LIST_1, l1.ref);
        for (int plane = PLANE_CB; plane <= PLANE_CR; ++plane) {
            const chroma_source a{chroma_at(enc, first_ref, plane, x, y), chroma_vector(enc, l0), first_ref.poc};
            const chroma_source b{chroma_at(enc, second_ref, plane, x, y), chroma_vector(enc, l1), second_ref.poc};
            // The size is known only at run time while the predictors are templates, so each size
            // has its own call. Sizes are in luma samples: 4 predicts 2x2 chroma samples.
            switch (size) {
                case 16: mc_chroma_bi<16, 16>(a, b, stride, bipred_poc(enc), dst[plane], CHROMA_MB_SIZE); break;
                case 8: mc_chroma_bi<8, 8>(a, b, stride, bipred_poc(enc), dst[plane], CHROMA_MB_SIZE); break;
                default: mc_chroma_bi<4, 4>(a, b, stride, bipred_poc(enc), dst[plane], CHROMA_MB_SIZE); break;
            }
        }
        return;
    }
    for (int plane = PLANE_CB; plane <= PLANE_CR; ++plane) {
        const uint8_t* src = chroma_at(enc, first_ref, plane, x, y);
        switch (size) {
            case 16:
                mc_chroma_bilinear<16, 16>(chroma_vector(enc, first), src, stride, dst[plane], CHROMA_MB_SIZE);
                break;
            case 8: mc_chroma_bilinear<8, 8>(chroma_vector(enc, first), src, stride, dst[plane], CHROMA_MB_SIZE); break;
            default:
                mc_chroma_bilinear<4, 4>(chroma_vector(enc, first), src, stride, dst[plane], CHROMA_MB_SIZE);
                break;
        }
        // The explicit weights of a single list apply to the finished prediction, so this has to
        // follow the interpolation.
        weight_chroma_in_place(first_ref, plane, dst[plane], half, half, CHROMA_MB_SIZE);
    }
}

bool same_list_motion(const list_motion& a, const list_motion& b) {
    // Two unused lists match whatever vector they still hold. For used lists the chroma offset
    // counts as well, because it is added to the vector that chroma follows.
    return a.ref == b.ref && (a.ref < 0 || (a.mv == b.mv && a.chroma_offset == b.chroma_offset));
}

// Every chroma sample depends on the motion alone, so blocks that share it are predicted as one unit: the same
// samples with less work.
bool same_motion_in(const mb_context& mb, int first, int count) {
    // Comparing each block with the first is enough, since equality carries over between the
    // others. The blocks must be consecutive in block numbering, as the four of a quadrant are.
    const mv_entry& reference = *mb.blocks[first].entry;
    for (int block = first + 1; block < first + count; ++block) {
        const mv_entry& entry = *mb.blocks[block].entry;
        if (!same_list_motion(entry.motion[LIST_0], reference.motion[LIST_0]) ||
            !same_list_motion(entry.motion[LIST_1], reference.motion[LIST_1])) {
            return false;
        }
    }
    return true;
}

}  // namespace

template <int Width, int Height>
void mc_chroma_bilinear(motion_vector mv, const uint8_t* plane, int plane_stride, uint8_t* dst, int stride) {
    // The mask and the arithmetic shift below split a negative vector consistently: -3 gives
    // fraction 5 and whole offset -1, and -1 + 5/8 is -3/8.
    const int dx = mv.x & kChromaFraction;
    const int dy = mv.y & kChromaFraction;
    const uint8_t* src = plane + ptrdiff_t{mv.y >> 3} * plane_stride + (mv.x >> 3);
    constexpr int kColumns = Width / 2;
    constexpr int kRows = Height / 2;
    // Besides being quicker, this path reads nothing to the right of the block or below it.
    if (dx == 0 && dy == 0) {  // a full-sample position: the samples themselves
        for (int row = 0; row < kRows; ++row)
            std::memcpy(dst + ptrdiff_t{row} * stride, src + ptrdiff_t{row} * plane_stride, kColumns);
        return;
    }
    // The weights are the areas of the opposite rectangles in an 8x8 cell. With dx = 2 and dy = 4
    // they are 24, 8, 24 and 8, which add up to 64.
    const auto a = static_cast<uint16_t>((8 - dx) * (8 - dy));
    const auto b = static_cast<uint16_t>(dx * (8 - dy));
    const auto c = static_cast<uint16_t>((8 - dx) * dy);
    const auto d = static_cast<uint16_t>(dx * dy);
    for (int row = 0; row < kRows; ++row) {
        const uint8_t* top = src + ptrdiff_t{row} * plane_stride;
        // One more row and one more column than the block are read, even when dx or dy is 0 and
        // their weight is nothing. The reference's border has to cover them.
        const uint8_t* below = top + plane_stride;
        // The weights add up to 64, so a sum fits 16 bits. One plain pass for each neighbour lets the compiler
        // weigh a whole row at once.
        uint16_t sum[kColumns];
        for (int x = 0; x < kColumns; ++x) sum[x] = static_cast<uint16_t>(a * top[x]);
        for (int x = 0; x < kColumns; ++x) sum[x] = static_cast<uint16_t>(sum[x] + b * top[x + 1]);
        for (int x = 0; x < kColumns; ++x) sum[x] = static_cast<uint16_t>(sum[x] + c * below[x]);
        for (int x = 0; x < kColumns; ++x) sum[x] = static_cast<uint16_t>(sum[x] + d * below[x + 1]);
        // Adding 32 rounds to nearest. No clamp is needed: four samples of 255 sum to 16320, and
        // (16320 + 32) >> 6 is 255.
        for (int x = 0; x < kColumns; ++x) dst[x] = static_cast<uint8_t>((sum[x] + 32) >> 6);
        dst += stride;
    }
}

template <int Width, int Height>
void mc_chroma_bi(const chroma_source& first, const chroma_source& second, int plane_stride, int current_poc,
                  uint8_t* dst, int stride) {
    constexpr int w = Width / 2;
    constexpr int h = Height / 2;
    alignas(16) uint8_t a[w * h];
    alignas(16) uint8_t b[w * h];
    // Both predictions are packed with a stride equal to their width, the layout that mc_combine
    // expects.
    mc_chroma_bilinear<Width, Height>(first.mv, first.plane, plane_stride, a, w);
    mc_chroma_bilinear<Width, Height>(second.mv, second.plane, plane_stride, b, w);
    // Chroma blocks go down to 2x2, and not every such size counts as a partition size. The others
    // use the functions that take the size at run time, with the same choice between implicit
    // weights and the average as mc_combine.
    if constexpr (is_partition_size<w, h>) {
        mc_combine<w, h>(a, first.poc, b, second.poc, current_poc, dst, stride);
    } else if (current_poc != 0) {
        biweight_implicit_wxh(a, w, first.poc, b, w, second.poc, current_poc, w, h, dst, stride);
    } else {
        avg_wxh(a, w, b, w, w, h, dst, stride);
    }
}

int bipred_poc(const enc_context& enc) { return enc.pps.weighted_bipred ? enc.cur_picture->poc : 0; }

template <int Width, int Height>
void mc_luma(const enc_context& enc, int block, const partition_motion& motion, uint8_t* dst, int stride) {
    const mb_context& mb = enc.mb;
    // With one list, mc_luma_single also applies the explicit weights. A partition that uses
    // neither list would fall through to list 1, so callers must pass one that uses at least one.
    if (!motion.uses(LIST_0) || !motion.uses(LIST_1)) {
        const int list = motion.uses(LIST_0) ? LIST_0 : LIST_1;
        mc_luma_single<Width, Height>(mb, enc.reference(list, motion.ref[list]), block, motion.mv[list], dst, stride);
        return;
    }
    alignas(16) uint8_t predictions[LIST_COUNT][Width * Height];
    const picture* refs[LIST_COUNT];
    for (int list = LIST_0; list < LIST_COUNT; ++list) {
        refs[list] = &enc.reference(list, motion.ref[list]);
        // Quarter samples from the picture's left edge: a block at column 20 with a vector of -5
        // lies at 80 - 5 = 75, which is column 18.75.
        const int x_q = 4 * (mb.x + block_x(block)) + motion.mv[list].x;
        const int y_q = 4 * (mb.y + block_y(block)) + motion.mv[list].y;
        mc_luma_qpel<Width, Height>(refs[list]->luma_planes, x_q, y_q, predictions[list], Width);
    }
    mc_combine<Width, Height>(predictions[LIST_0], refs[LIST_0]->poc, predictions[LIST_1], refs[LIST_1]->poc,
                              bipred_poc(enc), dst, stride);
}

template <int Width, int Height>
void mc_chroma(const enc_context& enc, int block, const partition_motion& motion, uint8_t* cb, uint8_t* cr,
               int stride) {
    const mb_context& mb = enc.mb;
    const int x = mb.x + block_x(block);
    const int y = mb.y + block_y(block);
    const int plane_stride = chroma_stride_of(enc);
    uint8_t* const dst[PLANE_COUNT] = {nullptr, cb, cr};
    chroma_source sources[LIST_COUNT];
    // A null entry marks a list the partition does not use; the loop over the planes relies on
    // that.
    const picture* refs[LIST_COUNT] = {};
    for (int list = LIST_0; list < LIST_COUNT; ++list) {
        if (!motion.uses(list)) continue;
        refs[list] = &enc.reference(list, motion.ref[list]);
        const motion_vector mv = motion.mv[list];
        // The vector and the order count serve both Cb and Cr, so they are set once here. Only the
        // plane pointer is left open, to be filled in for each plane below.
        sources[list] = {nullptr, {mv.x, mv.y + mv_field_chroma_offset(enc, list, motion.ref[list])}, refs[list]->poc};
    }
    for (int plane = PLANE_CB; plane <= PLANE_CR; ++plane) {
        for (int list = LIST_0; list < LIST_COUNT; ++list) {
            if (refs[list]) sources[list].plane = chroma_at(enc, *refs[list], plane, x, y);
        }
        if (refs[LIST_0] && refs[LIST_1]) {
            mc_chroma_bi<Width, Height>(sources[LIST_0], sources[LIST_1], plane_stride, bipred_poc(enc), dst[plane],
                                        stride);
            continue;
        }
        const int list = refs[LIST_0] ? LIST_0 : LIST_1;
        mc_chroma_bilinear<Width, Height>(sources[list].mv, sources[list].plane, plane_stride, dst[plane], stride);
        weight_chroma_in_place(*refs[list], plane, dst[plane], Width / 2, Height / 2, stride);
    }
}

void mc_chroma_mb(const enc_context& enc, uint8_t* cb, uint8_t* cr) {
    const mb_context& mb = enc.mb;
    const bool b_slice = enc.slice.slice_type == SLICE_B;
    // The smallest block whose motion may differ from its neighbours'. It is 16 only outside B
    // slices and without partitions; a B slice starts at 8 or 4 even when partitions are off.
    const int size = !enc.has(FEATURE_PARTITIONS) && !b_slice ? 16 : enc.has(FEATURE_SUB_PARTITIONS) ? 4 : 8;
    // Size 16 skips the comparison, because all blocks are then known to share their motion.
    // Otherwise sixteen equal blocks still become one unit.
    if (size == 16 || same_motion_in(mb, 0, LUMA_BLOCKS)) {
        chroma_unit(enc, 0, 16, cb, cr);
        return;
    }
    for (int quadrant = 0; quadrant < QUADRANTS; ++quadrant) {
        const int first = first_block_of(quadrant);
        // At size 8 a quadrant is uniform by construction, so only size 4 needs to compare its
        // four blocks.
        if (size == 8 || same_motion_in(mb, first, QUADRANT_BLOCKS)) {
            chroma_unit(enc, first, 8, cb, cr);
            continue;
        }
        for (int block = first; block < first + QUADRANT_BLOCKS; ++block) chroma_unit(enc, block, 4, cb, cr);
    }
}

// The templates are defined in this source file, so other sources can link only the sizes listed
// here. A new partition size has to be added to this list.
#define ORBU_MC_SIZES(X) X(16, 16) X(16, 8) X(8, 16) X(8, 8) X(8, 4) X(4, 8) X(4, 4)
#define ORBU_MC_INSTANCES(W, H)                                                                            \
    template void mc_chroma_bilinear<W, H>(motion_vector, const uint8_t*, int, uint8_t*, int);             \
    template void mc_chroma_bi<W, H>(const chroma_source&, const chroma_source&, int, int, uint8_t*, int); \
    template void mc_luma<W, H>(const enc_context&, int, const partition_motion&, uint8_t*, int);          \
    template void mc_chroma<W, H>(const enc_context&, int, const partition_motion&, uint8_t*, uint8_t*, int);
ORBU_MC_SIZES(ORBU_MC_INSTANCES)
#undef ORBU_MC_INSTANCES
#undef ORBU_MC_SIZES

}  // namespace orbu
