// Slots that measure the brightness and busyness of a source block.
#pragma once

#include <cstdint>

namespace orbu {

/// Gives, in this order, the rounded mean, the sum of absolute differences from it, and the same sum with every 4x4
/// block taken against its own rounded mean.
using pixel_activity_kernel = void(const uint8_t* block, int stride, uint32_t* mean, uint32_t* deviation_16x16,
                                   uint32_t* activity_4x4);
inline pixel_activity_kernel* pixel_activity_16x16 = nullptr;

/// The rounded mean.
using pixel_mean_kernel = uint32_t(const uint8_t* block, int stride);
inline pixel_mean_kernel* pixel_mean_16x16 = nullptr;
inline pixel_mean_kernel* pixel_mean_8x8 = nullptr;

// The members, for the dispatch list and its tests.
void pixel_activity_16x16_c(const uint8_t* block, int stride, uint32_t* mean, uint32_t* deviation_16x16,
                            uint32_t* activity_4x4);
void pixel_activity_16x16_mmxext(const uint8_t* block, int stride, uint32_t* mean, uint32_t* deviation_16x16,
                                 uint32_t* activity_4x4);
void pixel_activity_16x16_sse2(const uint8_t* block, int stride, uint32_t* mean, uint32_t* deviation_16x16,
                               uint32_t* activity_4x4);
uint32_t pixel_mean_16x16_c(const uint8_t* block, int stride);
uint32_t pixel_mean_8x8_c(const uint8_t* block, int stride);
uint32_t pixel_mean_16x16_mmxext(const uint8_t* block, int stride);
uint32_t pixel_mean_8x8_mmxext(const uint8_t* block, int stride);

}  // namespace orbu
