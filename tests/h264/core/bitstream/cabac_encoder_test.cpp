#include "h264/core/bitstream/cabac_encoder.h"

#include <gtest/gtest.h>

namespace orbu {
namespace {

TEST(CabacEncoder, InitialisesContextsFromTheirPairs) {
    struct init_case {
        cabac_init_pair pair;
        int qp;
        int state;
        int mps;
    };
    const init_case cases[] = {
        {{20, -15}, 26, 46, 0},                        // preCtxState 17
        {{20, -15}, 51, 15, 0},                        // 48
        {{-28, 127}, 0, 62, 1},                        // clipped to 126
        {{0, 0}, 30, 62, 0},                           // clipped to 1
        {{0, 64}, 30, 0, 1},    {{-3, 70}, 51, 3, 0},  // a negative product shifts towards minus infinity: -10 + 70
    };
    for (const init_case& c : cases) {
        const uint8_t byte = cabac_context_state(c.pair, c.qp);
        EXPECT_EQ(byte & 63, c.state) << c.pair.m << ", " << c.pair.n << " at " << c.qp;
        EXPECT_EQ(byte >> 6, c.mps) << c.pair.m << ", " << c.pair.n << " at " << c.qp;
    }
}

TEST(CabacEncoder, DropsTheFirstBitAndEndsWithTheStopBit) {
    uint8_t buffer[64] = {};
    bs_writer w;
    bs_init(w, buffer, sizeof buffer);
    bs_put_bits(w, 0b101, 3);
    cabac_encoder cabac;
    cabac_init_contexts(cabac, 0, 26, w);
    EXPECT_EQ(buffer[0], 0b10111111);  // cabac_alignment_one_bit
    EXPECT_EQ(w.bits_written, 8);
    // Many likely symbols write almost nothing; the terminate bin then flushes and puts the stop bit last.
    for (int i = 0; i < 40; ++i) cabac_encode_decision(cabac, 60, 0, w);
    cabac_encode_terminate(cabac, 1, w);
    ASSERT_GT(w.bits_written, 8);
    const int last = w.bits_written - 1;
    EXPECT_EQ((buffer[last / 8] >> (7 - last % 8)) & 1, 1);
    EXPECT_TRUE(cabac.first_bit);  // ready for the macroblock after an I_PCM one
}

}  // namespace
}  // namespace orbu
