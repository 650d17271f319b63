/*
 * Binds the MPEG-4 kernels to the processor that the library runs on. Each entry of the list joins
 * a slot to its members, and each includes a plain C member as the fallback where no faster one
 * can run. On a processor with MMX but not MMXEXT, for example, asp_copy16 gets its MMX member
 * while asp_avg16 gets its C one. asp_kernels_init has the list bound first and then puts some of
 * the bound kernels into the encoder's chroma table.
 */
#include "mpeg4/asp_dispatch.h"

#include "mpeg4/dct.h"
#include "mpeg4/pixel_kernels.h"
#include "mpeg4/quantise.h"

using orbu::CPU_C;
using orbu::CPU_MMX;
using orbu::CPU_MMXEXT;
using orbu::dsp_entry;
using orbu::dsp_member;

// The transforms keep their plain members on every processor: those are the reference for their results.
orbu::dsp_dispatch_entry* const asp_dispatch_list[] = {
    dsp_entry<asp_avg16, dsp_member<asp_avg16_mmxext, CPU_MMXEXT>, dsp_member<asp_avg16_c, CPU_C>>,
    dsp_entry<asp_avg8, dsp_member<asp_avg8_mmxext, CPU_MMXEXT>, dsp_member<asp_avg8_c, CPU_C>>,
    dsp_entry<asp_copy16, dsp_member<asp_copy16_mmx, CPU_MMX>, dsp_member<asp_copy16_c, CPU_C>>,
    dsp_entry<asp_copy8, dsp_member<asp_copy8_mmx, CPU_MMX>, dsp_member<asp_copy8_c, CPU_C>>,
    dsp_entry<asp_quant_skip_test, dsp_member<asp_quant_skip_test_mmxext, CPU_MMXEXT>,
              dsp_member<asp_quant_skip_test_c, CPU_C>>,
    dsp_entry<asp_diff16, dsp_member<asp_diff16_mmxext, CPU_MMXEXT>, dsp_member<asp_diff16_c, CPU_C>>,
    dsp_entry<asp_diff8, dsp_member<asp_diff8_mmxext, CPU_MMXEXT>, dsp_member<asp_diff8_c, CPU_C>>,
    dsp_entry<asp_diff16_sad, dsp_member<asp_diff16_sad_mmxext, CPU_MMXEXT>, dsp_member<asp_diff16_sad_c, CPU_C>>,
    dsp_entry<asp_diff8_sad, dsp_member<asp_diff8_sad_mmxext, CPU_MMXEXT>, dsp_member<asp_diff8_sad_c, CPU_C>>,
    dsp_entry<asp_quant_zero_test, dsp_member<asp_quant_zero_test_mmxext, CPU_MMXEXT>,
              dsp_member<asp_quant_zero_test_c, CPU_C>>,
    dsp_entry<asp_sad16_half, dsp_member<asp_sad16_half_mmxext, CPU_MMXEXT>, dsp_member<asp_sad16_half_c, CPU_C>>,
    dsp_entry<asp_fdct8x8, dsp_member<asp_fdct8x8_c, CPU_C>>,
    dsp_entry<asp_idct8x8, dsp_member<asp_idct8x8_c, CPU_C>>,
    dsp_entry<asp_hpel_h17, dsp_member<asp_hpel_h17_mmxext, CPU_MMXEXT>, dsp_member<asp_hpel_h17_c, CPU_C>>,
    dsp_entry<asp_hpel_hv17, dsp_member<asp_hpel_hv17_mmxext, CPU_MMXEXT>, dsp_member<asp_hpel_hv17_c, CPU_C>>,
    dsp_entry<asp_hpel_v17, dsp_member<asp_hpel_v17_mmxext, CPU_MMXEXT>, dsp_member<asp_hpel_v17_c, CPU_C>>,
    dsp_entry<asp_hpel_h8, dsp_member<asp_hpel_h8_mmxext, CPU_MMXEXT>, dsp_member<asp_hpel_h8_c, CPU_C>>,
    dsp_entry<asp_hpel_hv8, dsp_member<asp_hpel_hv8_mmxext, CPU_MMXEXT>, dsp_member<asp_hpel_hv8_c, CPU_C>>,
    dsp_entry<asp_hpel_v8, dsp_member<asp_hpel_v8_mmxext, CPU_MMXEXT>, dsp_member<asp_hpel_v8_c, CPU_C>>,
    dsp_entry<asp_hpel_h9, dsp_member<asp_hpel_h9_mmxext, CPU_MMXEXT>, dsp_member<asp_hpel_h9_c, CPU_C>>,
    dsp_entry<asp_hpel_hv9, dsp_member<asp_hpel_hv9_c, CPU_C>>,
    dsp_entry<asp_hpel_v9, dsp_member<asp_hpel_v9_mmxext, CPU_MMXEXT>, dsp_member<asp_hpel_v9_c, CPU_C>>,
    dsp_entry<asp_add_block8, dsp_member<asp_add_block8_mmx, CPU_MMX>, dsp_member<asp_add_block8_c, CPU_C>>,
    dsp_entry<asp_qpel_h, dsp_member<asp_qpel_h_mmxext, CPU_MMXEXT>, dsp_member<asp_qpel_h_c, CPU_C>>,
    dsp_entry<asp_mirror_h, dsp_member<asp_mirror_h_c, CPU_C>>,
    dsp_entry<asp_qpel_avg, dsp_member<asp_qpel_avg_mmxext, CPU_MMXEXT>, dsp_member<asp_qpel_avg_c, CPU_C>>,
    dsp_entry<asp_qpel_v, dsp_member<asp_qpel_v_mmx, CPU_MMX>, dsp_member<asp_qpel_v_c, CPU_C>>,
    dsp_entry<asp_mirror_v, dsp_member<asp_mirror_v_c, CPU_C>>,
    dsp_entry<asp_quant_inter, dsp_member<asp_quant_inter_mmxext, CPU_MMXEXT>, dsp_member<asp_quant_inter_c, CPU_C>>,
    dsp_entry<asp_quant_intra, dsp_member<asp_quant_intra_c, CPU_C>>,
    dsp_entry<asp_put_block8, dsp_member<asp_put_block8_mmx, CPU_MMX>, dsp_member<asp_put_block8_c, CPU_C>>,
    dsp_entry<asp_sad16, dsp_member<asp_sad16_mmxext, CPU_MMXEXT>, dsp_member<asp_sad16_c, CPU_C>>,
    dsp_entry<asp_sad8, dsp_member<asp_sad8_mmxext, CPU_MMXEXT>, dsp_member<asp_sad8_c, CPU_C>>,
    dsp_entry<asp_mean_dev16, dsp_member<asp_mean_dev16_mmxext, CPU_MMXEXT>, dsp_member<asp_mean_dev16_c, CPU_C>>,
    nullptr,
};
// The list must hold 34 slots and the terminator, 35 pointers in all. An entry added or removed
// without a change to ASP_DISPATCH_SLOTS stops the build. Neither the order of the entries nor the
// null at the end is checked, so both have to be kept by hand.
static_assert(sizeof asp_dispatch_list / sizeof asp_dispatch_list[0] == ASP_DISPATCH_SLOTS + 1);

void asp_kernels_init(asp_encoder* enc) {
    orbu::dsp_init_emms();
    orbu::dsp_dispatch_init(asp_dispatch_list);
    // The slots are shared by all encoders, so a call without an encoder still binds them. The
    // table belongs to one encoder, so each encoder needs a call of its own.
    if (enc == nullptr) return;
    // The table is filled after the binding because it takes what the slots hold at this moment.
    // Bit 0 of the index stands for a half-pixel step across and bit 1 for one down, so index 3
    // has both and selects the hv kernel. The kernel for index 0, asp_chroma_copy8, is not among
    // the slots of the list.
    enc->chroma_kernels[0] = asp_chroma_copy8;
    enc->chroma_kernels[1] = asp_hpel_h8;
    enc->chroma_kernels[2] = asp_hpel_v8;
    enc->chroma_kernels[3] = asp_hpel_hv8;
}
