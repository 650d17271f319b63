// The B decision: direct and skip first, then the three 16x16 candidates, and at the top speed the partitionings,
// each partition choosing among list 0, list 1, both and (for 8x8) direct.
#include "h264/analysis/b_decision.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "h264/analysis/mode_decision.h"
#include "h264/analysis/mv_prediction.h"
#include "h264/analysis/partition_search.h"
#include "h264/analysis/rd_refine.h"
#include "h264/analysis/skip_tests.h"
#include "h264/analysis/speed_levels.h"
#include "h264/analysis/subpel_refine.h"
#include "h264/core/prediction/inter_coding.h"
#include "h264/core/prediction/motion_compensation.h"
#include "h264/core/records/enc_context.h"
#include "h264/core/records/qp_tables.h"
#include "h264/kernels/distortion.h"
#include "h264/kernels/quantiser.h"
#include "h264/kernels/transform.h"

namespace orbu {
namespace {

constexpr int kRdRefineFromSpeed = RD_REFINE_FROM_SPEED + 1;  // the 16x16 vectors, one level later than in P pictures
constexpr int kChromaStride = CHROMA_MB_SIZE;

// Header bits: direct with and without residual; the single lists and both, with and without residual (RD domain);
// the single lists and both in the SAD domain.
constexpr int kDirectBitsWithResidual = 10;
constexpr int kDirectBitsWithout = 6;
constexpr int kSingleBitsWithResidual = 12;
constexpr int kSingleBitsWithout = 8;
constexpr int kBiBitsWithResidual = 14;
constexpr int kBiBitsWithout = 10;
constexpr int kSadSingleBits = 10;
constexpr int kSadBiBits = 12;

// mb_type 22 and the other headers of the partitioned macroblocks.
constexpr int kB8x8TypeBits = 9;
constexpr int kPartitionedBitsWithResidual = 9;
constexpr int kPartitionedBitsWithout = 5;
// How a partition is predicted; a 16x8 or 8x16 half takes one of the first three.
enum kind : int { KIND_L0 = 0, KIND_L1 = 1, KIND_BI = 2, KIND_DIRECT = 3, KIND_COUNT = 4 };
constexpr int kHalfKinds = KIND_BI + 1;
// sub_mb_type lengths by kind: B_L0_8x8, B_L1_8x8, B_Bi_8x8 and B_Direct_8x8.
constexpr int kSubTypeBits[KIND_COUNT] = {3, 3, 5, 1};

// The chroma skip test looks at this many positions of the zig-zag scan, and allows this many small levels.
constexpr int kChromaScanPositions = 13;
constexpr int kChromaLevelsAllowed = 4;

// mb_type of Table 7-14 for a 16x8 (or 8x16, one more) macroblock, by the kinds of its two partitions.
constexpr int kHalvesType[kHalfKinds][kHalfKinds] = {{4, 8, 12}, {10, 6, 14}, {16, 18, 20}};
// What the first partition pays for its kind: the length of the mb_type that uses the kind for both partitions. The
// second pays what its mb_type costs beyond that, so that the two together pay exactly the mb_type's ue(v) length.
constexpr int kFirstHalfBits[kHalfKinds] = {5, 5, 9};

// Counts of the blocks a candidate's cost left, so that the winner's can be put back.
struct saved_counts {
    uint8_t counts[LUMA_BLOCKS];
    void save(const mb_context& mb) {
        for (int b = 0; b < LUMA_BLOCKS; ++b) counts[b] = mb.blocks[b].entry->coeff_count;
    }
    void restore(mb_context& mb) const {
        for (int b = 0; b < LUMA_BLOCKS; ++b) mb.blocks[b].entry->coeff_count = counts[b];
    }
};

// Writes a partition's motion into all of its blocks, so that the partitions after it predict from it.
template <int Width, int Height>
void store_motion(mb_context& mb, int block, const partition_motion& motion) {
    for_each_block<Width, Height>(block, [&](int b) {
        for (int list = LIST_0; list < LIST_COUNT; ++list) {
            list_motion& m = mb.blocks[b].entry->motion[list];
            m.ref = static_cast<int8_t>(motion.ref[list]);
            m.mv = motion.uses(list) ? motion.mv[list] : motion_vector{};
        }
    });
}

// A single-list candidate of a partition re-scored by its RD cost with its motion bits; `mask` becomes its own.
template <int Width, int Height>
int rescore_single(enc_context& enc, int list, int ref, int block, motion_vector mv, inter_mask& mask) {
    mask = 0;
    return rd_single_list_cost<Width, Height>(enc, block, {list, ref, mv}, mask);
}

// Both lists combined, in the SAD or the RD domain, with the motion bits of both.
template <int Width, int Height>
int bi_cost(enc_context& enc, int block, const partition_motion& motion, cost_domain domain, inter_mask& mask) {
    mb_context& mb = enc.mb;
    mc_luma<Width, Height>(enc, block, motion, mb.pred_buf, Width);
    int bits = 0;
    for (int list = LIST_0; list < LIST_COUNT; ++list) {
        bits += rd_reference_bits(enc, list, motion.ref[list]) +
                rd_vector_bits(motion.mv[list], mvp_partition<Width, Height>(mb, list, motion.ref[list], block));
    }
    if (domain == cost_domain::sad) {
        mask = ALL_QUADRANTS;
        return saturate_cost(int64_t{sad<Width, Height>(mb.src_block(block), mb.src_stride, mb.pred_buf, Width)} +
                             int64_t{mb.lambda_sad} * bits);
    }
    mask = 0;
    return saturate_cost(int64_t{rd_inter_cost<Width, Height>(enc, mb.pred_buf, Width, block, mask)} +
                         int64_t{mb.lambda_rd} * bits);
}

struct candidate {
    partition_motion motion;
    int cost;
    inter_mask mask;
    saved_counts counts;
};

void refine_16x16(enc_context& enc, int list, int ref, me_result& result, bool rd_refine, inter_mask& mask) {
    if (rd_refine) {
        me_refine_rd_16x16(enc, list, ref, result, mask);
    } else if (enc.has(FEATURE_QUARTER_SAMPLE)) {
        me_refine_qpel_16x16(enc, list, ref, result);
    } else if (enc.has(FEATURE_HALF_SAMPLE)) {
        me_refine_hpel_16x16(enc, list, ref, result);
    }
}

candidate search_list0(enc_context& enc, bool rd, bool rd_refine) {
    candidate best{.motion = {{0, NO_REFERENCE}, {}}, .cost = MAX_COST, .mask = ALL_QUADRANTS};
    for (int ref = 0; ref < enc.lists.search_refs_l0; ++ref) {
        me_result result = me_integer_16x16(enc, LIST_0, ref, enc.mb.info->analysis_mv);
        inter_mask mask = ALL_QUADRANTS;
        refine_16x16(enc, LIST_0, ref, result, rd_refine, mask);
        if (result.cost < best.cost) {
            best = {.motion = single_list_motion(LIST_0, ref, result.mv), .cost = result.cost, .mask = mask};
        }
    }
    if (rd && best.cost != MAX_COST) {
        best.cost = rescore_single<16, 16>(enc, LIST_0, best.motion.ref[LIST_0], 0, best.motion.mv[LIST_0], best.mask);
    }
    return best;
}

candidate search_list1(enc_context& enc, motion_vector list0_mv, bool rd, bool rd_refine) {
    candidate c{.motion = {{NO_REFERENCE, NO_REFERENCE}, {}}, .cost = MAX_COST, .mask = ALL_QUADRANTS};
    if (enc.lists.search_refs_l1 <= 0) return c;
    me_result result = me_integer_16x16_l1(enc, LIST_1, 0, {-list0_mv.x, -list0_mv.y});
    inter_mask mask = ALL_QUADRANTS;
    refine_16x16(enc, LIST_1, 0, result, rd_refine, mask);
    c.motion = single_list_motion(LIST_1, 0, result.mv);
    c.cost = result.cost;
    c.mask = mask;
    if (rd && !rd_refine) c.cost = rescore_single<16, 16>(enc, LIST_1, 0, 0, result.mv, c.mask);
    return c;
}

void add_bits(candidate& c, int64_t cost) { c.cost = saturate_cost(int64_t{c.cost} + cost); }

template <int Width, int Height>
candidate partition_single(enc_context& enc, int list, int block, motion_vector seed,
                           const motion_vector (*quadrants)[QUADRANTS]) {
    me_part_result r;
    if constexpr (Width == 8 && Height == 8) {
        r = me_search_part_8x8(enc, list, block, 0, seed);
    } else if constexpr (Width == 16) {
        r = me_search_part_16x8(enc, list, block, 0, seed, *quadrants);
    } else {
        r = me_search_part_8x16(enc, list, block, 0, seed, *quadrants);
    }
    candidate c{.motion = single_list_motion(list, 0, r.mv), .cost = r.cost, .mask = r.mask};
    // Without the rate-distortion step the search scores by SAD, which cannot stand beside the other RD costs.
    if (!enc.has(FEATURE_QUARTER_SAMPLE)) c.cost = rescore_single<Width, Height>(enc, list, 0, block, r.mv, c.mask);
    c.counts.save(enc.mb);
    return c;
}

template <int Width, int Height>
candidate partition_bi(enc_context& enc, int block, const candidate& l0, const candidate& l1) {
    candidate c{.motion = {{0, 0}, {l0.motion.mv[LIST_0], l1.motion.mv[LIST_1]}}, .cost = MAX_COST, .mask = 0};
    c.cost = bi_cost<Width, Height>(enc, block, c.motion, cost_domain::rd, c.mask);
    c.counts.save(enc.mb);
    return c;
}

// In the order both lists, list 0, list 1, direct, a kind wins when strictly cheaper than every kind after it.
int quadrant_kind(const candidate (&c)[KIND_COUNT]) {
    if (c[KIND_BI].cost < c[KIND_L0].cost && c[KIND_BI].cost < c[KIND_L1].cost &&
        c[KIND_BI].cost < c[KIND_DIRECT].cost) {
        return KIND_BI;
    }
    if (c[KIND_L0].cost < c[KIND_L1].cost && c[KIND_L0].cost < c[KIND_DIRECT].cost) return KIND_L0;
    if (c[KIND_L1].cost < c[KIND_DIRECT].cost) return KIND_L1;
    return KIND_DIRECT;
}

void search_8x8(enc_context& enc, b_decision& d, const motion_vector (&seeds)[LIST_COUNT],
                motion_vector (&explicit_mvs)[LIST_COUNT][QUADRANTS]) {
    mb_context& mb = enc.mb;
    const int lambda = mb.lambda_rd;
    int64_t total = int64_t{lambda} * kB8x8TypeBits;
    d.p8x8.mask = 0;
    for (int q = 0; q < QUADRANTS; ++q) {
        const int block = first_block_of(q);
        candidate kinds[KIND_COUNT];
        kinds[KIND_L0] = partition_single<8, 8>(enc, LIST_0, block, seeds[LIST_0], nullptr);
        kinds[KIND_L1] = partition_single<8, 8>(enc, LIST_1, block, seeds[LIST_1], nullptr);
        explicit_mvs[LIST_0][q] = kinds[KIND_L0].motion.mv[LIST_0];
        explicit_mvs[LIST_1][q] = kinds[KIND_L1].motion.mv[LIST_1];
        kinds[KIND_BI] = partition_bi<8, 8>(enc, block, kinds[KIND_L0], kinds[KIND_L1]);
        kinds[KIND_DIRECT].motion = mvp_direct(enc, block);
        mc_predict_direct8x8_luma(enc, block, mb.pred_buf, 8);
        kinds[KIND_DIRECT].mask = 0;
        kinds[KIND_DIRECT].cost = rd_inter_cost_8x8(enc, mb.pred_buf, 8, block, kinds[KIND_DIRECT].mask);
        kinds[KIND_DIRECT].counts.save(mb);
        for (int k = 0; k < KIND_COUNT; ++k) add_bits(kinds[k], int64_t{lambda} * kSubTypeBits[k]);

        const int chosen = quadrant_kind(kinds);
        const candidate& winner = kinds[chosen];
        winner.counts.restore(mb);
        d.p8x8.motion[q] = winner.motion;
        d.sub_types[q] = chosen == KIND_DIRECT ? SUB_DIRECT : SUB_8X8;
        total += winner.cost;
        d.p8x8.mask |= winner.mask & static_cast<inter_mask>(1 << q);
        store_motion<8, 8>(mb, block, winner.motion);
    }
    total += int64_t{lambda} * (d.p8x8.mask ? kPartitionedBitsWithResidual : kPartitionedBitsWithout);
    d.p8x8.cost = saturate_cost(total);
}

// The same among both lists, list 0 and list 1.
int half_kind(const candidate (&c)[kHalfKinds]) {
    if (c[KIND_BI].cost < c[KIND_L0].cost && c[KIND_BI].cost < c[KIND_L1].cost) return KIND_BI;
    if (c[KIND_L0].cost < c[KIND_L1].cost) return KIND_L0;
    return KIND_L1;
}

template <int Width, int Height>
void search_b_halves(enc_context& enc, b_shape<2>& shape, const motion_vector (&seeds)[LIST_COUNT],
                     const motion_vector (&explicit_mvs)[LIST_COUNT][QUADRANTS]) {
    mb_context& mb = enc.mb;
    const int lambda = mb.lambda_rd;
    constexpr bool wide = Width == 16;
    constexpr int type_step = wide ? 0 : 1;  // 8x16 types follow their 16x8 twins
    int64_t total = 0;
    shape.mask = 0;
    int first_kind = KIND_L0;
    for (int p = 0; p < 2; ++p) {
        const int block = partition_block<Width, Height>(p);
        candidate kinds[kHalfKinds];
        kinds[KIND_L0] = partition_single<Width, Height>(enc, LIST_0, block, seeds[LIST_0], &explicit_mvs[LIST_0]);
        kinds[KIND_L1] = partition_single<Width, Height>(enc, LIST_1, block, seeds[LIST_1], &explicit_mvs[LIST_1]);
        kinds[KIND_BI] = partition_bi<Width, Height>(enc, block, kinds[KIND_L0], kinds[KIND_L1]);
        for (int k = 0; k < kHalfKinds; ++k) {
            const int bits = p == 0 ? kFirstHalfBits[k]
                                    : bits_ue(kHalvesType[first_kind][k] + type_step) - kFirstHalfBits[first_kind];
            add_bits(kinds[k], int64_t{lambda} * bits);
        }
        const int chosen = half_kind(kinds);
        if (p == 0) first_kind = chosen;
        const candidate& winner = kinds[chosen];
        winner.counts.restore(mb);
        shape.motion[p] = winner.motion;
        shape.mask |= winner.mask & quadrants_covered<Width, Height>(block);
        total += winner.cost;
        store_motion<Width, Height>(mb, block, winner.motion);
    }
    total += int64_t{lambda} * (shape.mask ? kPartitionedBitsWithResidual : kPartitionedBitsWithout);
    shape.cost = saturate_cost(total);
}

}  // namespace

void md_bdirect_cost_16x16(enc_context& enc, b_decision& d) {
    mb_context& mb = enc.mb;
    mc_predict_direct16x16_luma(enc, mb.pred_buf, MB_SIZE);
    d.skip_distortion = ssd_16x16(mb.src[PLANE_Y], mb.src_stride, mb.pred_buf, MB_SIZE);
    d.direct_mask = 0;
    const int cost = rd_inter_cost_16x16(enc, mb.pred_buf, MB_SIZE, d.direct_mask);
    const int bits = d.direct_mask ? kDirectBitsWithResidual : kDirectBitsWithout;
    d.direct_cost = saturate_cost(int64_t{cost} + int64_t{mb.lambda_rd} * bits);
}

bool md_bdirect_chroma_skip_test(enc_context& enc) {
    const mb_context& mb = enc.mb;
    alignas(16) uint8_t pred[PLANE_COUNT][CHROMA_MB_SIZE * CHROMA_MB_SIZE];
    mc_predict_direct16x16_chroma(enc, pred[PLANE_CB], pred[PLANE_CR], kChromaStride);
    const int qp = mb.record->qp.luma;  // the luma QP, as the test was tuned
    const int src_stride = mb.src_stride / 2;
    for (int plane = PLANE_CB; plane <= PLANE_CR; ++plane) {
        int counted = 0;
        const bool passes = me_for_each_levelled_block<2, 2>(
            mb.src[plane], src_stride, pred[plane], kChromaStride, qp, [&](const int16_t* coefs) {
                for (int s = 0; s < kChromaScanPositions; ++s) {
                    const int pos = scan4x4_zigzag_cm_tab[s];
                    const int level = me_inter_level(std::abs(coefs[pos]), qp, pos);
                    if (level == ME_BELOW_THRESHOLD) continue;
                    if (level > 1 || s == 0 || ++counted > kChromaLevelsAllowed) return false;
                }
                return true;
            });
        if (!passes) return false;
    }
    return true;
}

void md_bdirect_chroma_cost(enc_context& enc, int& cost, int& ssd) {
    alignas(16) uint8_t cb[CHROMA_MB_SIZE * CHROMA_MB_SIZE];
    alignas(16) uint8_t cr[CHROMA_MB_SIZE * CHROMA_MB_SIZE];
    mc_predict_direct16x16_chroma(enc, cb, cr, kChromaStride);
    cost = rd_chroma_inter_cost(enc, cb, cr, kChromaStride);
    const int src_stride = enc.mb.src_stride / 2;
    ssd = ssd_8x8(enc.mb.src[PLANE_CB], src_stride, cb, kChromaStride) +
          ssd_8x8(enc.mb.src[PLANE_CR], src_stride, cr, kChromaStride);
}

b_chroma_costs md_bi_chroma_cost_16x16(enc_context& enc, const partition_motion& bi) {
    alignas(16) uint8_t cb[LIST_COUNT + 1][CHROMA_MB_SIZE * CHROMA_MB_SIZE];
    alignas(16) uint8_t cr[LIST_COUNT + 1][CHROMA_MB_SIZE * CHROMA_MB_SIZE];
    int costs[LIST_COUNT + 1];
    for (int list = LIST_0; list < LIST_COUNT; ++list) {
        mc_chroma<16, 16>(enc, 0, single_list_motion(list, bi.ref[list], bi.mv[list]), cb[list], cr[list],
                          kChromaStride);
        costs[list] = rd_chroma_inter_cost(enc, cb[list], cr[list], kChromaStride);
    }
    const int current = bipred_poc(enc);
    const int poc0 = enc.reference(LIST_0, bi.ref[LIST_0]).poc;
    const int poc1 = enc.reference(LIST_1, bi.ref[LIST_1]).poc;
    uint8_t* const both[2] = {cb[LIST_COUNT], cr[LIST_COUNT]};
    for (int plane = 0; plane < 2; ++plane) {
        const uint8_t* a = plane ? cr[LIST_0] : cb[LIST_0];
        const uint8_t* b = plane ? cr[LIST_1] : cb[LIST_1];
        if (current != 0) {
            biweight_implicit_8x8(a, kChromaStride, poc0, b, kChromaStride, poc1, current, both[plane], kChromaStride);
        } else {
            avg_8x8(a, kChromaStride, b, kChromaStride, both[plane], kChromaStride);
        }
    }
    costs[LIST_COUNT] = rd_chroma_inter_cost(enc, both[0], both[1], kChromaStride);
    return {costs[LIST_0], costs[LIST_1], costs[LIST_COUNT]};
}

namespace {

/// The three 16x16 predictions of a B macroblock, each with the cost of its header bits.
struct b_16x16_candidates {
    candidate l0, l1, bi;
};

b_16x16_candidates search_16x16(enc_context& enc, cost_domain domain, bool rd_refine) {
    const mb_context& mb = enc.mb;
    const bool rd = domain == cost_domain::rd;
    b_16x16_candidates c;
    c.l0 = search_list0(enc, rd, rd_refine);
    c.l1 = search_list1(enc, c.l0.motion.mv[LIST_0], rd, rd_refine);
    c.bi = {.motion = {{c.l0.motion.ref[LIST_0], c.l1.motion.ref[LIST_1]},
                       {c.l0.motion.mv[LIST_0], c.l1.motion.mv[LIST_1]}},
            .cost = MAX_COST,
            .mask = ALL_QUADRANTS};
    if (c.bi.motion.uses(LIST_0) && c.bi.motion.uses(LIST_1))
        c.bi.cost = bi_cost<16, 16>(enc, 0, c.bi.motion, domain, c.bi.mask);

    const int lambda = rd ? mb.lambda_rd : mb.lambda_sad;
    if (rd) {
        add_bits(c.l0, int64_t{lambda} * (c.l0.mask ? kSingleBitsWithResidual : kSingleBitsWithout));
        add_bits(c.l1, int64_t{lambda} * (c.l1.mask ? kSingleBitsWithResidual : kSingleBitsWithout));
        add_bits(c.bi, int64_t{lambda} * (c.bi.mask ? kBiBitsWithResidual : kBiBitsWithout));
    } else {
        add_bits(c.l0, int64_t{lambda} * kSadSingleBits);
        add_bits(c.l1, int64_t{lambda} * kSadSingleBits);
        add_bits(c.bi, int64_t{lambda} * kSadBiBits);
    }
    return c;
}

/// What chroma adds to each choice where it counts; the direct and skip costs take theirs at once.
struct b_chroma_share {
    b_chroma_costs candidates{};
    int direct_cost = 0;
    int direct_ssd = 0;
};

b_chroma_share add_chroma(enc_context& enc, b_16x16_candidates& c, b_decision& d) {
    b_chroma_share share;
    if (c.bi.motion.uses(LIST_0) && c.bi.motion.uses(LIST_1))
        share.candidates = md_bi_chroma_cost_16x16(enc, c.bi.motion);
    add_bits(c.l0, share.candidates.list0);
    add_bits(c.l1, share.candidates.list1);
    add_bits(c.bi, share.candidates.bi);
    md_bdirect_chroma_cost(enc, share.direct_cost, share.direct_ssd);
    d.direct_cost = saturate_cost(int64_t{d.direct_cost} + share.direct_cost);
    d.skip_distortion = saturate_cost(int64_t{d.skip_distortion} + share.direct_ssd);
    return share;
}

/// The cheapest of the 16x16 predictions, direct and skip. Where chroma counts, the winner's chroma leaves its cost
/// again, so that the partitioned shapes, which carry none, compete on luma alone.
void choose_among_16x16(enc_context& enc, const b_16x16_candidates& c, const b_chroma_share* chroma, b_decision& d) {
    const b_chroma_costs none{};
    const b_chroma_costs& costs = chroma ? chroma->candidates : none;
    // A tie between the single lists goes to list 1; both lists must beat each of them.
    const candidate* winner = &c.l1;
    int winner_chroma = costs.list1;
    if (c.bi.cost < c.l0.cost && c.bi.cost < c.l1.cost) {
        winner = &c.bi;
        winner_chroma = costs.bi;
    } else if (c.l0.cost < c.l1.cost) {
        winner = &c.l0;
        winner_chroma = costs.list0;
    }
    d.motion_16x16 = winner->motion;
    d.cost_16x16 = winner->cost;
    d.mask_16x16 = winner->mask;
    d.cost = winner->cost;
    d.mb_type = MB_16X16;
    d.mask = winner->mask;
    if (d.direct_cost < d.cost) {
        d.cost = d.direct_cost;
        d.mb_type = MB_DIRECT;
        d.mask = d.direct_mask;
        winner_chroma = chroma ? chroma->direct_cost : 0;
    }
    if (d.skip_distortion < d.cost && (chroma || md_bdirect_chroma_skip_test(enc))) {
        d.cost = d.skip_distortion;
        d.mb_type = MB_SKIP;
        d.mask = 0;
        winner_chroma = chroma ? chroma->direct_ssd : 0;
    }
    if (chroma && winner_chroma > 0) d.cost -= winner_chroma;
}

/// The 8x8, 16x8 and 8x16 shapes, searched from the 16x16 vectors, where one beats the choice so far.
void search_partitions(enc_context& enc, const b_16x16_candidates& c, b_decision& d) {
    const motion_vector seeds[LIST_COUNT] = {c.l0.motion.mv[LIST_0], c.l1.motion.mv[LIST_1]};
    motion_vector explicit_mvs[LIST_COUNT][QUADRANTS] = {};
    search_8x8(enc, d, seeds, explicit_mvs);
    search_b_halves<16, 8>(enc, d.p16x8, seeds, explicit_mvs);
    search_b_halves<8, 16>(enc, d.p8x16, seeds, explicit_mvs);
    const md_shape_offer shapes[] = {{d.p8x8.cost, MB_8X8, d.p8x8.mask},
                                     {d.p16x8.cost, MB_16X8, d.p16x8.mask},
                                     {d.p8x16.cost, MB_8X16, d.p8x16.mask}};
    md_take_cheaper(shapes, d.cost, d.mb_type, d.mask);
}

}  // namespace

void md_decide_b_mb(enc_context& enc, b_decision& d) {
    const int speed = enc.speed_level();
    const cost_domain domain = cost_domain_of(speed);
    const bool rd = domain == cost_domain::rd;
    const bool rd_refine = speed >= kRdRefineFromSpeed && enc.has(FEATURE_QUARTER_SAMPLE);
    d = {};
    for (sub_code& sub_type : d.sub_types) sub_type = SUB_NONE;

    if (rd) {
        md_bdirect_cost_16x16(enc, d);
    } else {
        const bool passes = me_bdirect8x8_skip_test(enc, d.direct_cost);
        if (passes && md_bdirect_chroma_skip_test(enc)) {
            d.cost = 0;
            d.mb_type = MB_SKIP;
            d.mask = 0;
            return;
        }
        d.skip_distortion = MAX_COST;
        d.direct_mask = ALL_QUADRANTS;
    }

    b_16x16_candidates c = search_16x16(enc, domain, rd_refine);
    const bool chroma_counts = rd && enc.params.isCartoon != 0;
    b_chroma_share chroma;
    if (chroma_counts) chroma = add_chroma(enc, c, d);
    choose_among_16x16(enc, c, chroma_counts ? &chroma : nullptr, d);

    if (speed < EXHAUSTIVE_SPEED || !enc.has(FEATURE_PARTITIONS) || enc.lists.search_refs_l1 <= 0) return;
    search_partitions(enc, c, d);
}

}  // namespace orbu
