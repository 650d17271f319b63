// The pixel kernels of the MPEG-4 library: differences and SADs, copies and averages, half- and quarter-sample
// interpolation, writing and adding decoded blocks, and block means. Each is reached through its slot, which
// asp_kernels_init (asp_dispatch.h) binds; the plain members are declared here for tests and for one another.
#pragma once

#include <cstdint>

// Interpolation work buffers: a 17x17 region at row 4, column 4 of 24x24 samples.
inline constexpr int ASP_WORK_STRIDE = 24;
inline constexpr int ASP_WORK_SIZE = ASP_WORK_STRIDE * ASP_WORK_STRIDE;
inline constexpr int ASP_WORK_ORIGIN = 4 * ASP_WORK_STRIDE + 4;

using asp_avg_kernel = void(uint8_t* dst, const uint8_t* a, int a_stride, const uint8_t* b, int b_stride);
using asp_copy_kernel = void(uint8_t* dst, int dst_stride, const uint8_t* src, int src_stride);
using asp_diff_kernel = void(int16_t* out, const uint8_t* src, int src_stride, const uint8_t* ref, int ref_stride);
using asp_diff_sad_kernel = uint32_t(int16_t* out, const uint8_t* src, int src_stride, const uint8_t* ref,
                                     int ref_stride);
using asp_sad_kernel = uint32_t(const uint8_t* src, int src_stride, const uint8_t* ref, int ref_stride);
using asp_hpel_work_kernel = void(uint8_t* dst, const uint8_t* src, int src_stride, int rounding);
using asp_hpel_kernel = void(uint8_t* dst, int dst_stride, const uint8_t* src, int src_stride, int rounding);
using asp_block_kernel = void(uint8_t* dst, int stride, const int16_t* block);
using asp_qpel_kernel = void(uint8_t* dst, const uint8_t* src, int rounding);
using asp_qpel_avg_kernel = void(uint8_t* dst, const uint8_t* a, const uint8_t* b, int rows, int rounding);
using asp_mirror_h_kernel = void(uint8_t* buffer);
using asp_mirror_v_kernel = void(uint8_t* buffer, int columns);
using asp_mean_dev_kernel = uint32_t(const uint8_t* src, int stride, int32_t* mean);
using asp_transform_kernel = void(int16_t* blocks, int n);

// The slots. Averages write at a fixed stride of 16 or 8; the 17-sized half-sample forms write at ASP_WORK_STRIDE.
inline asp_avg_kernel* asp_avg16 = nullptr;
inline asp_avg_kernel* asp_avg8 = nullptr;
inline asp_copy_kernel* asp_copy16 = nullptr;
inline asp_copy_kernel* asp_copy8 = nullptr;
inline asp_diff_kernel* asp_diff16 = nullptr;  // four 8x8 blocks: top left, top right, bottom left, bottom right
inline asp_diff_kernel* asp_diff8 = nullptr;
inline asp_diff_sad_kernel* asp_diff16_sad = nullptr;
inline asp_diff_sad_kernel* asp_diff8_sad = nullptr;
inline asp_sad_kernel* asp_sad16_half = nullptr;  // left halves of even rows, right halves of odd rows, doubled
inline asp_transform_kernel* asp_fdct8x8 = nullptr;
inline asp_transform_kernel* asp_idct8x8 = nullptr;
inline asp_hpel_work_kernel* asp_hpel_h17 = nullptr;   // 16 rows of 17
inline asp_hpel_work_kernel* asp_hpel_hv17 = nullptr;  // 17 rows of 17
inline asp_hpel_work_kernel* asp_hpel_v17 = nullptr;   // 17 rows of 16
inline asp_hpel_kernel* asp_hpel_h8 = nullptr;
inline asp_hpel_kernel* asp_hpel_hv8 = nullptr;
inline asp_hpel_kernel* asp_hpel_v8 = nullptr;
inline asp_hpel_kernel* asp_hpel_h9 = nullptr;   // 9 rows of 8
inline asp_hpel_kernel* asp_hpel_hv9 = nullptr;  // 9 rows of 9
inline asp_hpel_kernel* asp_hpel_v9 = nullptr;   // 9 rows of 9
inline asp_block_kernel* asp_add_block8 = nullptr;
inline asp_qpel_kernel* asp_qpel_h = nullptr;
inline asp_mirror_h_kernel* asp_mirror_h = nullptr;
inline asp_qpel_avg_kernel* asp_qpel_avg = nullptr;
inline asp_qpel_kernel* asp_qpel_v = nullptr;
inline asp_mirror_v_kernel* asp_mirror_v = nullptr;
inline asp_block_kernel* asp_put_block8 = nullptr;
inline asp_sad_kernel* asp_sad16 = nullptr;
inline asp_sad_kernel* asp_sad8 = nullptr;
inline asp_mean_dev_kernel* asp_mean_dev16 = nullptr;

// Plain members.
asp_avg_kernel asp_avg16_c, asp_avg8_c;
asp_copy_kernel asp_copy16_c, asp_copy8_c;
asp_diff_kernel asp_diff16_c, asp_diff8_c;
asp_diff_sad_kernel asp_diff16_sad_c, asp_diff8_sad_c;
asp_sad_kernel asp_sad16_half_c, asp_sad16_c, asp_sad8_c;
asp_hpel_work_kernel asp_hpel_h17_c, asp_hpel_hv17_c, asp_hpel_v17_c;
asp_hpel_kernel asp_hpel_h8_c, asp_hpel_hv8_c, asp_hpel_v8_c, asp_hpel_h9_c, asp_hpel_hv9_c, asp_hpel_v9_c;
asp_block_kernel asp_add_block8_c, asp_put_block8_c;
// The quarter-sample filters read rows or columns 1..23 of `src` and write the matching outputs of `dst`, both buffers
// addressed from their first sample: asp_qpel_h 17 rows of 16 from row 4, asp_qpel_v 16 rows of 16.
asp_qpel_kernel asp_qpel_h_c, asp_qpel_v_c;
// Over `rows` rows of 16 samples at ASP_WORK_STRIDE.
asp_qpel_avg_kernel asp_qpel_avg_c;
// On the 17 rows from row 4: columns 1..3 and 21..23 repeat the edge of columns 4..20.
asp_mirror_h_kernel asp_mirror_h_c;
// On `columns` columns from the buffer's first: rows 1..3 and 21..23 repeat the edge of rows 4..20.
asp_mirror_v_kernel asp_mirror_v_c;
asp_mean_dev_kernel asp_mean_dev16_c;

// Processor-specific members.
asp_avg_kernel asp_avg16_mmxext, asp_avg8_mmxext;
asp_copy_kernel asp_copy16_mmx, asp_copy8_mmx;
asp_diff_kernel asp_diff16_mmxext, asp_diff8_mmxext;
asp_diff_sad_kernel asp_diff16_sad_mmxext, asp_diff8_sad_mmxext;
asp_sad_kernel asp_sad16_half_mmxext, asp_sad16_mmxext, asp_sad8_mmxext;
asp_hpel_work_kernel asp_hpel_h17_mmxext, asp_hpel_hv17_mmxext, asp_hpel_v17_mmxext;
asp_hpel_kernel asp_hpel_h8_mmxext, asp_hpel_hv8_mmxext, asp_hpel_v8_mmxext, asp_hpel_h9_mmxext, asp_hpel_v9_mmxext;
asp_block_kernel asp_add_block8_mmx, asp_put_block8_mmx;
asp_qpel_kernel asp_qpel_h_mmxext, asp_qpel_v_mmx;
asp_qpel_avg_kernel asp_qpel_avg_mmxext;
asp_mean_dev_kernel asp_mean_dev16_mmxext;

// Kernels outside the list.
uint32_t asp_ssd16(const uint8_t* src, int src_stride, const uint8_t* ref, int ref_stride);
// The offset of luma block 0..3 inside a macroblock.
int asp_block_offset(int block, int stride);
void asp_clear_block8(uint8_t* dst, int stride);
// The chroma table's copy: asp_copy8 with the table's signature.
void asp_chroma_copy8(uint8_t* dst, int dst_stride, const uint8_t* src, int src_stride, int rounding);
