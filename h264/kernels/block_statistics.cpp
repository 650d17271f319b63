#include "h264/kernels/block_statistics.h"

#include <cstdlib>

namespace orbu {
namespace {

// Signed sums, which the vectoriser widens as it does for the SAD.
template <int Size>
int sum_of(const uint8_t* block, int stride) {
    int sum = 0;
    for (int y = 0; y < Size; ++y, block += stride) {
        for (int x = 0; x < Size; ++x) sum += block[x];
    }
    return sum;
}

template <int Size>
int deviation_from(const uint8_t* block, int stride, int mean) {
    int deviation = 0;
    for (int y = 0; y < Size; ++y, block += stride) {
        for (int x = 0; x < Size; ++x) deviation += std::abs(block[x] - mean);
    }
    return deviation;
}

/// The mean of Size x Size samples, rounded.
template <int Size>
int rounded_mean(int sum) {
    return (sum + Size * Size / 2) / (Size * Size);
}

/// The 4x4 activity of four tiles side by side, a band of 4 rows and 16 columns, in whole rows for the vectoriser.
int activity_of_band(const uint8_t* band, int stride) {
    int column_sums[16] = {};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 16; ++x) column_sums[x] += band[y * stride + x];
    }
    int means[16];  // each tile's mean, under each of its columns
    for (int tile = 0; tile < 16; tile += 4) {
        const int sum = column_sums[tile] + column_sums[tile + 1] + column_sums[tile + 2] + column_sums[tile + 3];
        for (int x = tile; x < tile + 4; ++x) means[x] = rounded_mean<4>(sum);
    }
    int activity = 0;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 16; ++x) activity += std::abs(band[y * stride + x] - means[x]);
    }
    return activity;
}

}  // namespace

void pixel_activity_16x16_c(const uint8_t* block, int stride, uint32_t* mean, uint32_t* deviation_16x16,
                            uint32_t* activity_4x4) {
    int activity = 0;
    for (int y = 0; y < 16; y += 4) activity += activity_of_band(block + y * stride, stride);
    const int block_mean = rounded_mean<16>(sum_of<16>(block, stride));
    *mean = block_mean;
    *deviation_16x16 = deviation_from<16>(block, stride, block_mean);
    *activity_4x4 = activity;
}

uint32_t pixel_mean_16x16_c(const uint8_t* block, int stride) { return rounded_mean<16>(sum_of<16>(block, stride)); }

uint32_t pixel_mean_8x8_c(const uint8_t* block, int stride) { return rounded_mean<8>(sum_of<8>(block, stride)); }

}  // namespace orbu
