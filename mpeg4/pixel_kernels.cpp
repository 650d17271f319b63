/*
 * Implements the pixel kernels in portable C++. Small templates hold the loops, and the exported
 * functions fix their block sizes and strides. A few functions call through the kernel slots
 * instead of the local code, so those slots must be bound before they run. Quarter-sample
 * interpolation works in 24x24 buffers: a mirror step fills the margin around the 17x17 region,
 * and the filter in that direction then reads it.
 */
#include "mpeg4/pixel_kernels.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The output is packed, with its stride equal to the block size. Halves round up: 10 and 11 give
// 11.
template <int Size>
void average(uint8_t* dst, const uint8_t* a, int a_stride, const uint8_t* b, int b_stride) {
    for (int y = 0; y < Size; ++y, a += a_stride, b += b_stride, dst += Size)
        for (int x = 0; x < Size; ++x) dst[x] = static_cast<uint8_t>((a[x] + b[x] + 1) >> 1);
}

// Rows go through memcpy, so a source row must not overlap its destination.
template <int Size>
void copy(uint8_t* dst, int dst_stride, const uint8_t* src, int src_stride) {
    for (int y = 0; y < Size; ++y, src += src_stride, dst += dst_stride) std::memcpy(dst, src, Size);
}

// Writes 64 packed differences and sums their magnitudes in the same pass. A difference lies in
// -255..255, and the sum is at most 16320.
uint32_t difference8(int16_t* out, const uint8_t* src, int src_stride, const uint8_t* ref, int ref_stride) {
    uint32_t sad = 0;
    for (int y = 0; y < 8; ++y, src += src_stride, ref += ref_stride) {
        for (int x = 0; x < 8; ++x) {
            const int d = src[x] - ref[x];
            out[8 * y + x] = static_cast<int16_t>(d);
            sad += static_cast<uint32_t>(std::abs(d));
        }
    }
    return sad;
}

template <int Width, int Height>
uint32_t sad(const uint8_t* src, int src_stride, const uint8_t* ref, int ref_stride) {
    uint32_t sum = 0;
    for (int y = 0; y < Height; ++y, src += src_stride, ref += ref_stride)
        for (int x = 0; x < Width; ++x) sum += static_cast<uint32_t>(std::abs(src[x] - ref[x]));
    return sum;
}

// Half-sample values between neighbours `dx` and `dy` apart: (p + q + 1 - r) / 2, or the mean of four.
template <int Width, int Height, int Dx, int Dy>
void half_sample(uint8_t* dst, int dst_stride, const uint8_t* src, int src_stride, int rounding) {
    for (int y = 0; y < Height; ++y, src += src_stride, dst += dst_stride) {
        for (int x = 0; x < Width; ++x) {
            // Decided at compile time. The diagonal form reads one column and one row beyond the
            // output size.
            if constexpr (Dx && Dy) {
                const int sum = src[x] + src[x + 1] + src[x + src_stride] + src[x + src_stride + 1];
                // With rounding 0 halves go up, with 1 they go down: a sum of 42 gives 11 or 10.
                dst[x] = static_cast<uint8_t>((sum + 2 - rounding) >> 2);
            } else {
                // Exactly one of Dx and Dy is 1 here, so this is the sample to the right or the
                // one below.
                const int other = src[x + Dx + Dy * src_stride];
                dst[x] = static_cast<uint8_t>((src[x] + other + 1 - rounding) >> 1);
            }
        }
    }
}

uint8_t to_sample(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// The 8-tap filter (-1, 3, -6, 20, 20, -6, 3, -1) / 32 of ISO/IEC 14496-2 7.6.2.1, on samples `step` apart from
// p[-3] to p[4].
uint8_t quarter_filter(const uint8_t* p, int step, int rounding) {
    // The step is 1 along a row or the stride along a column, so one filter serves both
    // directions.
    const auto at = [p, step](int k) -> int { return p[k * step]; };
    const int s = 20 * (at(0) + at(1)) - 6 * (at(-1) + at(2)) + 3 * (at(-2) + at(3)) - (at(-3) + at(4));
    // The weights add up to 32, so 8 * s / 256 is s / 32 and a flat area keeps its value.
    // Subtracting the rounding flag from 128 affects only exact halves: s = 16 gives 1 with
    // rounding 0 and 0 with 1. The negative weights can push results outside 0..255, hence the
    // clamp.
    return to_sample((8 * s + 128 - rounding) / 256);
}

}  // namespace

void asp_avg16_c(uint8_t* dst, const uint8_t* a, int a_stride, const uint8_t* b, int b_stride) {
    average<16>(dst, a, a_stride, b, b_stride);
}
void asp_avg8_c(uint8_t* dst, const uint8_t* a, int a_stride, const uint8_t* b, int b_stride) {
    average<8>(dst, a, a_stride, b, b_stride);
}
void asp_copy16_c(uint8_t* dst, int dst_stride, const uint8_t* src, int src_stride) {
    copy<16>(dst, dst_stride, src, src_stride);
}
void asp_copy8_c(uint8_t* dst, int dst_stride, const uint8_t* src, int src_stride) {
    copy<8>(dst, dst_stride, src, src_stride);
}

void asp_diff16_c(int16_t* out, const uint8_t* src, int src_stride, const uint8_t* ref, int ref_stride) {
    // Calls whichever member is bound to the slot and drops the sum, so the slot must not be null.
    asp_diff16_sad(out, src, src_stride, ref, ref_stride);
}
void asp_diff8_c(int16_t* out, const uint8_t* src, int src_stride, const uint8_t* ref, int ref_stride) {
    asp_diff8_sad(out, src, src_stride, ref, ref_stride);
}
uint32_t asp_diff16_sad_c(int16_t* out, const uint8_t* src, int src_stride, const uint8_t* ref, int ref_stride) {
    uint32_t sum = 0;
    // Each 8x8 block gets its own run of 64 values in the output, in the order asp_block_offset
    // defines.
    for (int k = 0; k < 4; ++k)
        sum += difference8(out + 64 * k, src + asp_block_offset(k, src_stride), src_stride,
                           ref + asp_block_offset(k, ref_stride), ref_stride);
    return sum;
}
uint32_t asp_diff8_sad_c(int16_t* out, const uint8_t* src, int src_stride, const uint8_t* ref, int ref_stride) {
    return difference8(out, src, src_stride, ref, ref_stride);
}

uint32_t asp_sad16_half_c(const uint8_t* src, int src_stride, const uint8_t* ref, int ref_stride) {
    uint32_t sum = 0;
    for (int y = 0; y < 16; ++y) {
        // Even rows use columns 0..7 and odd rows 8..15, so 128 of the 256 samples are compared.
        const int half = (y & 1) * 8;
        sum += sad<8, 1>(src + y * src_stride + half, src_stride, ref + y * ref_stride + half, ref_stride);
    }
    // Doubling brings the sum to the scale of a full SAD: a constant difference of 3 gives 384,
    // returned as 768.
    return 2 * sum;
}
uint32_t asp_sad16_c(const uint8_t* src, int src_stride, const uint8_t* ref, int ref_stride) {
    return sad<16, 16>(src, src_stride, ref, ref_stride);
}
uint32_t asp_sad8_c(const uint8_t* src, int src_stride, const uint8_t* ref, int ref_stride) {
    return sad<8, 8>(src, src_stride, ref, ref_stride);
}

// The 17 outputs per row need 18 source columns.
void asp_hpel_h17_c(uint8_t* dst, const uint8_t* src, int src_stride, int rounding) {
    half_sample<17, 16, 1, 0>(dst, ASP_WORK_STRIDE, src, src_stride, rounding);
}
void asp_hpel_hv17_c(uint8_t* dst, const uint8_t* src, int src_stride, int rounding) {
    half_sample<17, 17, 1, 1>(dst, ASP_WORK_STRIDE, src, src_stride, rounding);
}
// Only 16 columns wide, but 17 rows high, so 18 source rows are read.
void asp_hpel_v17_c(uint8_t* dst, const uint8_t* src, int src_stride, int rounding) {
    half_sample<16, 17, 0, 1>(dst, ASP_WORK_STRIDE, src, src_stride, rounding);
}
void asp_hpel_h8_c(uint8_t* dst, int dst_stride, const uint8_t* src, int src_stride, int rounding) {
    half_sample<8, 8, 1, 0>(dst, dst_stride, src, src_stride, rounding);
}
void asp_hpel_hv8_c(uint8_t* dst, int dst_stride, const uint8_t* src, int src_stride, int rounding) {
    half_sample<8, 8, 1, 1>(dst, dst_stride, src, src_stride, rounding);
}
void asp_hpel_v8_c(uint8_t* dst, int dst_stride, const uint8_t* src, int src_stride, int rounding) {
    half_sample<8, 8, 0, 1>(dst, dst_stride, src, src_stride, rounding);
}
void asp_hpel_h9_c(uint8_t* dst, int dst_stride, const uint8_t* src, int src_stride, int rounding) {
    half_sample<8, 9, 1, 0>(dst, dst_stride, src, src_stride, rounding);
}
void asp_hpel_hv9_c(uint8_t* dst, int dst_stride, const uint8_t* src, int src_stride, int rounding) {
    half_sample<9, 9, 1, 1>(dst, dst_stride, src, src_stride, rounding);
}
// Unlike the 17-row vertical form, this one also writes the extra column: 9 by 9 outputs from 10
// source rows.
void asp_hpel_v9_c(uint8_t* dst, int dst_stride, const uint8_t* src, int src_stride, int rounding) {
    half_sample<9, 9, 0, 1>(dst, dst_stride, src, src_stride, rounding);
}

// Adds a residual to the prediction already in dst. Sums are clamped, so they saturate instead of
// wrapping.
void asp_add_block8_c(uint8_t* dst, int stride, const int16_t* block) {
    for (int y = 0; y < 8; ++y, dst += stride)
        for (int x = 0; x < 8; ++x) dst[x] = to_sample(dst[x] + block[8 * y + x]);
}
// Overwrites dst, for blocks that need no prediction; the values are clamped in the same way.
void asp_put_block8_c(uint8_t* dst, int stride, const int16_t* block) {
    for (int y = 0; y < 8; ++y, dst += stride)
        for (int x = 0; x < 8; ++x) dst[x] = to_sample(block[8 * y + x]);
}

void asp_qpel_h_c(uint8_t* dst, const uint8_t* src, int rounding) {
    // Output columns 4..19 read columns 1..23, so asp_mirror_h has to fill the margins first. The
    // 17th row supplies the vertical filter's last line. src and dst must be different buffers,
    // since later outputs reread earlier inputs.
    for (int y = 4; y < 21; ++y)
        for (int x = 4; x < 20; ++x)
            dst[y * ASP_WORK_STRIDE + x] = quarter_filter(src + y * ASP_WORK_STRIDE + x, 1, rounding);
}
void asp_qpel_v_c(uint8_t* dst, const uint8_t* src, int rounding) {
    // Reads rows 1..23, so the rows above and below must have been mirrored. As in the horizontal
    // filter, working in place would feed outputs back in.
    for (int y = 4; y < 20; ++y)
        for (int x = 4; x < 20; ++x)
            dst[y * ASP_WORK_STRIDE + x] = quarter_filter(src + y * ASP_WORK_STRIDE + x, ASP_WORK_STRIDE, rounding);
}
void asp_qpel_avg_c(uint8_t* dst, const uint8_t* a, const uint8_t* b, int rows, int rounding) {
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < 16; ++x) {
            const int i = y * ASP_WORK_STRIDE + x;
            // Halves go up with rounding 0 and down with 1: 10 and 11 give 11 or 10.
            dst[i] = static_cast<uint8_t>((a[i] + b[i] - rounding + 1) / 2);
        }
}
void asp_mirror_h_c(uint8_t* buffer) {
    for (int y = 4; y < 21; ++y) {
        uint8_t* row = buffer + y * ASP_WORK_STRIDE;
        for (int k = 1; k <= 3; ++k) {
            // The reflection includes the edge sample itself: column 3 copies 4, 2 copies 5 and 1
            // copies 6. On the right, 21 copies 20, 22 copies 19 and 23 copies 18.
            row[4 - k] = row[3 + k];
            row[20 + k] = row[21 - k];
        }
    }
}
void asp_mirror_v_c(uint8_t* buffer, int columns) {
    const auto row = [buffer](int y) { return buffer + y * ASP_WORK_STRIDE; };
    for (int k = 1; k <= 3; ++k) {
        // The same reflection by whole rows. Source and target rows are distinct, so memcpy is
        // valid as long as columns does not exceed the stride of 24.
        std::memcpy(row(4 - k), row(3 + k), static_cast<size_t>(columns));
        std::memcpy(row(20 + k), row(21 - k), static_cast<size_t>(columns));
    }
}

uint32_t asp_mean_dev16_c(const uint8_t* src, int stride, int32_t* mean) {
    uint32_t sum = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) sum += src[y * stride + x];
    // Divides by the 256 samples and drops the fraction: a sum of 25855 gives 100. The second pass
    // needs this mean, so the two loops cannot be merged.
    const int m = static_cast<int>(sum >> 8);
    uint32_t deviation = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) deviation += static_cast<uint32_t>(std::abs(src[y * stride + x] - m));
    *mean = m;
    // This is the sum over the block, not an average per sample.
    return deviation;
}

uint32_t asp_ssd16(const uint8_t* src, int src_stride, const uint8_t* ref, int ref_stride) {
    uint32_t sum = 0;
    for (int y = 0; y < 16; ++y, src += src_stride, ref += ref_stride)
        for (int x = 0; x < 16; ++x) {
            const int d = src[x] - ref[x];
            // At most 256 * 255 * 255 = 16646400 in total, well within 32 bits.
            sum += static_cast<uint32_t>(d * d);
        }
    return sum;
}

// Bit 0 of the index selects the right column and bit 1 the lower row: block 3 at stride 32 starts
// at 8 + 256 = 264.
int asp_block_offset(int block, int stride) { return (block & 1) * 8 + (block >> 1) * 8 * stride; }

void asp_clear_block8(uint8_t* dst, int stride) {
    for (int y = 0; y < 8; ++y, dst += stride) std::memset(dst, 0, 8);
}

void asp_chroma_copy8(uint8_t* dst, int dst_stride, const uint8_t* src, int src_stride, int) {
    // Goes through the asp_copy8 slot, which must be bound. The rounding argument is ignored
    // because a plain copy has nothing to round.
    asp_copy8(dst, dst_stride, src, src_stride);
}
