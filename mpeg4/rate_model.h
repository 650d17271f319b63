// The quantiser of every picture and the rate model that learns from what each picture cost.
//
// The model predicts the bytes of a picture coded with quantiser q from its complexity c:
// (model_a / q + model_b / q^2) * c / 1024, fitted by least squares in 1/q over the recent reference pictures.
#pragma once

#include <cstdint>

#include "mpeg4/asp_encoder.h"

// The quantiser of an I-VOP that starts a GOP, in 256ths of the reference quantiser.
inline constexpr int32_t ASP_KEY_QUANT_256THS = 230;

// 131072 / i for i = 1..255, and 131072 for 0; shifted right by 3 it is 16384 / i.
int32_t asp_reciprocal(int i);

// GOPs of P-VOPs: gop_max above 1 and P-VOPs on. A picture starts one when it is an I-VOP or the first reference
// picture since the model history was cleared.
bool asp_p_gop(const asp_encoder* enc);
bool asp_gop_start(const asp_encoder* enc);

// The rate control at the start of a picture, after asp_pick_vop_type: sets quant, rounding_type and the f_codes,
// and starts the global-motion estimation of a P picture. Returns vop_type, which that estimation may change.
int32_t asp_rc_update(asp_encoder* enc);

int32_t asp_rc_quant_fixed(asp_encoder* enc);
int32_t asp_rc_quant_cbr(asp_encoder* enc);
int32_t asp_rc_quant_abr(asp_encoder* enc);
// The chooser of the second pass (two_pass_stats.cpp).
int32_t asp_rc_quant_2pass(asp_encoder* enc);
int32_t asp_b_quant(const asp_encoder* enc, int32_t q);

// The quantiser whose predicted size meets target t = picture_target * 1024 / complexity, with a = -model_a,
// b = -model_b; q0 when there is none.
int32_t asp_rc_solve(uint32_t t, int32_t a, int32_t b, int32_t q0);

// -2..2; also stores aq_offset = offset + 2.
int32_t asp_aq_offset(asp_encoder* enc);
// An offset applied in eighths (q grows by o/8) and in sevenths (q shrinks by o/7).
int32_t asp_offset_eighths(int32_t o, int32_t q);
int32_t asp_offset_sevenths(int32_t o, int32_t q);

int32_t asp_scene_cut(asp_encoder* enc);
// `plane` is the first sample of the picture's padded luma plane, the picture starting mv_range_max samples in on
// both axes, and `stride` its line length. UINT32_MAX for pictures other than P and S.
uint32_t asp_blockiness(const asp_encoder* enc, const uint8_t* plane, int stride);

void asp_rc_picture_end(asp_encoder* enc);
void asp_rc_model_update(asp_encoder* enc);

// The predicted bytes of the current picture at quantiser q.
int32_t asp_rc_predict_bytes(const asp_encoder* enc, int32_t q);

int32_t asp_sign_bits(int32_t x);
