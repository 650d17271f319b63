// The P decision: the skip candidate first, then for each list-0 reference the searches of the speed level's cost
// domain, each shape keeping its cheapest reference, and the final choice among the shapes.
#include "h264/analysis/p_decision.h"

#include <algorithm>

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

namespace orbu {
namespace {

constexpr int kSkipChromaLimit = 2048;  // chroma SSD beyond which a skip would lose a visible colour change
constexpr int kChromaStride = CHROMA_MB_SIZE;

// Header bits that each shape adds to its partitions: SAD domain, then with and without residual in the RD domain.
constexpr int kSad8x8Bits = 15;
constexpr int kSadHalvesBits = 9;
constexpr int kRd8x8BitsWithResidual = 17;
constexpr int kRd8x8BitsWithout = 13;
constexpr int kRdHalvesBitsWithResidual = 11;
constexpr int kRdHalvesBitsWithout = 7;
constexpr int kFirstReferenceBonus = 4;  // the ref_idx bits that four 8x8 partitions save on reference 0
constexpr int kPruneBits = 6;

enum class p_search { sad, hybrid, rd };

p_search search_kind(const enc_context& enc) {
    const int speed = enc.speed_level();
    if (speed < RD_FROM_SPEED) return p_search::sad;
    if (speed >= RD_REFINE_FROM_SPEED && enc.has(FEATURE_QUARTER_SAMPLE)) return p_search::rd;
    return p_search::hybrid;
}

template <int Partitions>
void rule_out(p_shape<Partitions>& shape, int ref) {
    shape = {};
    shape.ref = ref;
    shape.cost = MAX_COST;
    shape.mask = ALL_QUADRANTS;
}

// The P_Skip vector, kept within the macroblock's search window.
motion_vector skip_vector_in_window(const enc_context& enc) {
    const mv_search_window& w = enc.mb.window;
    const motion_vector mv = mvp_pskip(enc.mb);
    return {std::clamp(mv.x, 4 * w.min_x, 4 * w.max_x), std::clamp(mv.y, 4 * w.min_y, 4 * w.max_y)};
}

int chroma_ssd(const mb_context& mb, const uint8_t* cb, const uint8_t* cr) {
    const int stride = mb.src_stride / 2;
    return ssd_8x8(mb.src[PLANE_CB], stride, cb, kChromaStride) + ssd_8x8(mb.src[PLANE_CR], stride, cr, kChromaStride);
}

void refine_by_sad(enc_context& enc, int ref, me_result& mb) {
    if (enc.has(FEATURE_QUARTER_SAMPLE)) {
        me_refine_qpel_16x16(enc, LIST_0, ref, mb);
    } else if (enc.has(FEATURE_HALF_SAMPLE)) {
        me_refine_hpel_16x16(enc, LIST_0, ref, mb);
    }
}

void refine_quadrants_by_sad(enc_context& enc, int ref, me_result (&quadrants)[QUADRANTS]) {
    if (enc.has(FEATURE_QUARTER_SAMPLE)) {
        me_refine_qpel_8x8(enc, LIST_0, ref, quadrants);
    } else if (enc.has(FEATURE_HALF_SAMPLE)) {
        me_refine_hpel_8x8(enc, LIST_0, ref, quadrants);
    }
}

template <int Width, int Height>
void refine_halves_by_sad(enc_context& enc, int ref, me_result (&halves)[2]) {
    const bool wide = Width == 16;
    if (enc.has(FEATURE_QUARTER_SAMPLE)) {
        wide ? me_refine_qpel_16x8(enc, LIST_0, ref, halves) : me_refine_qpel_8x16(enc, LIST_0, ref, halves);
    } else if (enc.has(FEATURE_HALF_SAMPLE)) {
        wide ? me_refine_hpel_16x8(enc, LIST_0, ref, halves) : me_refine_hpel_8x16(enc, LIST_0, ref, halves);
    }
}

// The RD cost of a list-0 partition at its final vector, with the bits of its motion.
template <int Width, int Height>
int rd_cost_at(enc_context& enc, int ref, int block, motion_vector mv, inter_mask& mask) {
    return rd_single_list_cost<Width, Height>(enc, block, {LIST_0, ref, mv}, mask);
}

// Whether the 16x8 and 8x16 shapes can still beat 16x16, judged from the 8x8 result: merging two quadrants saves at
// most the vector bits of one of them.
struct halves_worth_searching {
    bool wide;
    bool tall;
};

halves_worth_searching prune_halves(enc_context& enc, const p_decision& d, int lambda) {
    if (enc.speed_level() >= EXHAUSTIVE_SPEED) return {true, true};
    int bits[QUADRANTS];
    for (int q = 0; q < QUADRANTS; ++q) {
        bits[q] = rd_vector_bits(d.p8x8.mvs[q], mvp_median(enc.mb, 8, LIST_0, first_block_of(q), d.ref));
    }
    const auto worth = [&](int saved) {
        return int64_t{d.p8x8.cost} - int64_t{lambda} * (saved + kPruneBits) < d.p16x16.cost;
    };
    return {worth(std::max(bits[0], bits[1]) + std::max(bits[2], bits[3])),
            worth(std::max(bits[0], bits[2]) + std::max(bits[1], bits[3]))};
}

template <int Partitions>
void take_results(p_shape<Partitions>& shape, const me_result (&results)[Partitions]) {
    int64_t sum = 0;
    for (int i = 0; i < Partitions; ++i) {
        shape.mvs[i] = results[i].mv;
        shape.costs[i] = results[i].cost;
        sum += results[i].cost;
    }
    shape.cost = saturate_cost(sum);
}

template <int Partitions>
void add_header(p_shape<Partitions>& shape, int64_t bits_cost) {
    shape.cost = saturate_cost(int64_t{shape.cost} + bits_cost);
}

// Ends the search with skip when skip, chroma included, is cheaper than the 16x16 candidate.
bool skip_ends_search(const enc_context& enc, p_decision& d) {
    if (enc.speed_level() >= EXHAUSTIVE_SPEED) return false;
    const int64_t skip = int64_t{d.skip_distortion} + d.skip_chroma_distortion;
    if (skip >= int64_t{d.p16x16.cost} + d.chroma_cost_16x16) return false;
    d.mb_type = MB_SKIP;
    d.cost = d.skip_distortion;
    d.mask = 0;
    return true;
}

template <int Partitions>
int64_t header_halves(const enc_context& enc, const p_shape<Partitions>& shape) {
    return int64_t{enc.mb.lambda_rd} * (shape.mask ? kRdHalvesBitsWithResidual : kRdHalvesBitsWithout);
}

// 16x8 or 8x16 in the search's own way: the integer search from the 16x16 and 8x8 vectors, then the refinement and the
// costs of its domain.
template <int Width, int Height>
void search_p_halves(enc_context& enc, p_decision& d, p_shape<2>& shape, p_search kind, motion_vector seed,
                     me_result (&quadrants)[QUADRANTS]) {
    constexpr bool wide = Width == 16;
    me_result halves[2];
    wide ? me_integer_16x8(enc, LIST_0, d.ref, seed, quadrants, halves)
         : me_integer_8x16(enc, LIST_0, d.ref, seed, quadrants, halves);
    shape.mask = 0;
    switch (kind) {
        case p_search::sad:
            refine_halves_by_sad<Width, Height>(enc, d.ref, halves);
            shape.mask = ALL_QUADRANTS;
            break;
        case p_search::hybrid:
            refine_halves_by_sad<Width, Height>(enc, d.ref, halves);
            for (int i = 0; i < 2; ++i) {
                halves[i].cost =
                    rd_cost_at<Width, Height>(enc, d.ref, partition_block<Width, Height>(i), halves[i].mv, shape.mask);
            }
            break;
        case p_search::rd:
            wide ? me_refine_rd_16x8(enc, LIST_0, d.ref, halves, shape.mask)
                 : me_refine_rd_8x16(enc, LIST_0, d.ref, halves, shape.mask);
            break;
    }
    take_results(shape, halves);
    add_header(shape, kind == p_search::sad ? int64_t{enc.mb.lambda_sad} * kSadHalvesBits : header_halves(enc, shape));
}

void search_both_halves(enc_context& enc, p_decision& d, p_search kind, motion_vector seed,
                        me_result (&quadrants)[QUADRANTS], int lambda) {
    const halves_worth_searching worth = prune_halves(enc, d, lambda);
    if (worth.wide) search_p_halves<16, 8>(enc, d, d.p16x8, kind, seed, quadrants);
    if (worth.tall) search_p_halves<8, 16>(enc, d, d.p8x16, kind, seed, quadrants);
}

void md_search_p_sad(enc_context& enc, p_decision& d, me_result mb16) {
    const int lambda = enc.mb.lambda_sad;
    refine_by_sad(enc, d.ref, mb16);
    d.p16x16 = {.ref = d.ref, .cost = mb16.cost, .costs = {mb16.cost}, .mvs = {mb16.mv}, .mask = ALL_QUADRANTS};
    if (!enc.has(FEATURE_PARTITIONS)) return;

    me_result quadrants[QUADRANTS];
    me_integer_8x8(enc, LIST_0, d.ref, mb16.mv, quadrants);
    refine_quadrants_by_sad(enc, d.ref, quadrants);
    take_results(d.p8x8, quadrants);
    add_header(d.p8x8, int64_t{lambda} * (kSad8x8Bits - (d.ref == 0 ? kFirstReferenceBonus : 0)));
    d.p8x8.mask = ALL_QUADRANTS;  // the SAD domain keeps every residual

    search_both_halves(enc, d, p_search::sad, mb16.mv, quadrants, lambda);
}

// What the 8x8 header's saving on reference 0 is counted in: the hybrid search takes off that many units of cost, the
// rate-distortion search that many bits at lambda_rd.
enum class bonus_unit { cost, bits };

int64_t header_8x8(const enc_context& enc, const p_decision& d, bonus_unit unit) {
    const int lambda = enc.mb.lambda_rd;
    const int bits = d.p8x8.mask ? kRd8x8BitsWithResidual : kRd8x8BitsWithout;
    const int bonus = d.ref != 0 ? 0 : unit == bonus_unit::bits ? kFirstReferenceBonus * lambda : kFirstReferenceBonus;
    return int64_t{lambda} * bits - bonus;
}

void chroma_of_16x16(enc_context& enc, p_decision& d, bool chroma_switch) {
    d.chroma_cost_16x16 = chroma_switch ? md_chroma_cost_16x16(enc, d) : 0;
}

void md_search_p_hybrid(enc_context& enc, p_decision& d, me_result mb16, bool chroma_switch) {
    refine_by_sad(enc, d.ref, mb16);
    inter_mask mask = 0;
    const int cost = rd_cost_at<16, 16>(enc, d.ref, 0, mb16.mv, mask);
    d.p16x16 = {.ref = d.ref, .cost = cost, .costs = {cost}, .mvs = {mb16.mv}, .mask = mask};
    chroma_of_16x16(enc, d, chroma_switch);
    if (skip_ends_search(enc, d) || !enc.has(FEATURE_PARTITIONS)) return;

    me_result quadrants[QUADRANTS];
    me_integer_8x8(enc, LIST_0, d.ref, mb16.mv, quadrants);
    refine_quadrants_by_sad(enc, d.ref, quadrants);
    d.p8x8.mask = 0;
    for (me_result& q : quadrants) {
        const int block = first_block_of(int(&q - quadrants));
        q.cost = rd_cost_at<8, 8>(enc, d.ref, block, q.mv, d.p8x8.mask);
    }
    take_results(d.p8x8, quadrants);
    add_header(d.p8x8, header_8x8(enc, d, bonus_unit::cost));

    search_both_halves(enc, d, p_search::hybrid, mb16.mv, quadrants, enc.mb.lambda_rd);
}

void md_search_p_rd(enc_context& enc, p_decision& d, me_result mb16, bool chroma_switch) {
    inter_mask mask = 0;
    me_refine_rd_16x16(enc, LIST_0, d.ref, mb16, mask);
    d.p16x16 = {.ref = d.ref, .cost = mb16.cost, .costs = {mb16.cost}, .mvs = {mb16.mv}, .mask = mask};
    chroma_of_16x16(enc, d, chroma_switch);
    if (skip_ends_search(enc, d) || !enc.has(FEATURE_PARTITIONS)) return;

    me_result quadrants[QUADRANTS];
    me_integer_8x8(enc, LIST_0, d.ref, mb16.mv, quadrants);
    me_refine_rd_8x8(enc, LIST_0, d.ref, quadrants, d.p8x8.mask);
    take_results(d.p8x8, quadrants);
    add_header(d.p8x8, header_8x8(enc, d, bonus_unit::bits));

    search_both_halves(enc, d, p_search::rd, mb16.mv, quadrants, enc.mb.lambda_rd);
}

// Per shape, a later reference replaces the earlier only when strictly cheaper.
template <int Partitions>
void keep_cheaper(p_shape<Partitions>& best, const p_shape<Partitions>& other) {
    if (other.cost < best.cost) best = other;
}

}  // namespace

bool md_p_chroma_switch(const enc_context& enc) {
    const reference_lists& lists = enc.lists;
    return enc.params.isCartoon || (lists.search_refs_l0 > 0 && lists.ref_list0[0]->weights.present);
}

int md_pskip_chroma_ssd(enc_context& enc) {
    alignas(16) uint8_t cb[CHROMA_MB_SIZE * CHROMA_MB_SIZE];
    alignas(16) uint8_t cr[CHROMA_MB_SIZE * CHROMA_MB_SIZE];
    mc_predict_trial16x16_chroma(enc, single_list_motion(LIST_0, 0, skip_vector_in_window(enc)), cb, cr, kChromaStride);
    return chroma_ssd(enc.mb, cb, cr);
}

int md_chroma_cost_16x16(enc_context& enc, const p_decision& d) {
    alignas(16) uint8_t cb[CHROMA_MB_SIZE * CHROMA_MB_SIZE];
    alignas(16) uint8_t cr[CHROMA_MB_SIZE * CHROMA_MB_SIZE];
    mc_chroma<16, 16>(enc, 0, single_list_motion(LIST_0, d.p16x16.ref, d.p16x16.mvs[0]), cb, cr, kChromaStride);
    return rd_chroma_inter_cost(enc, cb, cr, kChromaStride);
}

void md_search_p_partitions(enc_context& enc, p_decision& d, bool chroma_switch) {
    d.cost = MAX_COST;
    d.mb_type = MB_NONE;
    d.mask = ALL_QUADRANTS;
    d.chroma_cost_16x16 = 0;
    rule_out(d.p16x16, d.ref);
    rule_out(d.p8x8, d.ref);
    rule_out(d.p16x8, d.ref);
    rule_out(d.p8x16, d.ref);
    const me_result mb16 = me_integer_16x16(enc, LIST_0, d.ref, enc.mb.info->analysis_mv);
    switch (search_kind(enc)) {
        case p_search::sad: md_search_p_sad(enc, d, mb16); break;
        case p_search::hybrid: md_search_p_hybrid(enc, d, mb16, chroma_switch); break;
        case p_search::rd: md_search_p_rd(enc, d, mb16, chroma_switch); break;
    }
}

namespace {

void take_skip(p_decision& d) {
    d.cost = 0;
    d.mb_type = MB_SKIP;
    d.mask = 0;
}

// The P_Skip candidate. From speed level 4 up its distortion is measured for the choice among the shapes; below, the
// skip tests decide at once, and true says that they took skip.
bool skip_decided_at_once(enc_context& enc, p_decision& d, bool chroma_switch) {
    mb_context& mb = enc.mb;
    if (enc.speed_level() < RD_FROM_SPEED) {
        if (!me_pskip_test(enc) || md_pskip_chroma_ssd(enc) > kSkipChromaLimit) return false;
        take_skip(d);
        return true;
    }
    mc_predict_trial16x16_luma(enc, single_list_motion(LIST_0, 0, skip_vector_in_window(enc)), mb.pred_buf, MB_SIZE);
    d.skip_distortion = ssd_16x16(mb.src[PLANE_Y], mb.src_stride, mb.pred_buf, MB_SIZE);
    const int chroma = md_pskip_chroma_ssd(enc);
    if (chroma_switch) {
        d.skip_chroma_distortion = chroma;
    } else if (chroma > kSkipChromaLimit) {
        d.skip_distortion = MAX_COST;
    }
    return false;
}

// Every shape of the later references replaces that of the first where strictly cheaper; a reference whose search
// ends with skip offers nothing.
void search_later_references(enc_context& enc, p_decision& d, bool chroma_switch) {
    for (int ref = 1; ref < enc.lists.search_refs_l0; ++ref) {
        p_decision other{};
        other.ref = ref;
        other.skip_distortion = d.skip_distortion;
        other.skip_chroma_distortion = d.skip_chroma_distortion;
        md_search_p_partitions(enc, other, chroma_switch);
        if (other.mb_type == MB_SKIP) continue;
        if (other.p16x16.cost < d.p16x16.cost) {
            d.p16x16 = other.p16x16;
            d.chroma_cost_16x16 = other.chroma_cost_16x16;
        }
        keep_cheaper(d.p8x8, other.p8x8);
        keep_cheaper(d.p16x8, other.p16x8);
        keep_cheaper(d.p8x16, other.p8x16);
    }
}

// 16x16, then skip at the top speed, then the partitioned shapes, each replacing the choice when strictly cheaper.
void choose_shape(const enc_context& enc, p_decision& d) {
    d.cost = d.p16x16.cost;
    d.mb_type = MB_16X16;
    d.mask = d.p16x16.mask;
    // Skip competes here only at the top speed, chroma included on both sides.
    if (enc.speed_level() >= EXHAUSTIVE_SPEED &&
        int64_t{d.skip_distortion} + d.skip_chroma_distortion < int64_t{d.p16x16.cost} + d.chroma_cost_16x16) {
        d.cost = d.skip_distortion;
        d.mb_type = MB_SKIP;
        d.mask = 0;
    }
    if (!enc.has(FEATURE_PARTITIONS)) return;
    const md_shape_offer shapes[] = {{d.p8x8.cost, MB_8X8, d.p8x8.mask},
                                     {d.p16x8.cost, MB_16X8, d.p16x8.mask},
                                     {d.p8x16.cost, MB_8X16, d.p8x16.mask}};
    md_take_cheaper(shapes, d.cost, d.mb_type, d.mask);
}

}  // namespace

void md_decide_p_mb(enc_context& enc, p_decision& d) {
    const bool chroma_switch = md_p_chroma_switch(enc);
    d = {};
    d.skip_distortion = MAX_COST;
    d.skip_chroma_distortion = 0;
    if (skip_decided_at_once(enc, d, chroma_switch)) return;

    d.ref = 0;
    md_search_p_partitions(enc, d, chroma_switch);
    if (d.mb_type == MB_SKIP && enc.speed_level() < EXHAUSTIVE_SPEED) return;
    search_later_references(enc, d, chroma_switch);
    choose_shape(enc, d);
}

}  // namespace orbu
