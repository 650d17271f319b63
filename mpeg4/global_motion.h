// Global motion compensation: an affine motion of the whole picture, estimated from the previous picture's vectors,
// turned into the warp of ISO/IEC 14496-2 7.8.7 (three warping points), and applied to macroblocks of an S-VOP.
//
// The model predicts for the macroblock in column c and row r of a picture of W x H macroblocks the half-sample
// vector (P0 + P1 c / W + P2 r / H, Q0 + Q1 c / W + Q2 r / H).
#pragma once

#include <cstdint>

#include "mpeg4/asp_encoder.h"

// Record i of motion field k: the field apart for k = 1, else field (current + k) of the ring of three.
asp_mv_record* asp_mv_field(asp_encoder* enc, int k, int i);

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
