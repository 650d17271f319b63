// The 8x8 forward and inverse DCT of the MPEG-4 library, in place on arrays of blocks of 64 values in raster order.
#pragma once

#include <cstdint>

// Forward DCT of n blocks; the results follow the orthonormal transform of ISO/IEC 14496-2 Annex A within one unit.
void asp_fdct8x8_c(int16_t* blocks, int n);
// Inverse DCT of n blocks; every result lies in -256..255.
void asp_idct8x8_c(int16_t* blocks, int n);
