// How the library names itself in a stream.
#pragma once

#include <cstdint>

#include "h264/orbu.h"

namespace orbu {

inline constexpr char kBanner[] = "orbu 1.0.2.2 - H.264/AVC video encoder - Copyright (C) Vexa Digital";

inline constexpr uint8_t kLibraryUuid[ORBU_UUID_SIZE] = {0x7b, 0x1e, 0xc4, 0x59, 0x3a, 0xd2, 0x4f, 0x86,
                                                         0x9d, 0x67, 0x25, 0xe8, 0xb0, 0x4c, 0x71, 0xf3};

// Precedes the first picture of every pass. The terminating zero is sent too.
inline constexpr orbu_user_data kBannerMessage = {kBanner, sizeof kBanner, kLibraryUuid};

}  // namespace orbu
