/*
 * Lists the kernel slots together with the functions that may fill them, each function paired with
 * the processor features it needs. An entry names a slot first and its members after it, and the
 * array holds pointers to a common entry type, so slots of different signatures can share one
 * list. The null pointer at the end marks where a walk over the list stops. The list only
 * describes the choice and makes no calls itself. Slots such as `hpel_filter` start out null, so
 * one must have been filled from its entry before anything calls through it.
 */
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

// These aliases fix the mask and leave the function open. The function is a template argument, so
// a misspelt name fails to compile, and `auto` lets one alias serve every signature. Each entry in
// the list ends with a plain member, and for slots such as `copy_16x16` it is the only one, so
// removing it would leave nothing to choose. For `hpel_filter` the plain function is needed even
// when a SIMD member wins, because `filter_rows` calls it directly for widths such as 24.
template <auto Function>
using plain = dsp_member<Function, CPU_C>;
// The alias, not the suffix of the function's name, decides the mask: `block4x4_encode_inter_mmx`
// ends in mmx but is listed under `mmxext_cmov`. A new member therefore needs the alias that
// matches the instructions its body uses. `hpel_filter` has both an mmx and an sse2 member; as
// their masks differ, their order in the entry does not settle which one is taken.
template <auto Function>
using mmx = dsp_member<Function, CPU_MMX>;
// Several slots, `avg_8x16` and `sad_4x4` among them, have an mmxext member but no sse2 one, so
// the mmxext function can be the choice on a processor that covers SSE2 as well. Adding an sse2
// member to such a slot may change which function runs there, so it has to give the same results
// and accept the same arguments as the members beside it.
template <auto Function>
using mmxext = dsp_member<Function, CPU_MMXEXT>;
// A mask that asks for less than the function uses would let it be chosen on a processor that
// lacks its instructions, and the first such instruction would fault. Members can also differ in
// what they demand of their arguments: `hpel_filter_sse2` stores to aligned addresses, while
// `hpel_filter_c` takes any. Callers cannot tell which member fills the slot, so they have to meet
// the strictest demand.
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
    dsp_entry<avg_16x16, mmxext<avg_16x16_mmxext>, sse2<avg_16x16_sse2>, plain<avg_16x16_c>>,
    dsp_entry<avg_16x8, mmxext<avg_16x8_mmxext>, sse2<avg_16x8_sse2>, plain<avg_16x8_c>>,
    dsp_entry<avg_4x4, plain<avg_4x4_c>>,
    dsp_entry<avg_4x8, plain<avg_4x8_c>>,
    dsp_entry<avg_8x16, mmxext<avg_8x16_mmxext>, plain<avg_8x16_c>>,
    dsp_entry<avg_8x4, mmxext<avg_8x4_mmxext>, plain<avg_8x4_c>>,
    dsp_entry<avg_8x8, mmxext<avg_8x8_mmxext>, plain<avg_8x8_c>>,
    dsp_entry<copy_wxh, plain<copy_wxh_c>>,
    dsp_entry<copy_16x16, plain<copy_16x16_c>>,
    dsp_entry<copy_16x8, plain<copy_16x8_c>>,
    dsp_entry<copy_4x4, plain<copy_4x4_c>>,
    dsp_entry<copy_4x8, plain<copy_4x8_c>>,
    dsp_entry<copy_8x16, plain<copy_8x16_c>>,
    dsp_entry<copy_8x4, plain<copy_8x4_c>>,
    dsp_entry<copy_8x8, plain<copy_8x8_c>>,
    dsp_entry<plane_copy_padded, plain<plane_copy_padded_c>>,
    dsp_entry<deblock_chroma_mb_edge, plain<deblock_chroma_mb_edge_c>>,
    dsp_entry<deblock_chroma_inner, plain<deblock_chroma_inner_c>>,
    dsp_entry<deblock_edge_strong, plain<deblock_edge_strong_c>>,
    dsp_entry<deblock_chroma_h_mb_edge, plain<deblock_chroma_h_mb_edge_c>>,
    dsp_entry<deblock_chroma_h_inner, mmxext<deblock_chroma_h_inner_mmxext>, plain<deblock_chroma_h_inner_c>>,
    dsp_entry<deblock_luma_h_mb_edge, sse2<deblock_luma_h_mb_edge_sse2>, plain<deblock_luma_h_mb_edge_c>>,
    dsp_entry<deblock_luma_h_inner, sse2<deblock_luma_h_inner_sse2>, plain<deblock_luma_h_inner_c>>,
    dsp_entry<deblock_edge_normal, plain<deblock_edge_normal_c>>,
    dsp_entry<deblock_luma_mb_edge, plain<deblock_luma_mb_edge_c>>,
    dsp_entry<deblock_luma_inner, plain<deblock_luma_inner_c>>,
    dsp_entry<deblock_chroma_v_mb_edge, plain<deblock_chroma_v_mb_edge_c>>,
    dsp_entry<deblock_chroma_v_inner, plain<deblock_chroma_v_inner_c>>,
    dsp_entry<deblock_luma_v_mb_edge, sse2<deblock_luma_v_mb_edge_sse2>, plain<deblock_luma_v_mb_edge_c>>,
    dsp_entry<deblock_luma_v_inner, sse2<deblock_luma_v_inner_sse2>, plain<deblock_luma_v_inner_c>>,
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
    dsp_entry<pixel_activity_16x16, mmxext<pixel_activity_16x16_mmxext>, sse2<pixel_activity_16x16_sse2>,
              plain<pixel_activity_16x16_c>>,
    dsp_entry<pixel_mean_16x16, mmxext<pixel_mean_16x16_mmxext>, plain<pixel_mean_16x16_c>>,
    dsp_entry<pixel_mean_8x8, mmxext<pixel_mean_8x8_mmxext>, plain<pixel_mean_8x8_c>>,
    dsp_entry<biweight_wxh, plain<biweight_wxh_c>>,
    dsp_entry<biweight_16x16, plain<biweight_16x16_c>>,
    dsp_entry<biweight_16x8, plain<biweight_16x8_c>>,
    dsp_entry<biweight_4x4, plain<biweight_4x4_c>>,
    dsp_entry<biweight_4x8, plain<biweight_4x8_c>>,
    dsp_entry<biweight_8x16, plain<biweight_8x16_c>>,
    dsp_entry<biweight_8x4, plain<biweight_8x4_c>>,
    dsp_entry<biweight_8x8, plain<biweight_8x8_c>>,
    dsp_entry<plane_pad, plain<plane_pad_c>>,
    dsp_entry<sad_wxh, plain<sad_wxh_c>>,
    dsp_entry<sad_16x16, mmxext<sad_16x16_mmxext>, sse2<sad_16x16_sse2>, plain<sad_16x16_c>>,
    dsp_entry<sad_16x8, mmxext<sad_16x8_mmxext>, sse2<sad_16x8_sse2>, plain<sad_16x8_c>>,
    dsp_entry<sad_4x4, mmxext<sad_4x4_mmxext>, plain<sad_4x4_c>>,
    dsp_entry<sad_4x8, plain<sad_4x8_c>>,
    dsp_entry<sad_8x16, mmxext<sad_8x16_mmxext>, sse2<sad_8x16_sse2>, plain<sad_8x16_c>>,
    dsp_entry<sad_8x4, plain<sad_8x4_c>>,
    dsp_entry<sad_8x8, mmxext<sad_8x8_mmxext>, sse2<sad_8x8_sse2>, plain<sad_8x8_c>>,
    dsp_entry<intra16x16_cost_dc, mmxext<intra16x16_cost_dc_mmxext>, plain<intra16x16_cost_dc_c>>,
    dsp_entry<intra16x16_cost_dc_left, plain<intra16x16_cost_dc_left_c>>,
    dsp_entry<intra16x16_cost_dc_128, plain<intra16x16_cost_dc_128_c>>,
    dsp_entry<intra16x16_cost_dc_top, plain<intra16x16_cost_dc_top_c>>,
    dsp_entry<intra16x16_cost_h, mmxext<intra16x16_cost_h_mmxext>, plain<intra16x16_cost_h_c>>,
    dsp_entry<intra16x16_cost_plane, plain<intra16x16_cost_plane_c>>,
    dsp_entry<intra16x16_cost_v, mmxext<intra16x16_cost_v_mmxext>, plain<intra16x16_cost_v_c>>,
    dsp_entry<weight_wxh, mmxext<weight_wxh_mmxext>, plain<weight_wxh_c>>,
    dsp_entry<weight_16x16, mmxext<weight_16x16_mmxext>, plain<weight_16x16_c>>,
    dsp_entry<weight_16x8, mmxext<weight_16x8_mmxext>, plain<weight_16x8_c>>,
    dsp_entry<weight_4x4, plain<weight_4x4_c>>,
    dsp_entry<weight_4x8, plain<weight_4x8_c>>,
    dsp_entry<weight_8x16, mmxext<weight_8x16_mmxext>, plain<weight_8x16_c>>,
    dsp_entry<weight_8x4, mmxext<weight_8x4_mmxext>, plain<weight_8x4_c>>,
    dsp_entry<weight_8x8, mmxext<weight_8x8_mmxext>, plain<weight_8x8_c>>,
    dsp_entry<ssd_wxh, plain<ssd_wxh_c>>,
    dsp_entry<ssd_16x16, mmx<ssd_16x16_mmx>, plain<ssd_16x16_c>>,
    dsp_entry<ssd_16x8, mmx<ssd_16x8_mmx>, plain<ssd_16x8_c>>,
    dsp_entry<ssd_4x4, mmx<ssd_4x4_mmx>, plain<ssd_4x4_c>>,
    dsp_entry<ssd_4x8, plain<ssd_4x8_c>>,
    dsp_entry<ssd_8x16, mmx<ssd_8x16_mmx>, plain<ssd_8x16_c>>,
    dsp_entry<ssd_8x4, plain<ssd_8x4_c>>,
    dsp_entry<ssd_8x8, mmx<ssd_8x8_mmx>, plain<ssd_8x8_c>>,
    dsp_entry<dct4x4_residual, mmx<dct4x4_residual_mmx>, plain<dct4x4_residual_c>>,
    dsp_entry<block4x4_encode_inter, mmxext_cmov<block4x4_encode_inter_mmx>, plain<block4x4_encode_inter_c>>,
    dsp_entry<block4x4_encode_intra, mmxext_cmov<block4x4_encode_intra_mmx>, plain<block4x4_encode_intra_c>>,
    dsp_entry<block4x4_encode_ssd_inter, mmxext_cmov<block4x4_encode_ssd_inter_mmx>,
              plain<block4x4_encode_ssd_inter_c>>,
    dsp_entry<block4x4_encode_ssd_intra, mmxext_cmov<block4x4_encode_ssd_intra_mmx>,
              plain<block4x4_encode_ssd_intra_c>>,
    dsp_entry<biweight_implicit_wxh, plain<biweight_implicit_wxh_c>>,
    dsp_entry<biweight_implicit_16x16, plain<biweight_implicit_16x16_c>>,
    dsp_entry<biweight_implicit_16x8, plain<biweight_implicit_16x8_c>>,
    dsp_entry<biweight_implicit_4x4, plain<biweight_implicit_4x4_c>>,
    dsp_entry<biweight_implicit_4x8, plain<biweight_implicit_4x8_c>>,
    dsp_entry<biweight_implicit_8x16, plain<biweight_implicit_8x16_c>>,
    dsp_entry<biweight_implicit_8x4, plain<biweight_implicit_8x4_c>>,
    dsp_entry<biweight_implicit_8x8, plain<biweight_implicit_8x8_c>>,
    // Slots of our own after the table's.
    dsp_entry<sad_16x16_quadrants, sse2<sad_16x16_quadrants_sse2>, plain<sad_16x16_quadrants_c>>,
    dsp_entry<sad_16x16_below, sse2<sad_16x16_below_sse2>, plain<sad_16x16_below_c>>,
    nullptr,
};

// The extra one is the closing null pointer. A new slot needs both its entry and a higher
// DSP_SLOT_COUNT, or the build stops here. The check compares numbers only: if one slot were
// listed twice and another left out, the size would still match, and the one left out would get no
// function from this list. Entries must therefore be matched to slots by name when the list
// changes.
static_assert(std::size(dsp_registry) == DSP_SLOT_COUNT + 1);

}  // namespace orbu
