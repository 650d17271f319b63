// Global motion compensation: an affine motion of the whole picture, estimated from the previous picture's vectors,
// turned into the warp of ISO/IEC 14496-2 7.8.7 (three warping points), and applied to macroblocks of an S-VOP.
//
// The model predicts for the macroblock in column c and row r of a picture of W x H macroblocks the half-sample
// vector (P0 + P1 c / W + P2 r / H, Q0 + Q1 c / W + Q2 r / H).
#pragma once

#include <cstdint>

#include "mpeg4/macroblock.h"

struct asp_encoder;

// One macroblock's record in a motion field.
struct asp_mv_record {
    int16_t mv_x;     // the macroblock's vector: horizontal
    int16_t mv_y;     // vertical
    uint32_t cost;    // cost of the best prediction found so far
    uint8_t mb_kind;  // kinds 0, 1, 2 and 10 may enter the global fit; global motion is kind 0
    uint8_t measure;  // a class 0..63 set by the search
    int8_t fit_err;   // squared distance to the global model, 0..127; -1 keeps the macroblock out of the fit
};

// The motion fields of the recent pictures, each of mb_count records in raster order.
struct asp_motion_fields {
    asp_mv_record* mv_fields[3];    // a ring of three
    asp_mv_record* mv_field_apart;  // a fourth, apart from the ring
    int32_t mv_field_current;       // the ring's current field
};

// The global motion model of the picture and the warp derived from it.
struct asp_global_motion {
    uint8_t gmc_accuracy;   // sprite_warping_accuracy: positions in units of 1 / 2^(accuracy + 1) pixel
    int32_t gmc_p[3];       // horizontal model: offset, change across the width, change across the height
    int32_t gmc_q[3];       // vertical model of the same form
    uint32_t gmc_error;     // total squared distance of the fit
    uint32_t gmc_count;     // macroblocks in the fit while estimating; with global motion while coding an S-VOP
    int32_t gmc_a;          // the warp: horizontal position per pixel across, in units of 2^-gmc_shift
    int32_t gmc_b;          // horizontal position per pixel down
    int32_t gmc_c;          // vertical position per pixel across
    int32_t gmc_d;          // vertical position per pixel down
    int32_t gmc_r;          // rounding of the luma positions
    int32_t gmc_gx;         // horizontal chroma offset, with its rounding
    int32_t gmc_gy;         // vertical chroma offset, with its rounding
    int32_t gmc_shift;      // fraction bits of the luma positions
    int32_t gmc_cshift;     // fraction bits of the chroma positions
    int32_t gmc_e;          // horizontal luma offset, in units of the accuracy
    int32_t gmc_f;          // vertical luma offset
    uint32_t gmc_hist[64];  // histogram of the records' measure
    uint32_t gmc_hi;        // largest measure that enters the fit
    uint32_t gmc_lo;        // smallest measure that enters the fit
    uint32_t gmc_skip;      // pictures left before the next estimation
    uint8_t gmc_was_s;      // the last estimated picture became an S-VOP
};

// Record i of motion field k: the field apart for k = 1, else field (current + k) of the ring of three.
asp_mv_record* asp_mv_field(asp_motion_fields* fields, int k, int i);

// Per P picture with p_since_i not 0: estimates the model and makes the picture an S-VOP (vop_type 3) when the
// field follows it closely, else leaves it a P (1).
void asp_gmc_estimate(asp_encoder* enc);
void asp_gmc_preselect(asp_encoder* enc);
void asp_gmc_fit(asp_encoder* enc);
// Solves {s0 s1 s2 | s9}, {s3 s4 s5 | s10}, {s6 s7 s8 | s11} for out[0], out[1] / W and out[2] / H; the outputs keep
// their values when the system is singular.
void asp_gmc_solve3(int32_t s[12], int32_t w, int32_t h, int32_t out[3]);
uint32_t asp_gmc_fit_error(asp_encoder* enc, const int32_t p[3], const int32_t q[3], bool store);
void asp_gmc_select(asp_encoder* enc);
void asp_gmc_refine(asp_encoder* enc);

// Derives the warp of the current model for the picture size and gmc_accuracy.
void asp_gmc_setup(asp_encoder* enc);
// 1 when the warped current macroblock stays within the padded reference.
int asp_gmc_inside(const asp_encoder* enc);
// The current macroblock's global-motion prediction into gmc_y, gmc_u and gmc_v, from the first reference, and the
// vector that stands for it.
void asp_gmc_predict(asp_encoder* enc, asp_vector* vector);
// Lets the current macroblock take global motion when that predicts it better than its own motion, and sets gmc_flag
// exactly when it does. The caller hands it only the macroblocks of an S-VOP that it has not fixed and whose mode is
// not 1, and clears gmc_flag for every other macroblock of the S-VOP.
void asp_gmc_decide_mb(asp_encoder* enc);

int32_t asp_round_div(int32_t n, int32_t d);
int32_t asp_ceil_log2(int32_t v);

// A 64-bit accumulator as the fit keeps it.
struct asp_pair64 {
    uint32_t low;
    int32_t high;
};
void asp_add64(asp_pair64* pair, int32_t v);
uint32_t asp_shr64(const asp_pair64* pair, int n);
