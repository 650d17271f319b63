#include "h264/kernels/block_statistics.h"

#include <cstdlib>

namespace orbu {
namespace {

template <int Size>
uint32_t sum_of(const uint8_t* block, int stride) {
    uint32_t sum = 0;
    for (int y = 0; y < Size; ++y, block += stride) {
        for (int x = 0; x < Size; ++x) sum += block[x];
    }
    return sum;
}

template <int Size>
uint32_t deviation_from(const uint8_t* block, int stride, int mean) {
    uint32_t deviation = 0;
    for (int y = 0; y < Size; ++y, block += stride) {
        for (int x = 0; x < Size; ++x) deviation += std::abs(block[x] - mean);
    }
    return deviation;
}

/// The mean of Size x Size samples, rounded.
template <int Size>
uint32_t rounded_mean(uint32_t sum) {
    return (sum + Size * Size / 2) / (Size * Size);
}

}  // namespace

void pixel_activity_16x16_c(const uint8_t* block, int stride, uint32_t* mean, uint32_t* deviation_16x16,
                            uint32_t* activity_4x4) {
    uint32_t activity = 0;
    for (int y = 0; y < 16; y += 4) {
        for (int x = 0; x < 16; x += 4) {
            const uint8_t* tile = block + y * stride + x;
            activity += deviation_from<4>(tile, stride, rounded_mean<4>(sum_of<4>(tile, stride)));
        }
    }
    const uint32_t block_mean = rounded_mean<16>(sum_of<16>(block, stride));
    *mean = block_mean;
    *deviation_16x16 = deviation_from<16>(block, stride, block_mean);
    *activity_4x4 = activity;
}

uint32_t pixel_mean_16x16_c(const uint8_t* block, int stride) { return rounded_mean<16>(sum_of<16>(block, stride)); }

uint32_t pixel_mean_8x8_c(const uint8_t* block, int stride) { return rounded_mean<8>(sum_of<8>(block, stride)); }

}  // namespace orbu
