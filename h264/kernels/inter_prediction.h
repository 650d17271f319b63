// Slots that turn reference blocks into an inter prediction (H.264 8.4.2.3). None needs any alignment, and a generic
// member does nothing for a width or height below 1. Only the weight family may write over its source.
#pragma once

#include <cstdint>

#include "h264/kernels/partition_size.h"

namespace orbu {

/// dst = src.
using copy_kernel = void(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride);
using copy_wxh_kernel = void(const uint8_t* src, int src_stride, int width, int height, uint8_t* dst, int dst_stride);

// Each permitted size instantiates its own pointer, which starts as null, so a member must be
// assigned before the first call through it. The constraint rejects shapes outside the partition
// set at compile time: copy<16, 4> fails because 16 exceeds 2 * 4.
template <int Width, int Height>
requires is_partition_size<Width, Height>
inline copy_kernel* copy = nullptr;
// These names are references to the pointer objects, not copies of their values. Assigning
// copy<16, 16> after start-up is therefore seen through copy_16x16 as well, and an assignment
// through either name changes both.
inline constexpr auto& copy_16x16 = copy<16, 16>;
inline constexpr auto& copy_16x8 = copy<16, 8>;
inline constexpr auto& copy_8x16 = copy<8, 16>;
inline constexpr auto& copy_8x8 = copy<8, 8>;
inline constexpr auto& copy_8x4 = copy<8, 4>;
inline constexpr auto& copy_4x8 = copy<4, 8>;
inline constexpr auto& copy_4x4 = copy<4, 4>;
// Separate from the sized slots, so setting those leaves this one null. It takes width and height
// at run time, for blocks whose size is not a partition size.
inline copy_wxh_kernel* copy_wxh = nullptr;

/// dst = (a + b + 1) >> 1.
using avg_kernel = void(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride, uint8_t* dst, int dst_stride);
using avg_wxh_kernel = void(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride, int width, int height,
                            uint8_t* dst, int dst_stride);

// The added 1 makes ties round up: samples 10 and 13 give (10 + 13 + 1) >> 1 = 12. A replacement
// member must round the same way, or its prediction differs from the other members'.
template <int Width, int Height>
requires is_partition_size<Width, Height>
inline avg_kernel* avg = nullptr;
inline constexpr auto& avg_16x16 = avg<16, 16>;
inline constexpr auto& avg_16x8 = avg<16, 8>;
inline constexpr auto& avg_8x16 = avg<8, 16>;
inline constexpr auto& avg_8x8 = avg<8, 8>;
inline constexpr auto& avg_8x4 = avg<8, 4>;
inline constexpr auto& avg_4x8 = avg<4, 8>;
inline constexpr auto& avg_4x4 = avg<4, 4>;
// Both inputs keep their own stride, so a block inside a picture can be averaged with one in a
// compact scratch buffer.
inline avg_wxh_kernel* avg_wxh = nullptr;

/// The weight that leaves a sample as it is: weights count 64ths.
inline constexpr int UNIT_WEIGHT = 64;

/// dst = clip(((src * scale + 32) >> 6) + offset), with scale in -128..128 and offset in -128..127. `dst` may be
/// `src`.
using weight_kernel = void(const uint8_t* src, int src_stride, int scale, int offset, uint8_t* dst, int dst_stride);
using weight_wxh_kernel = void(const uint8_t* src, int src_stride, int scale, int offset, int width, int height,
                               uint8_t* dst, int dst_stride);

// Rounding happens before the offset is added, and clipping comes last. With scale 32 and offset
// 5, a sample of 101 gives (3232 + 32) >> 6 = 51, then 56. A negative scale makes the shifted
// value negative, so the shift must keep the sign.
template <int Width, int Height>
requires is_partition_size<Width, Height>
inline weight_kernel* weight = nullptr;
inline constexpr auto& weight_16x16 = weight<16, 16>;
inline constexpr auto& weight_16x8 = weight<16, 8>;
inline constexpr auto& weight_8x16 = weight<8, 16>;
inline constexpr auto& weight_8x8 = weight<8, 8>;
inline constexpr auto& weight_8x4 = weight<8, 4>;
inline constexpr auto& weight_4x8 = weight<4, 8>;
inline constexpr auto& weight_4x4 = weight<4, 4>;
// The scale and offset apply to the whole block, so an area with differing weights needs one call
// for each weight pair.
inline weight_wxh_kernel* weight_wxh = nullptr;

/// dst = clip(((a * a_scale + b * b_scale + 32) >> 6) + ((a_offset + b_offset + 1) >> 1)).
using biweight_kernel = void(const uint8_t* a, int a_stride, int a_scale, int a_offset, const uint8_t* b, int b_stride,
                             int b_scale, int b_offset, uint8_t* dst, int dst_stride);
using biweight_wxh_kernel = void(const uint8_t* a, int a_stride, int a_scale, int a_offset, const uint8_t* b,
                                 int b_stride, int b_scale, int b_offset, int width, int height, uint8_t* dst,
                                 int dst_stride);

// The products are summed before the one rounding shift, and the offsets are averaged with their
// own rounding. Samples 100 and 50 with scales 32 and 32 and offsets 3 and 4 give (4800 + 32) >> 6
// = 75, plus (3 + 4 + 1) >> 1 = 4, so 79.
template <int Width, int Height>
requires is_partition_size<Width, Height>
inline biweight_kernel* biweight = nullptr;
inline constexpr auto& biweight_16x16 = biweight<16, 16>;
inline constexpr auto& biweight_16x8 = biweight<16, 8>;
inline constexpr auto& biweight_8x16 = biweight<8, 16>;
inline constexpr auto& biweight_8x8 = biweight<8, 8>;
inline constexpr auto& biweight_8x4 = biweight<8, 4>;
inline constexpr auto& biweight_4x8 = biweight<4, 8>;
inline constexpr auto& biweight_4x4 = biweight<4, 4>;
// Scales 32 and 32 with zero offsets give exactly the result of avg_wxh, since (32a + 32b + 32) >>
// 6 equals (a + b + 1) >> 1.
inline biweight_wxh_kernel* biweight_wxh = nullptr;

/// Weights the two blocks by their references' distances in picture order from the current picture, as
/// 8.4.2.3.1 does: distances are clipped to -128..127, and the average stands in for weights beyond -64..128.
using biweight_implicit_kernel = void(const uint8_t* a, int a_stride, int a_poc, const uint8_t* b, int b_stride,
                                      int b_poc, int current_poc, uint8_t* dst, int dst_stride);
using biweight_implicit_wxh_kernel = void(const uint8_t* a, int a_stride, int a_poc, const uint8_t* b, int b_stride,
                                          int b_poc, int current_poc, int width, int height, uint8_t* dst,
                                          int dst_stride);

// Takes picture order counts instead of scales, and there are no offsets. The weights depend only
// on the three counts, so they are the same for every sample of a block.
template <int Width, int Height>
requires is_partition_size<Width, Height>
inline biweight_implicit_kernel* biweight_implicit = nullptr;
inline constexpr auto& biweight_implicit_16x16 = biweight_implicit<16, 16>;
inline constexpr auto& biweight_implicit_16x8 = biweight_implicit<16, 8>;
inline constexpr auto& biweight_implicit_8x16 = biweight_implicit<8, 16>;
inline constexpr auto& biweight_implicit_8x8 = biweight_implicit<8, 8>;
inline constexpr auto& biweight_implicit_8x4 = biweight_implicit<8, 4>;
inline constexpr auto& biweight_implicit_4x8 = biweight_implicit<4, 8>;
inline constexpr auto& biweight_implicit_4x4 = biweight_implicit<4, 4>;
// The order of the counts matters: a_poc belongs to block a and b_poc to block b, and exchanging
// only the counts would give each block the other's weight.
inline biweight_implicit_wxh_kernel* biweight_implicit_wxh = nullptr;

/// The weights of one implicit bi-prediction; 32 and 32 stand for the plain average.
struct implicit_weights {
    // Counted in 64ths like UNIT_WEIGHT. The two weights add up to 64, so a flat area that is
    // equal in both references keeps its value.
    int first;
    // May be negative or above 64 when both references lie on the same side of the current
    // picture, because the prediction then extrapolates.
    int second;
};
// By the arithmetic of 8.4.2.3.1, counts 0 and 8 around a current count of 2 give a scale factor
// of 64, hence a second weight of 64 >> 2 = 16 and a first weight of 48: the nearer reference
// counts more. Equal reference counts leave no distance to divide by and give 32 and 32.
implicit_weights implicit_weights_for(int a_poc, int b_poc, int current_poc);

// The members, for the dispatch list and its tests.
template <int Width, int Height>
void copy_c(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride);
// Has the exact signature of copy_wxh_kernel, so its address can be stored in the copy_wxh slot.
// The same match between member and slot type holds for the other families.
void copy_wxh_c(const uint8_t* src, int src_stride, int width, int height, uint8_t* dst, int dst_stride);

// The member templates carry no size constraint of their own; the slot that a member is assigned
// to supplies it.
template <int Width, int Height>
void avg_c(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride, uint8_t* dst, int dst_stride);
void avg_wxh_c(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride, int width, int height, uint8_t* dst,
               int dst_stride);
// Defined in a source file and instantiated there explicitly for 16x16, 16x8, 8x16, 8x8 and 8x4.
// Naming another size compiles against this declaration but does not link.
template <int Width, int Height>
void avg_mmxext(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride, uint8_t* dst, int dst_stride);
// Instantiated for 16x16 and 16x8 only, because its loop handles a row as one 16-byte register.
template <int Width, int Height>
void avg_sse2(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride, uint8_t* dst, int dst_stride);

template <int Width, int Height>
void weight_c(const uint8_t* src, int src_stride, int scale, int offset, uint8_t* dst, int dst_stride);
// Also serves as the fallback of weight_wxh_mmxext, so it has to accept every width and height,
// including those below 1.
void weight_wxh_c(const uint8_t* src, int src_stride, int scale, int offset, int width, int height, uint8_t* dst,
                  int dst_stride);
// Has the same five instantiated sizes as avg_mmxext. It works on eight samples at a time, which
// leaves the 4-wide sizes to weight_c.
template <int Width, int Height>
void weight_mmxext(const uint8_t* src, int src_stride, int scale, int offset, uint8_t* dst, int dst_stride);
// Uses MMX only when the width is a positive multiple of 16 and the height is at least 1; other
// sizes are passed whole to weight_wxh_c.
void weight_wxh_mmxext(const uint8_t* src, int src_stride, int scale, int offset, int width, int height, uint8_t* dst,
                       int dst_stride);

// Each block's scale and offset directly follow its stride, so the parameters for a come complete
// before those for b. All are plain ints, and the compiler will not notice a swapped pair.
template <int Width, int Height>
void biweight_c(const uint8_t* a, int a_stride, int a_scale, int a_offset, const uint8_t* b, int b_stride, int b_scale,
                int b_offset, uint8_t* dst, int dst_stride);
void biweight_wxh_c(const uint8_t* a, int a_stride, int a_scale, int a_offset, const uint8_t* b, int b_stride,
                    int b_scale, int b_offset, int width, int height, uint8_t* dst, int dst_stride);

// The two counts sit beside their blocks and the current picture's count follows both. As with
// biweight_c, swapped ints still compile.
template <int Width, int Height>
void biweight_implicit_c(const uint8_t* a, int a_stride, int a_poc, const uint8_t* b, int b_stride, int b_poc,
                         int current_poc, uint8_t* dst, int dst_stride);
void biweight_implicit_wxh_c(const uint8_t* a, int a_stride, int a_poc, const uint8_t* b, int b_stride, int b_poc,
                             int current_poc, int width, int height, uint8_t* dst, int dst_stride);

// Each sized member under its own name.
inline constexpr auto copy_16x16_c = copy_c<16, 16>;
// Unlike the slot names above, these are constant function pointers: they name one fixed
// implementation whatever the slot currently holds, which lets a test compare members directly.
inline constexpr auto copy_16x8_c = copy_c<16, 8>;
inline constexpr auto copy_8x16_c = copy_c<8, 16>;
inline constexpr auto copy_8x8_c = copy_c<8, 8>;
inline constexpr auto copy_8x4_c = copy_c<8, 4>;
inline constexpr auto copy_4x8_c = copy_c<4, 8>;
inline constexpr auto copy_4x4_c = copy_c<4, 4>;
inline constexpr auto avg_16x16_c = avg_c<16, 16>;
inline constexpr auto avg_16x8_c = avg_c<16, 8>;
inline constexpr auto avg_8x16_c = avg_c<8, 16>;
inline constexpr auto avg_8x8_c = avg_c<8, 8>;
inline constexpr auto avg_8x4_c = avg_c<8, 4>;
inline constexpr auto avg_4x8_c = avg_c<4, 8>;
inline constexpr auto avg_4x4_c = avg_c<4, 4>;
// The list of MMX-extension averages must stay in step with the explicit instantiations in the
// SIMD source file. A name added here alone leaves an unresolved symbol.
inline constexpr auto avg_16x16_mmxext = avg_mmxext<16, 16>;
inline constexpr auto avg_16x8_mmxext = avg_mmxext<16, 8>;
inline constexpr auto avg_8x16_mmxext = avg_mmxext<8, 16>;
inline constexpr auto avg_8x8_mmxext = avg_mmxext<8, 8>;
inline constexpr auto avg_8x4_mmxext = avg_mmxext<8, 4>;
// Both sizes also have an MMX-extension member, so a slot for them has three candidates that must
// give identical results.
inline constexpr auto avg_16x16_sse2 = avg_sse2<16, 16>;
inline constexpr auto avg_16x8_sse2 = avg_sse2<16, 8>;
inline constexpr auto weight_16x16_c = weight_c<16, 16>;
inline constexpr auto weight_16x8_c = weight_c<16, 8>;
inline constexpr auto weight_8x16_c = weight_c<8, 16>;
inline constexpr auto weight_8x8_c = weight_c<8, 8>;
inline constexpr auto weight_8x4_c = weight_c<8, 4>;
inline constexpr auto weight_4x8_c = weight_c<4, 8>;
inline constexpr auto weight_4x4_c = weight_c<4, 4>;
// There is no SSE2 counterpart in the weight family, so these are its fastest declared candidates
// for 16-wide blocks.
inline constexpr auto weight_16x16_mmxext = weight_mmxext<16, 16>;
inline constexpr auto weight_16x8_mmxext = weight_mmxext<16, 8>;
inline constexpr auto weight_8x16_mmxext = weight_mmxext<8, 16>;
inline constexpr auto weight_8x8_mmxext = weight_mmxext<8, 8>;
inline constexpr auto weight_8x4_mmxext = weight_mmxext<8, 4>;
inline constexpr auto biweight_16x16_c = biweight_c<16, 16>;
inline constexpr auto biweight_16x8_c = biweight_c<16, 8>;
inline constexpr auto biweight_8x16_c = biweight_c<8, 16>;
inline constexpr auto biweight_8x8_c = biweight_c<8, 8>;
inline constexpr auto biweight_8x4_c = biweight_c<8, 4>;
inline constexpr auto biweight_4x8_c = biweight_c<4, 8>;
inline constexpr auto biweight_4x4_c = biweight_c<4, 4>;
inline constexpr auto biweight_implicit_16x16_c = biweight_implicit_c<16, 16>;
inline constexpr auto biweight_implicit_16x8_c = biweight_implicit_c<16, 8>;
inline constexpr auto biweight_implicit_8x16_c = biweight_implicit_c<8, 16>;
inline constexpr auto biweight_implicit_8x8_c = biweight_implicit_c<8, 8>;
inline constexpr auto biweight_implicit_8x4_c = biweight_implicit_c<8, 4>;
inline constexpr auto biweight_implicit_4x8_c = biweight_implicit_c<4, 8>;
inline constexpr auto biweight_implicit_4x4_c = biweight_implicit_c<4, 4>;

}  // namespace orbu
