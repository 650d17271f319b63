// The MPEG-4 part 2 encoder context: rate control, statistics, bit writer, global motion and the current macroblock.
// The library has no picture loop of its own; its caller fills the context and calls the pieces in picture order.
#pragma once

#include <cstdint>

#include "mpeg4/two_pass_stats.h"

// Values of vop_type.
enum asp_vop_type : int32_t {
    ASP_VOP_I = 0,
    ASP_VOP_P = 1,
    ASP_VOP_B = 2,
    ASP_VOP_S = 3,               // a P-VOP with global motion compensation
    ASP_VOP_P_UNREFERENCED = 4,  // coded as a P-VOP; no later picture refers to it
};

// Values of gop_state: the kind of the next picture.
enum asp_gop_state : int32_t { ASP_GOP_NEXT_I = 0, ASP_GOP_NEXT_P = 1, ASP_GOP_NEXT_B = 2, ASP_GOP_NEXT_LAST_P = 3 };

// Slots of last_bytes and last_q.
enum asp_type_slot : int { ASP_SLOT_I = 0, ASP_SLOT_P = 1, ASP_SLOT_B = 2 };

inline constexpr int ASP_HISTORY_LENGTH = 20;
inline constexpr int ASP_PEAK_WINDOW = 8;

struct asp_history_entry {
    int32_t quant;
    int32_t bytes;  // normalised: bytes * 1024 / complexity
    int32_t excluded;
};

struct asp_type_stats {
    int32_t count, bytes, q_largest, q_smallest, q_sum;
};

// The staged run-time change, in this order.
enum asp_pending_word : int {
    ASP_PENDING_MODE,
    ASP_PENDING_QUANT,
    ASP_PENDING_BIT_RATE,
    ASP_PENDING_GOP_MAX,
    ASP_PENDING_GOP_MIN,
    ASP_PENDING_Q_MIN,
    ASP_PENDING_Q_MAX,
    ASP_PENDING_SCENE_CUT_MIN,
    ASP_PENDING_PEAK_RATE,
    ASP_PENDING_Q_FLAGS,
    ASP_PENDING_PICTURES_CODED,
    ASP_PENDING_WORDS
};

// One macroblock's record in a motion field.
struct asp_mv_record {
    int16_t mv_x, mv_y;
    uint32_t cost;
    uint8_t mb_kind;  // kinds 0, 1, 2 and 10 may enter the global fit; global motion is kind 0
    uint8_t measure;  // a class 0..63 set by the search
    int8_t fit_err;   // squared distance to the global model, 0..127; -1 keeps the macroblock out of the fit
};

struct asp_vector {
    int16_t x, y;
};

// The output descriptor that the bit writer starts from.
struct asp_output {
    uint32_t reserved0;
    uint32_t* buffer;
    uint32_t capacity;  // bytes
    uint32_t reserved3;
};

// An 8x8 interpolation kernel of the chroma table: (dst, dst stride, src, src stride, rounding).
using asp_chroma_kernel = void (*)(uint8_t*, int, const uint8_t*, int, int);

struct asp_encoder {
    // Rate control.
    uint32_t enc_flags;  // ASP_ENC_*
    uint32_t q_flags;    // ASP_Q_*
    int32_t aq_level;
    int32_t gop_end_p;  // bit 0: the picture before each I-VOP is a P-VOP
    uint32_t mb_count;
    uint32_t time_res, time_inc;
    int32_t frame_number;
    int32_t vop_type;  // asp_vop_type
    int32_t is_reference;
    int32_t scene_cut;
    int32_t rounding_type;
    int32_t quant;
    int32_t fcode_forward, fcode_backward;
    int32_t picture_bytes;  // 0: the picture was not coded
    uint32_t mv_range_max;  // also the border of the padded reference planes
    uint32_t mv_range;
    int32_t rc_mode;  // asp_rc_mode
    int32_t bit_rate;
    int32_t gop_state;  // asp_gop_state
    uint32_t gop_max, gop_min;
    int32_t b_run_max, b_run, b_run_fixed, b_count;
    int32_t q_ref, q_last, q_max, q_min;
    int32_t frame_target;
    int32_t mv_hits;
    int32_t complexity_sum;  // * 256
    int32_t activity_a, activity_b;
    int32_t aq_offset;
    int32_t mb_intra, mb_class2, mb_class3;
    int32_t last_i_frame;
    uint32_t since_i;
    uint32_t p_q1_count;
    int32_t complexity;  // at least 1
    int32_t last_ref_bytes;
    int32_t last_bytes[3], last_q[3];  // by asp_type_slot
    int32_t p_since_i;
    int32_t scene_cut_min, scene_cut_thr;
    int32_t q_smooth;  // 16.16
    int32_t total_frames;
    int32_t q_ref_last, q_ref_prev;
    uint32_t pictures_coded;
    int32_t intra_estimate, intra_bytes;
    int32_t extra_bytes;
    asp_stats stats_main, stats_aux;
    int32_t stats_aux_on;
    int32_t vbv_size, vbv_initial, vbv_fullness;
    int32_t picture_target, model_q;
    int32_t bit_balance;
    int32_t model_a, model_b;
    asp_history_entry history[ASP_HISTORY_LENGTH];  // newest first
    int32_t peak_rate;
    int32_t window_sum, window_budget, window_excess, window_index;
    int32_t window[ASP_PEAK_WINDOW];
    int32_t sample_next, sample_block, sample_done, sample_tail, sample_skip;
    int32_t stat_last_kind, stat_last_q, stat_last_bytes, stat_pictures, stat_analysed;
    asp_type_stats stat_type[4];  // I, P, B, S
    int32_t stat_skipped;
    int32_t pending[ASP_PENDING_WORDS];
    int32_t pending_flag;

    // Bit writer.
    uint32_t bit_pos, word_index, bytes_done, capacity, overflow;
    uint32_t* buffer;
    uint32_t current_word;

    // Picture geometry and motion fields.
    int32_t width, height;        // pixels
    int32_t mb_width, mb_height;  // macroblocks
    int32_t mb_x, mb_y;           // the current macroblock
    asp_mv_record* mv_fields[3];  // a ring of three fields of mb_count records
    asp_mv_record* mv_field_apart;
    int32_t mv_field_current;

    // Global motion.
    uint8_t gmc_accuracy;  // positions in units of 1 / 2^(accuracy + 1) pixel
    int32_t gmc_p[3], gmc_q[3];
    uint32_t gmc_error, gmc_count;
    int32_t gmc_a, gmc_b, gmc_c, gmc_d, gmc_r, gmc_gx, gmc_gy, gmc_shift, gmc_cshift, gmc_e, gmc_f;
    uint32_t gmc_hist[64];
    uint32_t gmc_hi, gmc_lo;
    uint32_t gmc_skip;
    uint8_t gmc_was_s;

    // The current macroblock.
    alignas(16) int16_t mb_blocks[6][64];  // luma top left, top right, bottom left, bottom right, U, V
    asp_vector mb_vec_a[4], mb_vec_b[4];
    int32_t mb_mode;  // asp_mb_mode
    uint8_t mb_coded[6];
    int32_t mb_use_a;
    int32_t mb_field_dct;
    const uint8_t *src_y, *src_u, *src_v;
    int32_t src_stride;
    uint8_t *out_y, *out_u, *out_v;
    int32_t out_stride;
    // Each plane address is that of the sample mv_range_max rows above and to the left of the co-located macroblock
    // (half that for chroma) in a plane padded by mv_range_max on every side.
    const uint8_t* ref_a[3];
    const uint8_t* ref_b[3];
    int32_t ref_stride;
    const uint8_t* ipol_a[4];  // per luma block, a sub-sample prediction at stride 24, or null
    const uint8_t* ipol_b[4];
    alignas(16) uint8_t pred_y[256];
    alignas(16) uint8_t pred_u[64];
    alignas(16) uint8_t pred_v[64];
    int32_t gmc_flag;
    alignas(16) uint8_t gmc_y[256];
    alignas(16) uint8_t gmc_u[64];
    alignas(16) uint8_t gmc_v[64];
    asp_chroma_kernel chroma_kernels[4];  // by phase: copy, horizontal, vertical, both
};
