// The skip tests: a prediction, the 4x4 transforms of its residual and the inter quantiser's dead zone, stopping at
// the first coefficient that rules the skip out.
#include "h264/analysis/skip_tests.h"

#include <cstdlib>

#include "h264/analysis/mv_prediction.h"
#include "h264/core/prediction/inter_coding.h"
#include "h264/core/records/enc_context.h"
#include "h264/kernels/distortion.h"
#include "h264/kernels/quantiser.h"
#include "h264/kernels/transform.h"

namespace orbu {
namespace {

constexpr int kDirectHeaderBits = 8;
constexpr int kPredStride = MB_SIZE;
// How much a level of 1 at each of the first scan positions weighs in the direct test, and what it may add up to.
constexpr int kDirectDcWeight = 4;
constexpr int kDirectLowWeight = 1;
constexpr int kDirectLimit = 8;
constexpr int kPskipDcLimit = 1;

// Calls weigh(scan index) for every coefficient of the macroblock's luma residual that quantises to a level of 1, and
// stops with false at a larger level or when weigh says so.
template <typename Weigh>
bool luma_residual_passes(enc_context& enc, const uint8_t* pred, Weigh weigh) {
    const mb_context& mb = enc.mb;
    const int qp = mb.record->qp.luma;
    const scan4x4_table& scan = mb.field_scan() ? scan4x4_field_cm_tab : scan4x4_zigzag_cm_tab;
    return me_for_each_levelled_block<4, 4>(mb.src[PLANE_Y], mb.src_stride, pred, kPredStride, qp,
                                            [&](const int16_t* coefs) {
                                                for (int s = 0; s < BLOCK_COEFS; ++s) {
                                                    const int pos = scan[s];
                                                    const int level = me_inter_level(std::abs(coefs[pos]), qp, pos);
                                                    if (level == ME_BELOW_THRESHOLD) continue;
                                                    if (level >= 2) return false;
                                                    if (level == 1 && !weigh(s)) return false;
                                                }
                                                return true;
                                            });
}

}  // namespace

bool me_pskip_test(enc_context& enc) {
    mb_context& mb = enc.mb;
    const motion_vector mv = mv_clip(enc, mvp_pskip(mb));
    mc_predict_trial16x16_luma(enc, single_list_motion(LIST_0, 0, mv), mb.pred_buf, kPredStride);
    int dc_levels = 0;
    // Level-1 coefficients away from DC are left to the quantiser's dead zone of the coded macroblock.
    return luma_residual_passes(enc, mb.pred_buf, [&](int s) { return s != 0 || ++dc_levels <= kPskipDcLimit; });
}

bool me_bdirect8x8_skip_test(enc_context& enc, int& cost) {
    mb_context& mb = enc.mb;
    mc_predict_direct16x16_luma(enc, mb.pred_buf, kPredStride);
    cost = sad_16x16(mb.src[PLANE_Y], mb.src_stride, mb.pred_buf, kPredStride) + kDirectHeaderBits * mb.lambda_sad;
    int weight = 0;
    return luma_residual_passes(enc, mb.pred_buf, [&](int s) {
        if (s == 0) weight += kDirectDcWeight;
        if (s == 1 || s == 2) weight += kDirectLowWeight;
        return weight <= kDirectLimit;
    });
}

}  // namespace orbu
