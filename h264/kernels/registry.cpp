#include "h264/kernels/registry.h"

#include <iterator>

#include "h264/kernels/block_statistics.h"
#include "h264/kernels/deblock_edges.h"
#include "h264/kernels/distortion.h"
#include "h264/kernels/inter_prediction.h"
#include "h264/kernels/intra16x16.h"
#include "h264/kernels/planes.h"
#include "h264/kernels/transform.h"

namespace orbu {
namespace {

template <auto Function>
using plain = dsp_member<Function, CPU_C>;
template <auto Function>
using mmx = dsp_member<Function, CPU_MMX>;
template <auto Function>
using mmxext = dsp_member<Function, CPU_MMXEXT>;
template <auto Function>
using sse2 = dsp_member<Function, CPU_SSE2>;
// The block encoders also need conditional moves.
template <auto Function>
using mmxext_cmov = dsp_member<Function, CPU_MMXEXT_CMOV>;

}  // namespace

// The order of the entries, of their members and the masks are fixed: the highest mask that the processor covers
// wins, and among equal masks the member listed first.
dsp_dispatch_entry* const dsp_registry[] = {
    dsp_entry<avg_wxh, plain<avg_wxh_c>>,
    dsp_entry<avg<16, 16>, mmxext<avg_mmxext<16, 16>>, plain<avg_c<16, 16>>>,
    dsp_entry<avg<16, 8>, mmxext<avg_mmxext<16, 8>>, plain<avg_c<16, 8>>>,
    dsp_entry<avg<4, 4>, plain<avg_c<4, 4>>>,
    dsp_entry<avg<4, 8>, plain<avg_c<4, 8>>>,
    dsp_entry<avg<8, 16>, mmxext<avg_mmxext<8, 16>>, plain<avg_c<8, 16>>>,
    dsp_entry<avg<8, 4>, mmxext<avg_mmxext<8, 4>>, plain<avg_c<8, 4>>>,
    dsp_entry<avg<8, 8>, mmxext<avg_mmxext<8, 8>>, plain<avg_c<8, 8>>>,
    dsp_entry<copy_wxh, plain<copy_wxh_c>>,
    dsp_entry<copy<16, 16>, plain<copy_c<16, 16>>>,
    dsp_entry<copy<16, 8>, plain<copy_c<16, 8>>>,
    dsp_entry<copy<4, 4>, plain<copy_c<4, 4>>>,
    dsp_entry<copy<4, 8>, plain<copy_c<4, 8>>>,
    dsp_entry<copy<8, 16>, plain<copy_c<8, 16>>>,
    dsp_entry<copy<8, 4>, plain<copy_c<8, 4>>>,
    dsp_entry<copy<8, 8>, plain<copy_c<8, 8>>>,
    dsp_entry<plane_copy_padded, plain<plane_copy_padded_c>>,
    dsp_entry<deblock_chroma_mb_edge, plain<deblock_chroma_mb_edge_c>>,
    dsp_entry<deblock_chroma_inner, plain<deblock_chroma_inner_c>>,
    dsp_entry<deblock_edge_strong, plain<deblock_edge_strong_c>>,
    dsp_entry<deblock_chroma_h_mb_edge, plain<deblock_chroma_h_mb_edge_c>>,
    dsp_entry<deblock_chroma_h_inner, mmxext<deblock_chroma_h_inner_mmxext>, plain<deblock_chroma_h_inner_c>>,
    dsp_entry<deblock_luma_h_mb_edge, plain<deblock_luma_h_mb_edge_c>>,
    dsp_entry<deblock_luma_h_inner, plain<deblock_luma_h_inner_c>>,
    dsp_entry<deblock_edge_normal, plain<deblock_edge_normal_c>>,
    dsp_entry<deblock_luma_mb_edge, plain<deblock_luma_mb_edge_c>>,
    dsp_entry<deblock_luma_inner, plain<deblock_luma_inner_c>>,
    dsp_entry<deblock_chroma_v_mb_edge, plain<deblock_chroma_v_mb_edge_c>>,
    dsp_entry<deblock_chroma_v_inner, plain<deblock_chroma_v_inner_c>>,
    dsp_entry<deblock_luma_v_mb_edge, plain<deblock_luma_v_mb_edge_c>>,
    dsp_entry<deblock_luma_v_inner, plain<deblock_luma_v_inner_c>>,
    dsp_entry<hpel_filter, mmx<hpel_filter_mmx>, sse2<hpel_filter_sse2>, plain<hpel_filter_c>>,
    dsp_entry<pred16x16_dc, plain<pred16x16_dc_c>>,
    dsp_entry<pred16x16_dc_left, plain<pred16x16_dc_left_c>>,
    dsp_entry<pred16x16_dc_128, plain<pred16x16_dc_128_c>>,
    dsp_entry<pred16x16_dc_top, plain<pred16x16_dc_top_c>>,
    dsp_entry<pred16x16_h, plain<pred16x16_h_c>>,
    dsp_entry<pred16x16_plane, plain<pred16x16_plane_c>>,
    dsp_entry<pred16x16_v, mmx<pred16x16_v_mmx>, plain<pred16x16_v_c>>,
    dsp_entry<idct4x4_add, mmx<idct4x4_add_mmx>, plain<idct4x4_add_c>>,
    dsp_entry<idct4x4_add_ssd, mmx<idct4x4_add_ssd_mmx>, plain<idct4x4_add_ssd_c>>,
    dsp_entry<pixel_activity_16x16, mmxext<pixel_activity_16x16_mmxext>, plain<pixel_activity_16x16_c>>,
    dsp_entry<pixel_mean_16x16, mmxext<pixel_mean_16x16_mmxext>, plain<pixel_mean_16x16_c>>,
    dsp_entry<pixel_mean_8x8, mmxext<pixel_mean_8x8_mmxext>, plain<pixel_mean_8x8_c>>,
    dsp_entry<biweight_wxh, plain<biweight_wxh_c>>,
    dsp_entry<biweight<16, 16>, plain<biweight_c<16, 16>>>,
    dsp_entry<biweight<16, 8>, plain<biweight_c<16, 8>>>,
    dsp_entry<biweight<4, 4>, plain<biweight_c<4, 4>>>,
    dsp_entry<biweight<4, 8>, plain<biweight_c<4, 8>>>,
    dsp_entry<biweight<8, 16>, plain<biweight_c<8, 16>>>,
    dsp_entry<biweight<8, 4>, plain<biweight_c<8, 4>>>,
    dsp_entry<biweight<8, 8>, plain<biweight_c<8, 8>>>,
    dsp_entry<plane_pad, plain<plane_pad_c>>,
    dsp_entry<sad_wxh, plain<sad_wxh_c>>,
    dsp_entry<sad<16, 16>, mmxext<sad_mmxext<16, 16>>, sse2<sad_16x16_sse2>, plain<sad_c<16, 16>>>,
    dsp_entry<sad<16, 8>, mmxext<sad_mmxext<16, 8>>, sse2<sad_sse2<16, 8>>, plain<sad_c<16, 8>>>,
    dsp_entry<sad<4, 4>, mmxext<sad_mmxext<4, 4>>, plain<sad_c<4, 4>>>,
    dsp_entry<sad<4, 8>, plain<sad_c<4, 8>>>,
    dsp_entry<sad<8, 16>, mmxext<sad_mmxext<8, 16>>, sse2<sad_sse2<8, 16>>, plain<sad_c<8, 16>>>,
    dsp_entry<sad<8, 4>, plain<sad_c<8, 4>>>,
    dsp_entry<sad<8, 8>, mmxext<sad_mmxext<8, 8>>, sse2<sad_sse2<8, 8>>, plain<sad_c<8, 8>>>,
    dsp_entry<intra16x16_cost_dc, mmxext<intra16x16_cost_dc_mmxext>, plain<intra16x16_cost_dc_c>>,
    dsp_entry<intra16x16_cost_dc_left, plain<intra16x16_cost_dc_left_c>>,
    dsp_entry<intra16x16_cost_dc_128, plain<intra16x16_cost_dc_128_c>>,
    dsp_entry<intra16x16_cost_dc_top, plain<intra16x16_cost_dc_top_c>>,
    dsp_entry<intra16x16_cost_h, mmxext<intra16x16_cost_h_mmxext>, plain<intra16x16_cost_h_c>>,
    dsp_entry<intra16x16_cost_plane, plain<intra16x16_cost_plane_c>>,
    dsp_entry<intra16x16_cost_v, mmxext<intra16x16_cost_v_mmxext>, plain<intra16x16_cost_v_c>>,
    dsp_entry<weight_wxh, mmxext<weight_wxh_mmxext>, plain<weight_wxh_c>>,
    dsp_entry<weight<16, 16>, mmxext<weight_mmxext<16, 16>>, plain<weight_c<16, 16>>>,
    dsp_entry<weight<16, 8>, mmxext<weight_mmxext<16, 8>>, plain<weight_c<16, 8>>>,
    dsp_entry<weight<4, 4>, plain<weight_c<4, 4>>>,
    dsp_entry<weight<4, 8>, plain<weight_c<4, 8>>>,
    dsp_entry<weight<8, 16>, mmxext<weight_mmxext<8, 16>>, plain<weight_c<8, 16>>>,
    dsp_entry<weight<8, 4>, mmxext<weight_mmxext<8, 4>>, plain<weight_c<8, 4>>>,
    dsp_entry<weight<8, 8>, mmxext<weight_mmxext<8, 8>>, plain<weight_c<8, 8>>>,
    dsp_entry<ssd_wxh, plain<ssd_wxh_c>>,
    dsp_entry<ssd<16, 16>, mmx<ssd_mmx<16, 16>>, plain<ssd_c<16, 16>>>,
    dsp_entry<ssd<16, 8>, mmx<ssd_mmx<16, 8>>, plain<ssd_c<16, 8>>>,
    dsp_entry<ssd<4, 4>, mmx<ssd_mmx<4, 4>>, plain<ssd_c<4, 4>>>,
    dsp_entry<ssd<4, 8>, plain<ssd_c<4, 8>>>,
    dsp_entry<ssd<8, 16>, mmx<ssd_mmx<8, 16>>, plain<ssd_c<8, 16>>>,
    dsp_entry<ssd<8, 4>, plain<ssd_c<8, 4>>>,
    dsp_entry<ssd<8, 8>, mmx<ssd_mmx<8, 8>>, plain<ssd_c<8, 8>>>,
    dsp_entry<dct4x4_residual, mmx<dct4x4_residual_mmx>, plain<dct4x4_residual_c>>,
    dsp_entry<block4x4_encode_inter, mmxext_cmov<block4x4_encode_inter_mmx>, plain<block4x4_encode_inter_c>>,
    dsp_entry<block4x4_encode_intra, mmxext_cmov<block4x4_encode_intra_mmx>, plain<block4x4_encode_intra_c>>,
    dsp_entry<block4x4_encode_ssd_inter, mmxext_cmov<block4x4_encode_ssd_inter_mmx>,
              plain<block4x4_encode_ssd_inter_c>>,
    dsp_entry<block4x4_encode_ssd_intra, mmxext_cmov<block4x4_encode_ssd_intra_mmx>,
              plain<block4x4_encode_ssd_intra_c>>,
    dsp_entry<biweight_implicit_wxh, plain<biweight_implicit_wxh_c>>,
    dsp_entry<biweight_implicit<16, 16>, plain<biweight_implicit_c<16, 16>>>,
    dsp_entry<biweight_implicit<16, 8>, plain<biweight_implicit_c<16, 8>>>,
    dsp_entry<biweight_implicit<4, 4>, plain<biweight_implicit_c<4, 4>>>,
    dsp_entry<biweight_implicit<4, 8>, plain<biweight_implicit_c<4, 8>>>,
    dsp_entry<biweight_implicit<8, 16>, plain<biweight_implicit_c<8, 16>>>,
    dsp_entry<biweight_implicit<8, 4>, plain<biweight_implicit_c<8, 4>>>,
    dsp_entry<biweight_implicit<8, 8>, plain<biweight_implicit_c<8, 8>>>,
    // Slots of our own after the table's.
    dsp_entry<sad_16x16_quadrants, sse2<sad_16x16_quadrants_sse2>, plain<sad_16x16_quadrants_c>>,
    nullptr,
};

static_assert(std::size(dsp_registry) == DSP_SLOT_COUNT + 1);

}  // namespace orbu
