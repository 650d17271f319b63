// The pre-analysis: a median predictor and up to ten candidates, then the speed level's pattern around the best.
#include "h264/analysis/preanalysis.h"

#include "h264/analysis/integer_search.h"
#include "h264/core/records/enc_context.h"

namespace orbu {
namespace {

constexpr int kPatternSteps = 8;
constexpr int kZeroDifferenceBits = 2;  // se(v) of two zero components

struct candidate_list {
    me_candidates& out;
    void add(motion_vector mv) {
        if (out.count < ME_MAX_CANDIDATES) out.list[out.count++] = mv;
    }
};

motion_vector analysis_mv(const picture& pic, int index) { return pic.mb_infos[index].analysis_mv; }

// v * td / tb, with both distances taken as 1 when either is below 1.
struct temporal_scale {
    int td;
    int tb;
    temporal_scale(int td_in, int tb_in) : td(td_in), tb(tb_in) {
        if (td < 1 || tb < 1) td = tb = 1;
    }
    motion_vector operator()(motion_vector v) const { return {v.x * td / tb, v.y * td / tb}; }
};

// The scaled vectors of the four neighbours of macroblock i in `pic`: left, right, upper, lower.
void add_neighbours(candidate_list& list, const picture& pic, const temporal_scale& scale, int i, int mx, int my, int w,
                    int h) {
    if (mx > 0) list.add(scale(analysis_mv(pic, i - 1)));
    if (mx < w - 1) list.add(scale(analysis_mv(pic, i + 1)));
    if (my > 0) list.add(scale(analysis_mv(pic, i - w)));
    if (my < h - 1) list.add(scale(analysis_mv(pic, i + w)));
}

// A held B picture's field of the current picture's parity, for field pictures.
const picture& matching_structure(const picture& held, const picture& cur) {
    if (!cur.is(PIC_FIELD)) return held;
    const picture* field = (cur.poc & 1) ? held.bottom_field : held.top_field;
    return field ? *field : held;
}

// A candidate met again costs what it cost before, and so cannot improve on the best.
bool tried_before(const me_candidates& candidates, int k) {
    for (int j = 0; j < k; ++j) {
        if (candidates.list[j] == candidates.list[k]) return true;
    }
    return false;
}

}  // namespace

me_candidates me_collect_candidates(const enc_context& enc) {
    const picture& cur = *enc.cur_picture;
    const mb_context& mb = enc.mb;
    const int w = cur.width_mbs();
    const int h = cur.height_mbs();
    const int i = mb.address;
    const int mx = i % w;
    const int my = i / w;
    me_candidates result{};
    candidate_list list{result};

    motion_vector a{}, b{}, c{};
    bool has_c = false;
    if (mx > 0) list.add(a = analysis_mv(cur, i - 1));
    if (my > 0) list.add(b = analysis_mv(cur, i - w));
    if (mx > 0 && my > 0) {
        list.add(c = analysis_mv(cur, i - w - 1));
        has_c = true;
    }
    if (my > 0 && mx < w - 1) {
        list.add(c = analysis_mv(cur, i - w + 1));  // the upper-right takes the place of the upper-left
        has_c = true;
    }
    if (!has_c) c = {};
    result.predictor = {me_median3(a.x, b.x, c.x), me_median3(a.y, b.y, c.y)};

    const reference_lists& lists = enc.lists;
    if (lists.search_refs_l0 <= 0) return result;
    const picture& q = *lists.ref_list0[0];
    if (!q.is(PIC_INTER)) return result;
    const frame_store& store = enc.store;
    if (store.bqueue_count > 0) {
        const picture& r = matching_structure(*store.bqueue[store.bqueue_count - 1], cur);
        const temporal_scale scale(cur.poc - q.poc, r.poc - r.colocated_poc);
        list.add(scale(analysis_mv(r, i)));
        list.add(analysis_mv(r, i));
        add_neighbours(list, r, scale, i, mx, my, w, h);
    } else {
        const temporal_scale scale(cur.poc - q.poc, q.poc - q.colocated_poc);
        list.add(scale(analysis_mv(q, i)));
        // A second reference can only be there when more than one list-0 entry is active.
        if (lists.search_refs_l0 > 1 && lists.ref_list0[1]->is(PIC_INTER)) {
            const motion_vector col = analysis_mv(q, i);
            const motion_vector older = analysis_mv(*lists.ref_list0[1], i);
            list.add({2 * col.x - older.x, 2 * col.y - older.y});
        }
        add_neighbours(list, q, scale, i, mx, my, w, h);
    }
    return result;
}

void me_preanalyse_mb(enc_context& enc) {
    mb_context& mb = enc.mb;
    const me_candidates candidates = me_collect_candidates(enc);
    me_search_block block{sad_16x16,     mb.src[PLANE_Y], mb.src_stride, mb.preanalysis_ref,
                          mb.rec_stride, mb.window,       mb.lambda_me,  candidates.predictor};
    block.sad_below = sad_16x16_below;
    me_position best{0, 0, sad_16x16(mb.src[PLANE_Y], mb.src_stride, mb.preanalysis_ref, mb.rec_stride)};

    // The predictor is a median of full-sample vectors and so lies on the grid: its difference costs two bits.
    const int px = me_full_sample(candidates.predictor.x);
    const int py = me_full_sample(candidates.predictor.y);
    if (me_inside(mb.window, px, py) && (px != best.x || py != best.y)) {
        const int cost =
            sad_16x16(mb.src[PLANE_Y], mb.src_stride, mb.preanalysis_ref + py * mb.rec_stride + px, mb.rec_stride) +
            kZeroDifferenceBits * mb.lambda_me;
        if (cost < best.cost) best = {px, py, cost};
    }
    for (int k = 0; k < candidates.count; ++k) {
        if (!tried_before(candidates, k)) me_try_candidate(mb, candidates.list[k], best, candidates.predictor);
    }
    me_pattern_select(enc)(block, best, kPatternSteps);

    mb_info& info = *mb.info;
    info.analysis_mv = motion_vector{4 * best.x, 4 * best.y};
    info.analysis_ref = 0;
    info.analysis_cost = best.cost;
}

}  // namespace orbu
