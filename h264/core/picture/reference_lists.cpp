#include "h264/core/picture/reference_lists.h"

#include <algorithm>

#include "h264/core/prediction/reference_planes.h"
#include "h264/core/records/enc_context.h"

namespace orbu {

namespace {

constexpr uint32_t structure_of(const picture& pic) { return pic.pic_flags & PIC_STRUCTURE; }

// Pictures are ordered by the encoder's own count, which never repeats, whatever numbers the caller gives.
bool precedes_or_is(const picture& ref, const picture& cur) { return ref.order <= cur.order; }

// Descending POC: negative when a comes first.
int poc_compare_desc(const picture* a, const picture* b) { return b->poc - a->poc; }

void pass_colocated_poc(picture& pic, int poc) { pic_set_field(pic, &picture::colocated_poc, poc); }

void finish_lists(enc_context& enc) {
    picture& cur = *enc.cur_picture;
    if (enc.lists.search_refs_l0 > 0 || enc.lists.num_ref_idx_l0_active > 0)
        pass_colocated_poc(cur, enc.lists.ref_list0[0]->poc);
    wp_weights_compute(enc);
}

struct fitted_weight {
    int weight;
    int offset;
};

// A fit's gain and offset are of RC_UNITY: a rounded shift by this takes them to weights and sample offsets.
constexpr int kFitShift = 10;
static_assert(RC_UNITY == 1 << kFitShift);

// A plane's fitted weight, from 1, and offset, from minus the bound, are used only below its bound; beyond it the fit
// is no fade worth coding.
constexpr int kLumaBound = 136;
constexpr int kChromaBound = 132;

// What a slice header carries: a weight of 128 (as 64 / 32, on a smaller denominator) and an offset in -128..127
// (ITU-T H.264 7.4.3.2).
constexpr int kMostWeight = 2 * UNIT_WEIGHT;
constexpr int kLeastOffset = -128;
constexpr int kMostOffset = 127;

// A fit of gain and offset as a weight of UNIT_WEIGHT and a sample offset. False when it lies outside `bound`.
bool weight_from_fit(int32_t gain, int32_t offset_fit, int bound, fitted_weight& out) {
    if (gain <= 0) return false;
    const int offset = (offset_fit + RC_UNITY / 2) >> kFitShift;
    const int weight = int((int64_t{gain} + RC_UNITY / UNIT_WEIGHT / 2) * UNIT_WEIGHT >> kFitShift);
    if (offset < -bound || offset >= bound || weight < 1 || weight >= bound) return false;
    out = {std::min(weight, kMostWeight), std::clamp(offset, kLeastOffset, kMostOffset)};
    return true;
}

}  // namespace

void reflist_build(enc_context& enc) {
    picture& cur = *enc.cur_picture;
    const frame_store& store = enc.store;
    reference_lists& lists = enc.lists;
    const bool b_picture = cur.is(PIC_B);
    int limit = b_picture ? enc.params.nMaxBReferenceFrames : enc.params.nMaxReferenceFrames;
    if (cur.is(PIC_FIELD)) limit *= 2;

    int n0 = 0;
    for (int i = store.dpb_count - 1; i >= 0 && n0 < MAX_LIST_LENGTH; --i) {
        picture* ref = store.dpb_refs[i];
        if (precedes_or_is(*ref, cur) && ref->is(PIC_FIELD) == cur.is(PIC_FIELD)) lists.ref_list0[n0++] = ref;
    }
    if (b_picture) {
        std::stable_sort(lists.ref_list0, lists.ref_list0 + n0,
                         [](const picture* a, const picture* b) { return poc_compare_desc(a, b) < 0; });
    }
    // A field refers to the field of its own parity first.
    if (n0 > 0 && structure_of(*lists.ref_list0[0]) != structure_of(cur)) {
        for (int i = 0; i + 1 < n0; i += 2) std::swap(lists.ref_list0[i], lists.ref_list0[i + 1]);
    }

    int n1 = 0;
    if (b_picture) {
        for (int i = store.dpb_count - 1; i >= 0; --i) {
            picture* ref = store.dpb_refs[i];
            if (!precedes_or_is(*ref, cur) && structure_of(*ref) == structure_of(cur)) {
                lists.ref_list1[n1++] = ref;
                break;
            }
        }
        if (n1 == 0 && n0 > 0) lists.ref_list1[n1++] = lists.ref_list0[0];
    }

    lists.search_refs_l0 = lists.num_ref_idx_l0_active = std::min(n0, limit);
    lists.search_refs_l1 = lists.num_ref_idx_l1_active = std::min(n1, 1);
    if (b_picture && !enc.params.isSpatialPredictionMode) lists.num_ref_idx_l0_active = n0;
    finish_lists(enc);
}

void analysis_refs_prepare(enc_context& enc) {
    picture& cur = *enc.cur_picture;
    const frame_store& store = enc.store;
    reference_lists& lists = enc.lists;
    lists.search_refs_l0 = lists.num_ref_idx_l0_active = 0;
    for (int i = store.dpb_count - 1; i >= 0; --i) {
        picture* ref = store.dpb_refs[i];
        if (precedes_or_is(*ref, cur) && structure_of(*ref) == structure_of(cur)) {
            lists.ref_list0[0] = ref;
            lists.search_refs_l0 = lists.num_ref_idx_l0_active = 1;
            break;
        }
    }
    enc.lists.search_refs_l1 = enc.lists.num_ref_idx_l1_active = 0;
    finish_lists(enc);
}

void wp_weights_compute(enc_context& enc) {
    if (!enc.pps.weighted_pred_flag) return;
    for (int list = LIST_0; list < LIST_COUNT; ++list) {
        for (int i = 0; i < enc.lists.search_refs(list); ++i) enc.lists.ref_list(list)[i]->weights = {};
    }
    const picture& cur = *enc.cur_picture;
    const rc_frame_info* info = cur.rc_info;
    if (!cur.is(PIC_P) || enc.lists.search_refs_l0 == 0 || !info || !info->fade) return;

    picture& ref = *enc.lists.ref_list0[0];
    explicit_weights& w = ref.weights;
    fitted_weight fit;
    if (weight_from_fit(info->luma_weight, info->luma_offset, kLumaBound, fit))
        w.planes[PLANE_Y] = {fit.weight, fit.offset};
    if (weight_from_fit(info->cb_weight, info->cb_offset, kChromaBound, fit))
        w.planes[PLANE_CB] = {fit.weight, fit.offset};
    if (weight_from_fit(info->cr_weight, info->cr_offset, kChromaBound, fit))
        w.planes[PLANE_CR] = {fit.weight, fit.offset};
    // Both chroma weights share one denominator: 128 can be written as 64 / 32 only when the other weight is even.
    plane_weighting& cb = w.planes[PLANE_CB];
    plane_weighting& cr = w.planes[PLANE_CR];
    if (cb.weight == kMostWeight && cr.weight % 2) cb.weight = kMostWeight - 1;
    if (cr.weight == kMostWeight && cb.weight % 2) cr.weight = kMostWeight - 1;

    for (const plane_weighting& plane : w.planes) w.present = w.present || !(plane == plane_weighting{});
    // The weighted plane is what motion search reads, whichever component changed.
    if (w.present) plane_weight(enc, ref);
}

}  // namespace orbu
