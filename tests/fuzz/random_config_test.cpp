// A fixed slice of the random configurations, each held against FFmpeg's decoding of its stream.
#include <gtest/gtest.h>

#include "tests/fuzz/random_config.h"

namespace {

class RandomConfiguration : public testing::TestWithParam<uint32_t> {};

TEST_P(RandomConfiguration, DecodesToTheReconstructedPictures) {
    const random_config config = draw_config(GetParam());
    EXPECT_EQ(check_config(config), "");
}

INSTANTIATE_TEST_SUITE_P(FixedSeeds, RandomConfiguration, testing::Range(1u, 25u));

}  // namespace
