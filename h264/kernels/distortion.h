// Slots that measure how far two blocks differ. A generic member gives 0 for a width or height below 1.
#pragma once

#include <cstdint>

#include "h264/kernels/partition_size.h"

namespace orbu {

/// Sum of absolute differences. For 16x16 alone, `a` and `a_stride` must be multiples of 16.
using sad_kernel = int(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride);
using sad_wxh_kernel = int(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride, int width, int height);

template <int Width, int Height>
requires is_partition_size<Width, Height>
inline sad_kernel* sad = nullptr;
inline constexpr auto& sad_16x16 = sad<16, 16>;
inline constexpr auto& sad_16x8 = sad<16, 8>;
inline constexpr auto& sad_8x16 = sad<8, 16>;
inline constexpr auto& sad_8x8 = sad<8, 8>;
inline constexpr auto& sad_8x4 = sad<8, 4>;
inline constexpr auto& sad_4x8 = sad<4, 8>;
inline constexpr auto& sad_4x4 = sad<4, 4>;
inline sad_wxh_kernel* sad_wxh = nullptr;

/// The SADs of the four 8x8 quadrants of a 16x16 block, in the order top left, top right, bottom left, bottom right:
/// one pass that measures a vector for every partition of a macroblock at once. An 8x8 SAD is at most 16,320.
using sad_quadrants_kernel = void(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride, uint16_t sums[4]);
inline sad_quadrants_kernel* sad_16x16_quadrants = nullptr;

/// The SAD of a 16x16 block for a caller that needs it only below `limit`: after each fourth row, a sum that has
/// reached the limit is returned as it stands.
using sad_below_kernel = int(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride, int limit);
inline sad_below_kernel* sad_16x16_below = nullptr;

/// Sum of squared differences.
using ssd_kernel = sad_kernel;
using ssd_wxh_kernel = sad_wxh_kernel;

template <int Width, int Height>
requires is_partition_size<Width, Height>
inline ssd_kernel* ssd = nullptr;
inline constexpr auto& ssd_16x16 = ssd<16, 16>;
inline constexpr auto& ssd_16x8 = ssd<16, 8>;
inline constexpr auto& ssd_8x16 = ssd<8, 16>;
inline constexpr auto& ssd_8x8 = ssd<8, 8>;
inline constexpr auto& ssd_8x4 = ssd<8, 4>;
inline constexpr auto& ssd_4x8 = ssd<4, 8>;
inline constexpr auto& ssd_4x4 = ssd<4, 4>;
inline ssd_wxh_kernel* ssd_wxh = nullptr;

// The members, for the dispatch list and its tests.
template <int Width, int Height>
int sad_c(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride);
int sad_wxh_c(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride, int width, int height);
void sad_16x16_quadrants_c(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride, uint16_t sums[4]);
int sad_16x16_below_c(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride, int limit);
int sad_16x16_below_sse2(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride, int limit);
void sad_16x16_quadrants_sse2(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride, uint16_t sums[4]);
template <int Width, int Height>
int sad_mmxext(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride);
int sad_16x16_sse2(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride);
template <int Width, int Height>
int sad_sse2(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride);

template <int Width, int Height>
int ssd_c(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride);
int ssd_wxh_c(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride, int width, int height);
template <int Width, int Height>
int ssd_mmx(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride);

// Each sized member under its own name.
inline constexpr auto sad_16x16_c = sad_c<16, 16>;
inline constexpr auto sad_16x8_c = sad_c<16, 8>;
inline constexpr auto sad_8x16_c = sad_c<8, 16>;
inline constexpr auto sad_8x8_c = sad_c<8, 8>;
inline constexpr auto sad_8x4_c = sad_c<8, 4>;
inline constexpr auto sad_4x8_c = sad_c<4, 8>;
inline constexpr auto sad_4x4_c = sad_c<4, 4>;
inline constexpr auto sad_16x16_mmxext = sad_mmxext<16, 16>;
inline constexpr auto sad_16x8_mmxext = sad_mmxext<16, 8>;
inline constexpr auto sad_8x16_mmxext = sad_mmxext<8, 16>;
inline constexpr auto sad_8x8_mmxext = sad_mmxext<8, 8>;
inline constexpr auto sad_4x4_mmxext = sad_mmxext<4, 4>;
inline constexpr auto sad_16x8_sse2 = sad_sse2<16, 8>;
inline constexpr auto sad_8x16_sse2 = sad_sse2<8, 16>;
inline constexpr auto sad_8x8_sse2 = sad_sse2<8, 8>;
inline constexpr auto ssd_16x16_c = ssd_c<16, 16>;
inline constexpr auto ssd_16x8_c = ssd_c<16, 8>;
inline constexpr auto ssd_8x16_c = ssd_c<8, 16>;
inline constexpr auto ssd_8x8_c = ssd_c<8, 8>;
inline constexpr auto ssd_8x4_c = ssd_c<8, 4>;
inline constexpr auto ssd_4x8_c = ssd_c<4, 8>;
inline constexpr auto ssd_4x4_c = ssd_c<4, 4>;
inline constexpr auto ssd_16x16_mmx = ssd_mmx<16, 16>;
inline constexpr auto ssd_16x8_mmx = ssd_mmx<16, 8>;
inline constexpr auto ssd_8x16_mmx = ssd_mmx<8, 16>;
inline constexpr auto ssd_8x8_mmx = ssd_mmx<8, 8>;
inline constexpr auto ssd_4x4_mmx = ssd_mmx<4, 4>;

}  // namespace orbu
