// The block sizes for which a kernel family has a slot of its own.
#pragma once

namespace orbu {

/// True for 16x16, 16x8, 8x16, 8x8, 8x4, 4x8 and 4x4. `sad<16, 8>` and `sad_16x8` are the same slot.
template <int Width, int Height>
inline constexpr bool is_partition_size =
    (Width == 4 || Width == 8 || Width == 16) &&
    (Height == 4 || Height == 8 || Height == 16) && Width <= 2 * Height&& Height <= 2 * Width;

}  // namespace orbu
