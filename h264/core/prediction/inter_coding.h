// Predicts inter partitions and macroblocks with their decided motion, codes and reconstructs their residual, and
// stores the motion in every block. Partitions are coded in their order, and chroma last.
#pragma once

#include <cstdint>

#include "h264/core/records/motion_vector.h"

namespace orbu {

struct enc_context;

// The luma of a partition, from one list or from those that `motion` uses. For the seven partition sizes.
template <int Width, int Height>
void mc_predict_partition(enc_context& enc, int list, int ref, int block, motion_vector mv);
template <int Width, int Height>
void mc_predict_partition_bi(enc_context& enc, int block, const partition_motion& motion);

inline void mc_predict_p16x16(enc_context& enc, int list, int ref, motion_vector mv) {
    mc_predict_partition<16, 16>(enc, list, ref, 0, mv);
}

// Each size's own name, for callers that want one; the encoder itself calls the templates.
inline constexpr auto mc_predict_partition_16x8 = mc_predict_partition<16, 8>;
inline constexpr auto mc_predict_partition_8x16 = mc_predict_partition<8, 16>;
inline constexpr auto mc_predict_partition_8x8 = mc_predict_partition<8, 8>;
inline constexpr auto mc_predict_partition_8x4 = mc_predict_partition<8, 4>;
inline constexpr auto mc_predict_partition_4x8 = mc_predict_partition<4, 8>;
inline constexpr auto mc_predict_partition_4x4 = mc_predict_partition<4, 4>;

inline constexpr auto mc_predict_partition_bi_16x16 = mc_predict_partition_bi<16, 16>;
inline constexpr auto mc_predict_partition_bi_16x8 = mc_predict_partition_bi<16, 8>;
inline constexpr auto mc_predict_partition_bi_8x16 = mc_predict_partition_bi<8, 16>;
inline constexpr auto mc_predict_partition_bi_8x8 = mc_predict_partition_bi<8, 8>;
inline constexpr auto mc_predict_partition_bi_8x4 = mc_predict_partition_bi<8, 4>;
inline constexpr auto mc_predict_partition_bi_4x8 = mc_predict_partition_bi<4, 8>;
inline constexpr auto mc_predict_partition_bi_4x4 = mc_predict_partition_bi<4, 4>;

// The luma of a quadrant whose motion is derived: from the predicted vector, or by direct prediction.
void mc_predict_p8x8_mvp(enc_context& enc, int block);
void mc_predict_bdirect8x8(enc_context& enc, int block);

void mc_predict_inter_chroma(enc_context& enc);

// Whole macroblocks, chroma included. The first codes a residual when mb_type is MB_DIRECT.
void mc_predict_bdirect16x16(enc_context& enc);
void mc_predict_pskip(enc_context& enc);

// Trial predictions for the mode decision: of a direct quadrant, of the whole direct macroblock, or of the whole
// macroblock from one motion (16x16 luma, 8x8 chroma). They leave pred_buf alone; the whole-macroblock ones keep
// their samples in the context's trial, where mc_predict_bdirect16x16 and mc_predict_pskip find them.
void mc_predict_direct8x8_luma(const enc_context& enc, int block, uint8_t* dst, int stride);
void mc_predict_direct8x8_chroma(const enc_context& enc, int block, uint8_t* cb, uint8_t* cr, int stride);
void mc_predict_direct16x16_luma(enc_context& enc, uint8_t* dst, int stride);
void mc_predict_direct16x16_chroma(enc_context& enc, uint8_t* cb, uint8_t* cr, int stride);
void mc_predict_trial16x16_luma(enc_context& enc, const partition_motion& motion, uint8_t* dst, int stride);
void mc_predict_trial16x16_chroma(enc_context& enc, const partition_motion& motion, uint8_t* cb, uint8_t* cr,
                                  int stride);

}  // namespace orbu
