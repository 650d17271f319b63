// The default preset's parameter block at a picture size, where a test of the encoder's parameters starts.
#pragma once

#include <gtest/gtest.h>

#include "h264/orbu.h"

inline orbu_params preset_at(int width, int height) {
    orbu_params p;
    EXPECT_EQ(orbu_get_default_params(ORBU_PRESET_DEFAULT, &p), ORBU_OK);
    p.nWidth = width;
    p.nHeight = height;
    return p;
}
