// The one preset of the parameter block. Validation takes the replacements of zero fields from it too.
#pragma once

#include "h264/orbu.h"

namespace orbu {

inline constexpr orbu_params kDefaultParams = {
    .nSize = sizeof(orbu_params),
    .nWidth = -1,
    .nHeight = -1,
    .nFrameRateNum = 1,
    .nFrameRateDen = 1,
    .Quality = 5,
    .nQuantizer = 26,
    .nMaxQuantizer = 51,
    .nBitRate = 2'000'000,
    .nMaxBitRatePictures = 8,
    .nVbvBufferSize = 524'288,
    .nVbvBufferOccupancy = 33,
    .nMinGopSize = 1,
    .nMaxGopSize = 1000,
    .nMaxReferenceFrames = 4,
    .nMaxBReferenceFrames = 1,
    .nMaxConsecutiveBFrames = 1,
    .nMaxNumMacroblocksPerSlice = ORBU_MAX_MACROBLOCKS,
    .nMaxNumBytesPerSlice = 14'680'064,
    .nMaxMotionRange = 2048,
};

}  // namespace orbu
