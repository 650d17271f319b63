// The quantisers against the inverse quantisation of ISO/IEC 14496-2 7.4.4, and the trellis against an exhaustive
// choice.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <utility>
#include <vector>

#include "mpeg4/asp_dispatch.h"
#include "mpeg4/quantise.h"
#include "mpeg4/rate_model.h"
#include "mpeg4/tcoef_lengths.h"

namespace {

// The zigzag scan, walked along the anti-diagonals.
std::array<int, 64> zigzag() {
    std::array<int, 64> order{};
    int i = 0;
    for (int d = 0; d < 15; ++d) {
        for (int k = 0; k <= d; ++k) {
            const int row = d % 2 ? k : d - k, col = d - row;
            if (row < 8 && col < 8) order[static_cast<size_t>(i++)] = 8 * row + col;
        }
    }
    return order;
}

// The second inverse quantisation method with the saturation of 7.4.4.3.
int reconstruct(int level, int q) {
    if (level == 0) return 0;
    int magnitude = (2 * std::abs(level) + 1) * q;
    if (q % 2 == 0) magnitude -= 1;
    return std::clamp(level < 0 ? -magnitude : magnitude, -2048, 2047);
}

struct quantiser {
    int q;
    int step() const { return 2 * q; }
    int dq_offset() const { return q % 2 ? q : q - 1; }
    int reciprocal() const { return asp_reciprocal(step()); }
};

// Rebuilds a block from run-level words, as a decoder reads them.
std::array<int, 64> rebuild(const int32_t* words, int count, int q) {
    static const std::array<int, 64> scan = zigzag();
    std::array<int, 64> block{};
    int at = -1;
    for (int i = 0; i < count; ++i) {
        at += (words[i] & 0xFFFF) + 1;
        block[static_cast<size_t>(scan[static_cast<size_t>(at)])] = reconstruct(words[i] >> 16, q);
    }
    return block;
}

std::array<int16_t, 64> random_block(std::mt19937& random, int spread) {
    std::uniform_int_distribution<int> value(-spread, spread);
    std::uniform_int_distribution<int> sparse(0, 3);
    std::array<int16_t, 64> block{};
    for (int16_t& c : block) c = static_cast<int16_t>(sparse(random) == 0 ? value(random) : value(random) / 8);
    return block;
}

struct Quantisers : ::testing::Test {
    void SetUp() override { asp_kernels_init(nullptr); }
};

TEST_F(Quantisers, InterLevelsRebuildToTheDequantisedBlock) {
    std::mt19937 random(5);
    int coded_blocks = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        const quantiser qz{1 + trial % 31};
        const std::array<int16_t, 64> block = random_block(random, trial % 7 == 0 ? 2047 : 300);
        int32_t words[64];
        int16_t dequant[64], work[64];
        const int count = asp_quant_inter(words, block.data(), dequant, qz.step(), qz.step(), qz.q / 2, qz.reciprocal(),
                                          qz.dq_offset(), work, 0);
        if (count == 0) continue;
        ++coded_blocks;
        const std::array<int, 64> expected = rebuild(words, count, qz.q);
        for (int i = 0; i < 64; ++i) {
            ASSERT_EQ(dequant[i], expected[static_cast<size_t>(i)]) << "q " << qz.q << " at " << i;
            // Levels keep the sign of their coefficient.
            if (expected[static_cast<size_t>(i)] != 0) {
                ASSERT_EQ(expected[static_cast<size_t>(i)] < 0, block[i] < 0);
            }
        }
    }
    EXPECT_GT(coded_blocks, 1000);
}

TEST_F(Quantisers, IntraLevelsRebuildToTheDequantisedBlock) {
    std::mt19937 random(6);
    for (int trial = 0; trial < 3000; ++trial) {
        const quantiser qz{1 + trial % 31};
        const std::array<int16_t, 64> block = random_block(random, trial % 5 == 0 ? 2047 : 300);
        int16_t levels[64] = {}, dequant[64] = {};
        levels[0] = dequant[0] = 1234;  // the DC is not this kernel's
        const int count = asp_quant_intra(levels, block.data(), dequant, qz.step(), qz.step(), qz.q / 2,
                                          qz.reciprocal(), qz.dq_offset());
        ASSERT_EQ(levels[0], 1234);
        ASSERT_EQ(dequant[0], 1234);
        int nonzero = 0;
        for (int i = 1; i < 64; ++i) {
            ASSERT_EQ(dequant[i], reconstruct(levels[i], qz.q)) << "q " << qz.q << " at " << i;
            nonzero += levels[i] != 0;
        }
        ASSERT_EQ(count, nonzero);
    }
}

TEST_F(Quantisers, IntraLevelsOfOppositeCoefficientsMirrorEachOther) {
    // Step 10, offset 2, dequantisation offset 5: 13 scales to 1.5 and -13 to -1.5, both rounding toward zero.
    struct hand_case {
        int coefficient, level, rebuilt;
    };
    constexpr hand_case kByHand[] = {{13, 1, 15}, {-13, -1, -15}, {25, 2, 25}, {-25, -2, -25}, {-9, 0, 0}};
    for (asp_quant_intra_kernel* kernel : {asp_quant_intra_c, asp_quant_intra_sse2}) {
        for (const hand_case& row : kByHand) {
            int16_t block[64] = {}, levels[64], dequant[64];
            block[9] = static_cast<int16_t>(row.coefficient);
            EXPECT_EQ(kernel(levels, block, dequant, 10, 10, 2, asp_reciprocal(10), 5), row.level != 0 ? 1 : 0);
            EXPECT_EQ(levels[9], row.level) << row.coefficient;
            EXPECT_EQ(dequant[9], row.rebuilt) << row.coefficient;
        }
        // Every magnitude short of the saturation, at an odd and an even quantiser.
        for (const quantiser qz : {quantiser{5}, quantiser{12}}) {
            int16_t block[64] = {}, levels[64], dequant[64];
            for (int c = 1; c <= 2000; ++c) {
                block[1] = static_cast<int16_t>(c);
                block[2] = static_cast<int16_t>(-c);
                kernel(levels, block, dequant, qz.step(), qz.step(), qz.q / 2, qz.reciprocal(), qz.dq_offset());
                ASSERT_EQ(levels[2], -levels[1]) << "q " << qz.q << ", c " << c;
                ASSERT_EQ(dequant[2], -dequant[1]) << "q " << qz.q << ", c " << c;
            }
        }
    }
}

TEST_F(Quantisers, DequantisedValuesSaturateAsADecoderDoes) {
    // 2040 at step 58 is level 35, which rebuilds as 2059 before the limit.
    const int reciprocal = asp_reciprocal(58);
    int16_t block[64] = {}, dequant[64], levels[64], work[64];
    int32_t words[64];
    block[0] = 2040;
    block[1] = -2040;
    ASSERT_EQ(asp_quant_inter(words, block, dequant, 58, 58, 0, reciprocal, 29, work, 0), 2);
    EXPECT_EQ(dequant[0], 2047);
    EXPECT_EQ(dequant[1], -2048);
    ASSERT_EQ(asp_quant_intra(levels, block, dequant, 58, 58, 0, reciprocal, 29), 1);
    EXPECT_EQ(dequant[1], -2048);
    uint8_t scratch[1024];
    ASSERT_EQ(asp_quant_trellis(words, block, dequant, 58, 0, reciprocal, 29, scratch, 0), 2);
    EXPECT_EQ(dequant[0], 2047);
}

TEST_F(Quantisers, ALevelOfZeroIsInsideTheDeadZone) {
    // 10 reaches the threshold 10 but scales to level 0, which has no code.
    int16_t block[64] = {}, dequant[64], levels[64], work[64];
    int32_t words[64];
    block[0] = 10;
    block[9] = -10;
    EXPECT_EQ(asp_quant_inter(words, block, dequant, 10, 10, 0, 13107, 5, work, 0), 0);
    EXPECT_EQ(asp_quant_intra(levels, block, dequant, 10, 10, 0, 13107, 5), 0);
    EXPECT_EQ(levels[9], 0);
    EXPECT_EQ(dequant[9], 0);
    // Beside a real level it is skipped over: the run counts it as a zero.
    block[9] = -10;
    block[4] = 40;  // scan position 14
    ASSERT_EQ(asp_quant_inter(words, block, dequant, 10, 10, 0, 13107, 5, work, 0), 1);
    EXPECT_EQ(words[0], asp_run_level(3, 14));
    EXPECT_EQ(dequant[0], 0);
}

// The rules hold for the plain members and for those that the dispatch list may choose instead.
TEST_F(Quantisers, WeakBlocksAreEliminatedUnlessTheyStartEarly) {
    const std::array<int, 64> scan = zigzag();
    for (asp_quant_inter_kernel* quantise : {asp_quant_inter_c, asp_quant_inter_mmxext}) {
        int16_t block[64] = {}, dequant[64], work[64];
        int32_t words[64];
        block[scan[5]] = 24;  // level 1 at step 16
        EXPECT_EQ(quantise(words, block, dequant, 16, 16, 0, asp_reciprocal(16), 7, work, 2), 0);
        block[scan[5]] = 40;  // level 2 reaches the sum that keeps it
        ASSERT_EQ(quantise(words, block, dequant, 16, 16, 0, asp_reciprocal(16), 7, work, 2), 1);
        EXPECT_EQ(words[0], asp_run_level(2, 5));
        block[scan[5]] = 0;
        block[scan[3]] = 24;  // too late to be kept
        EXPECT_EQ(quantise(words, block, dequant, 16, 16, 0, asp_reciprocal(16), 7, work, 2), 0);
        block[scan[3]] = 0;
        block[scan[2]] = 24;
        ASSERT_EQ(quantise(words, block, dequant, 16, 16, 0, asp_reciprocal(16), 7, work, 2), 1);
        EXPECT_EQ(words[0], asp_run_level(1, 2));  // the run counts the zeros from the start of the scan
        block[scan[2]] = -24;
        ASSERT_EQ(quantise(words, block, dequant, 16, 16, 0, asp_reciprocal(16), 7, work, 2), 1);
        EXPECT_EQ(words[0], asp_run_level(-1, 2));
    }
}

TEST_F(Quantisers, EarlyTestsSeeOnlyWhatWouldBeCoded) {
    const std::pair<asp_quant_skip_kernel*, asp_quant_zero_kernel*> kMembers[] = {
        {asp_quant_skip_test_c, asp_quant_zero_test_c}, {asp_quant_skip_test_mmxext, asp_quant_zero_test_mmxext}};
    for (const auto& [skip_test, zero_test] : kMembers) {
        int16_t blocks[6][64] = {};
        // Every coefficient within 2q + dead = 11.
        for (auto& block : blocks)
            for (int i = 0; i < 64; ++i) block[i] = static_cast<int16_t>(i % 2 ? 10 : -10);
        EXPECT_EQ(skip_test(blocks[0], 5, 1), 1);
        EXPECT_EQ(zero_test(blocks[0], 5, 1), 1);
        blocks[5][8] = 11;  // a low frequency of the last block
        EXPECT_EQ(skip_test(blocks[0], 5, 1), 0);
        blocks[5][8] = 0;
        blocks[3][40] = 30;  // a level of 2 further out
        EXPECT_EQ(skip_test(blocks[0], 5, 1), 0);
        blocks[3][40] = 0;
        blocks[2][2] = -11;  // the first position past the low frequencies
        EXPECT_EQ(skip_test(blocks[0], 5, 1), 0);
        // The zero test looks at positions 0..14 but for 7.
        int16_t block[64] = {};
        block[7] = 500;
        block[15] = 500;
        block[20] = 500;
        EXPECT_EQ(zero_test(block, 5, 1), 1);
        block[14] = -11;
        EXPECT_EQ(zero_test(block, 5, 1), 0);
    }
}

TEST(TcoefLengths, FollowTheStandardsCodesAndEscapes) {
    // Code lengths of ISO/IEC 14496-2 Table B-17 (inter TCOEF), typed from the table, plus a sign bit; escapes of
    // 7.4.1.3: the 7-bit escape code, then '0' and the code of level - LMAX, '10' and the code of run - (RMAX + 1),
    // or '11' and the 30-bit fixed-length form.
    struct row {
        int last, run, level, bits;
    };
    constexpr row kRows[] = {
        {0, 0, 1, 3},    // '10s'
        {0, 0, 2, 5},    // 4 bits
        {0, 1, 2, 7},    // 6 bits
        {0, 0, 12, 12},  // 11 bits, the last level of run 0
        {0, 26, 1, 13},  // 12 bits, the longest run
        {1, 0, 1, 5},    // 4 bits
        {1, 0, 2, 10},   // 9 bits
        {1, 1, 1, 7},    // 6 bits
        {1, 40, 1, 13},  // 12 bits, the longest run of the last table
        {0, 0, 13, 11},  // first escape: 7 + 1 + the code of level 13 - 12, with its sign
        {0, 0, 24, 20},  // first escape over level 24 - 12
        {0, 2, 5, 13},   // first escape, level 5 - 4 = 1 of run 2 (4 bits), shorter than the second (18)
        {1, 0, 4, 13},   // first escape of the last table: level 4 - 3
        {1, 2, 2, 15},   // first escape, level 2 - 1 of run 2 of the last table (6 bits), shorter than the second
        {0, 27, 1, 12},  // second escape: 7 + 2 + the code of run 27 - 27
        {1, 41, 1, 14},  // second escape over run 41 - 41 of the last table
        {1, 0, 7, 30},   // neither escape reaches a code
        {0, 63, 5, 30},  // only the fixed-length escape
        {0, 0, 40, 30},  // levels beyond 24 share the last row
    };
    for (const row& r : kRows) {
        const asp_tcoef_length& length = asp_tcoef_lengths[std::min(r.level - 1, 24) * 64 + r.run];
        EXPECT_EQ(r.last ? length.last : length.not_last, r.bits) << r.last << "/" << r.run << "/" << r.level;
    }
}

// Step 10, offset 2, dequantisation offset 5, lambda k * 16384: one bit costs k. Levels from (|c| + 2) / 10, their
// prices from ISO/IEC 14496-2 Table B-17 with the sign: last at run 0 level 1 5 bits, level 2 10, at run 1 level 1 7;
// not last at run 0 level 1 3 bits, level 2 5.
struct TrellisCase {
    const char* what;
    int16_t first, second;  // coefficients at scan positions 0 and 1
    int64_t k;
    int count;
    int32_t words[2];
};

TEST(Trellis, ChoosesTheCheapestLevelsAtEachSideOfItsTies) {
    constexpr TrellisCase kCases[] = {
        // 25 alone: nothing costs 625, level 2 10k, level 1 5k + 100.
        {.what = "free bits", .first = 25, .second = 0, .k = 0, .count = 1, .words = {asp_run_level(2, 0)}},
        {.what = "a tie keeps the higher level",
         .first = 25,
         .second = 0,
         .k = 20,
         .count = 1,
         .words = {asp_run_level(2, 0)}},
        {.what = "level 1", .first = 25, .second = 0, .k = 21, .count = 1, .words = {asp_run_level(1, 0)}},
        {.what = "negative", .first = -25, .second = 0, .k = 21, .count = 1, .words = {asp_run_level(-1, 0)}},
        {.what = "level 1 below coding nothing",
         .first = 25,
         .second = 0,
         .k = 104,
         .count = 1,
         .words = {asp_run_level(1, 0)}},
        {.what = "a tie with coding nothing", .first = 25, .second = 0, .k = 105, .count = 0, .words = {}},
        // 8 scales to level 0 but lies above half a step and the offset: level 1; 7 does not.
        {.what = "raised to level 1", .first = 8, .second = 0, .k = 0, .count = 1, .words = {asp_run_level(1, 0)}},
        {.what = "left at level 0", .first = 7, .second = 0, .k = 0, .count = 0, .words = {}},
        // 25 then 15: through 25 at level 2 costs 5k + 225, at level 1 3k + 325; 15 adds 5k and takes 225 away.
        {.what = "a tie through the first keeps level 2",
         .first = 25,
         .second = 15,
         .k = 50,
         .count = 2,
         .words = {asp_run_level(2, 0), asp_run_level(1, 0)}},
        {.what = "level 1 through the first",
         .first = 25,
         .second = 15,
         .k = 51,
         .count = 2,
         .words = {asp_run_level(1, 0), asp_run_level(1, 0)}},
        // 15 after one zero: 7k against 225 for nothing.
        {.what = "after a zero", .first = 0, .second = 15, .k = 32, .count = 1, .words = {asp_run_level(1, 1)}},
        {.what = "too dear after a zero", .first = 0, .second = 15, .k = 33, .count = 0, .words = {}},
    };
    for (const TrellisCase& row : kCases) {
        int16_t block[64] = {}, dequant[64];
        block[0] = row.first;
        block[1] = row.second;
        int32_t words[64];
        alignas(16) uint8_t scratch[1024];
        const int count =
            asp_quant_trellis(words, block, dequant, 10, 2, 13107, 5, scratch, static_cast<int>(row.k * 16384));
        ASSERT_EQ(count, row.count) << row.what;
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(words[i], row.words[i]) << row.what << ", word " << i;
            const int level = row.words[i] >> 16;
            const int position = i + (row.words[0] & 0xFFFF);
            EXPECT_EQ(dequant[position], level * 10 + (level < 0 ? -5 : 5)) << row.what;
        }
    }
}

// Distortion plus lambda-weighted bits of a choice of levels in scan order, as a decoder would spend them. The bits are
// the library's table, which the rows above hold against the standard: this judges the search, not the prices.
int64_t cost_of(const int16_t* block, const std::array<int, 64>& levels, int last, int step, int dq_offset,
                int lambda) {
    const std::array<int, 64> scan = zigzag();
    int64_t distortion = 0;
    int rate = 0, previous = -1;
    int final_coded = -1;
    for (int i = 0; i <= last; ++i)
        if (levels[static_cast<size_t>(i)] != 0) final_coded = i;
    for (int i = 0; i <= last; ++i) {
        const int c = block[scan[static_cast<size_t>(i)]];
        const int level = levels[static_cast<size_t>(i)];
        const int64_t rebuilt = level == 0 ? 0 : (std::abs(level) * step + dq_offset) * (c < 0 ? -1 : 1);
        distortion += (c - rebuilt) * (c - rebuilt);
        if (level == 0) continue;
        const asp_tcoef_length& length =
            asp_tcoef_lengths[static_cast<size_t>(std::min(std::abs(level) - 1, 24) * 64 + i - previous - 1)];
        rate += i == final_coded ? length.last : length.not_last;
        previous = i;
    }
    return ((int64_t{rate} * lambda) >> 14) + distortion;
}

TEST(Trellis, NoChoiceOfDropLevelOrLevelLessOneBeatsIt) {
    const std::array<int, 64> scan = zigzag();
    std::mt19937 random(9);
    std::uniform_int_distribution<int> position(0, 63), value(-200, 200);
    for (int trial = 0; trial < 400; ++trial) {
        const quantiser qz{2 + trial % 20};
        const int lambda = trial % 4 == 0 ? 0 : 1 << (trial % 18);
        int16_t block[64] = {};
        for (int k = 0; k < 6; ++k) block[position(random)] = static_cast<int16_t>(value(random));
        int32_t words[64];
        int16_t dequant[64];
        alignas(16) uint8_t scratch[1024];
        const int count = asp_quant_trellis(words, block, dequant, qz.step(), qz.q / 2, qz.reciprocal(), qz.dq_offset(),
                                            scratch, lambda);

        // The trellis's own choice, and its levels as a decoder rebuilds them.
        std::array<int, 64> chosen{};
        int at = -1;
        for (int i = 0; i < count; ++i) {
            at += (words[i] & 0xFFFF) + 1;
            chosen[static_cast<size_t>(at)] = words[i] >> 16;
        }
        const std::array<int, 64> rebuilt = rebuild(words, count, qz.q);
        for (int i = 0; i < 64 && count > 0; ++i) ASSERT_EQ(dequant[i], rebuilt[static_cast<size_t>(i)]);

        // Candidates as the quantiser sees them, and every combination of their three choices.
        std::vector<int> places, options;
        for (int i = 0; i < 64; ++i) {
            const int a = std::abs(block[scan[static_cast<size_t>(i)]]);
            if (a < (3 * qz.step()) / 4) continue;
            int level = static_cast<int>((int64_t{a + qz.q / 2} * (qz.reciprocal() >> 1)) >> 16);
            if (level == 0) {
                if (2 * a <= qz.dq_offset() + qz.step()) continue;
                level = 1;
            }
            places.push_back(i);
            options.push_back(level);
        }
        int combos = 1;
        for (size_t k = 0; k < places.size(); ++k) combos *= 3;
        int64_t best = INT64_MAX;
        for (int combo = 0; combo < combos; ++combo) {
            std::array<int, 64> levels{};
            bool valid = true;
            for (int k = 0, rest = combo; k < static_cast<int>(places.size()); ++k, rest /= 3) {
                const int choice = rest % 3, level = options[static_cast<size_t>(k)] - (choice == 2 ? 1 : 0);
                if (choice == 2 && level < 1) valid = false;
                const int c = block[scan[static_cast<size_t>(places[static_cast<size_t>(k)])]];
                levels[static_cast<size_t>(places[static_cast<size_t>(k)])] = choice == 0 ? 0 : c < 0 ? -level : level;
            }
            if (valid) best = std::min(best, cost_of(block, levels, 63, qz.step(), qz.dq_offset(), lambda));
        }
        ASSERT_LE(cost_of(block, chosen, 63, qz.step(), qz.dq_offset(), lambda), best) << "trial " << trial;
    }
}

TEST(Trellis, AHugeLambdaCodesNothing) {
    int16_t block[64] = {};
    block[0] = 300;
    block[1] = -120;
    int32_t words[64];
    int16_t dequant[64];
    alignas(16) uint8_t scratch[1024];
    EXPECT_GT(asp_quant_trellis(words, block, dequant, 10, 2, asp_reciprocal(10), 5, scratch, 0), 0);
    EXPECT_EQ(asp_quant_trellis(words, block, dequant, 10, 2, asp_reciprocal(10), 5, scratch, 1 << 30), 0);
    const int16_t quiet[64] = {4, -4};
    EXPECT_EQ(asp_quant_trellis(words, quiet, dequant, 10, 2, asp_reciprocal(10), 5, scratch, 0), 0);
}

}  // namespace
