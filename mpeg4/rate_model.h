// The quantiser of every picture and the rate model that learns from what each picture cost.
//
// The model predicts the bytes of a picture coded with quantiser q from its complexity c:
// (model_a / q + model_b / q^2) * c / ASP_COMPLEXITY_SCALE, fitted by least squares in 1/q over the recent reference
// pictures.
#pragma once

#include <cstdint>

struct asp_encoder;
struct asp_rc_settings;

// Sizes in the model are normalised to this complexity: bytes * ASP_COMPLEXITY_SCALE / complexity.
inline constexpr int32_t ASP_COMPLEXITY_SCALE = 1024;

// The smoothed quantiser's fixed point: 16 bits of fraction.
inline constexpr int ASP_Q_SMOOTH_SHIFT = 16;
inline constexpr int32_t ASP_Q_SMOOTH_ONE = 1 << ASP_Q_SMOOTH_SHIFT;

// The quantisers that the choosers carry from picture to picture.
struct asp_quantisers {
    int32_t q_ref;       // chosen for the last reference picture, before the peak limit; dwQuant before the first
    int32_t q_last;      // of the last reference picture, after all limits
    int32_t q_ref_last;  // of the most recent picture other than a B-VOP
    int32_t q_ref_prev;  // of the one before it
    int32_t q_smooth;    // smoothed quantiser, 16.16 fixed point, 2.0..30.0
    int32_t model_q;     // the model's quantiser for the current picture
    int32_t aq_offset;   // the last adaptive offset plus 2, 0..4
};

// Slots of last_bytes and last_q.
enum asp_type_slot : int { ASP_SLOT_I = 0, ASP_SLOT_P = 1, ASP_SLOT_B = 2, ASP_SLOTS };

// The bytes that the pictures may take and what they took.
struct asp_rate_budget {
    int32_t frame_target;           // bytes per picture at bit_rate
    int32_t picture_target;         // target of the current picture
    int32_t bit_balance;            // bytes spent above the targets since the last restart
    int32_t vbv_fullness;           // fullness of the encoder-side VBV buffer, bytes
    int32_t last_ref_bytes;         // size of the last picture that was referred to
    int32_t last_bytes[ASP_SLOTS];  // size of the last I, P and B picture, by asp_type_slot
    int32_t last_q[ASP_SLOTS];      // their quantisers
    int32_t intra_estimate;         // the estimated size of an I-VOP
    int32_t intra_bytes;            // bytes spent on the intra macroblocks of the last P-VOP
};

inline constexpr int ASP_HISTORY_LENGTH = 20;

struct asp_history_entry {
    int32_t quant;     // the picture's reference quantiser
    int32_t bytes;     // its bytes, normalised: bytes * ASP_COMPLEXITY_SCALE / complexity
    int32_t excluded;  // nonzero: left out of the fit
};

// The rate model and the pictures it was fitted to.
struct asp_rate_model {
    int32_t model_a;                                // coefficient of 1 / q
    int32_t model_b;                                // coefficient of 1 / q^2
    int32_t complexity;                             // of the last reference picture, at least 1
    int32_t p_since_i;                              // reference pictures since the history was cleared, below gop_max
    asp_history_entry history[ASP_HISTORY_LENGTH];  // newest first
};

inline constexpr int ASP_PEAK_WINDOW = 8;

// The sizes of the last eight pictures, held against the peak rate.
struct asp_peak_window {
    int32_t window_sum;               // their sum
    int32_t window_budget;            // the bytes that eight pictures may take at peak_rate
    int32_t window_excess;            // the excess carried from picture to picture
    int32_t window_index;             // the ring's position
    int32_t window[ASP_PEAK_WINDOW];  // the ring of sizes
};

// What the macroblock layer measures over one picture.
struct asp_picture_measures {
    int32_t mv_hits;         // decides the vector range's adaptation
    int32_t complexity_sum;  // texture measure, scaled by 256
    int32_t activity_a;      // first sum of the adaptive offset: deviations
    int32_t activity_b;      // second sum of the adaptive offset: means
    int32_t mb_intra;        // macroblocks coded intra
    int32_t mb_class2;       // macroblocks of the second class
    int32_t mb_class3;       // macroblocks of the third class
};

// The quantiser of an I-VOP that starts a GOP, in 256ths of the reference quantiser.
inline constexpr int32_t ASP_KEY_QUANT_256THS = 230;

// 131072 / i for i = 1..255, and 131072 for 0; shifted right by 3 it is 16384 / i.
int32_t asp_reciprocal(int i);

// GOPs of P-VOPs: gop_max above 1 and P-VOPs on. A picture starts one when it is an I-VOP or the first reference
// picture since the model history was cleared.
bool asp_p_gop(const asp_rc_settings* settings);
bool asp_gop_start(const asp_encoder* enc);

// The rate control at the start of a picture, after asp_pick_vop_type: sets quant, rounding_type and the f_codes,
// and starts the global-motion estimation of a P picture. Returns vop_type, which that estimation may change.
int32_t asp_rc_update(asp_encoder* enc);

int32_t asp_rc_quant_fixed(asp_encoder* enc);
int32_t asp_rc_quant_cbr(asp_encoder* enc);
int32_t asp_rc_quant_abr(asp_encoder* enc);
// The chooser of the second pass (two_pass_stats.cpp).
int32_t asp_rc_quant_2pass(asp_encoder* enc);
int32_t asp_b_quant(const asp_rc_settings* settings, int32_t q);

// The quantiser whose predicted size meets target t = picture_target * ASP_COMPLEXITY_SCALE / complexity, with
// a = -model_a, b = -model_b; q0 when there is none.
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
int32_t asp_rc_predict_bytes(const asp_rate_model* model, int32_t q);

int32_t asp_sign_bits(int32_t x);
