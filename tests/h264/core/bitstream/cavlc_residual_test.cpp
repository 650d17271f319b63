#include "h264/core/bitstream/cavlc_residual.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace orbu {
namespace {

// A block in the form that the quantiser leaves, built from coefficients in scan order.
struct level_lists {
    int16_t levels[16] = {};
    uint8_t runs[16] = {};
    int total = 0;
};

level_lists lists_of(const std::vector<int>& coeffs) {
    level_lists lists;
    int zeros = 0;
    for (int pos = static_cast<int>(coeffs.size()) - 1; pos >= 0; --pos) {
        const int c = coeffs[pos];
        if (c == 0) {
            ++zeros;
            continue;
        }
        lists.levels[lists.total] = static_cast<int16_t>(2 * (std::abs(c) - 1) + (c < 0));
        lists.runs[lists.total++] = static_cast<uint8_t>(zeros);
        zeros = 0;
    }
    return lists;
}

std::string written_bits(int nc, const std::vector<int>& coeffs, int* result = nullptr) {
    const level_lists lists = lists_of(coeffs);
    uint8_t buffer[256];
    bs_writer w;
    bs_init(w, buffer, sizeof buffer);
    const int r = cavlc_write_residual(w, nc, lists.levels, lists.runs, lists.total, static_cast<int>(coeffs.size()));
    if (result) *result = r;
    std::string bits;
    for (int i = 0; i < w.bits_written; ++i) bits += (buffer[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
    return bits;
}

TEST(CavlcResidual, WritesOnlyTheTokenOfAnEmptyBlock) {
    const std::vector<int> empty(16, 0);
    EXPECT_EQ(written_bits(0, empty), "1");
    EXPECT_EQ(written_bits(3, empty), "11");
    EXPECT_EQ(written_bits(5, empty), "1111");
    EXPECT_EQ(written_bits(8, empty), "000011");
    EXPECT_EQ(written_bits(-1, std::vector<int>(4, 0)), "01");
}

// 0, 3, -1, 0, 0, -1, 1, 0, 1 in scan order, then zeros, with nC 0.
TEST(CavlcResidual, CodesTrailingOnesLevelsAndRuns) {
    std::vector<int> coeffs(16, 0);
    coeffs[1] = 3, coeffs[2] = -1, coeffs[5] = -1, coeffs[6] = 1, coeffs[8] = 1;
    // coeff_token (5, 3); signs of +1, +1, -1; levels -1 (suffixLength 0) and 3 (suffixLength 1); total_zeros 4;
    // run_before 1, 0, 2, 0 with 4, 3, 3 and 1 zeros left.
    EXPECT_EQ(written_bits(0, coeffs),
              "0000100"
              "001"
              "01"
              "0010"
              "110"
              "10"
              "11"
              "01"
              "1");
}

// Four levels of magnitude one: three are trailing ones, the fourth is a level with levelCode 0.
TEST(CavlcResidual, CodesAFourthOneAsALevel) {
    std::vector<int> coeffs(16, 0);
    coeffs[0] = 1, coeffs[1] = -1, coeffs[2] = 1, coeffs[3] = 1;
    // (4, 3) 000011; signs of positions 3, 2, 1: 0 0 1; level 1: prefix "1"; total_zeros 0 for 4 coefficients.
    EXPECT_EQ(written_bits(0, coeffs),
              "000011"
              "001"
              "1"
              "00011");
}

TEST(CavlcResidual, WritesNoZerosForAFullBlock) {
    std::vector<int> coeffs(16, 2);
    int total = 0;
    const std::string bits = written_bits(0, coeffs, &total);
    EXPECT_EQ(total, 16);
    // coeff_token (16, 0), then sixteen levels: nothing follows the last level's code.
    EXPECT_EQ(bits.substr(0, 16), "0000000000000100");
}

TEST(CavlcResidual, ReportsALevelBeyondTheSyntax) {
    int result = 0;
    std::vector<int> coeffs(16, 0);
    coeffs[0] = 2063;  // levelCode 4124 - 2 = 4122 with suffixLength 0: the largest that fits, 30 + 4095 = 4125
    written_bits(0, coeffs, &result);
    EXPECT_EQ(result, 1);
    coeffs[0] = 2065;
    written_bits(0, coeffs, &result);
    EXPECT_EQ(result, CAVLC_LEVEL_TOO_LARGE);
    coeffs[0] = -3000;
    written_bits(16, std::vector<int>(coeffs.begin(), coeffs.begin() + 15), &result);
    EXPECT_EQ(result, CAVLC_LEVEL_TOO_LARGE);
}

// The bit estimate must be exactly what the writer writes, over every nC class and block size.
TEST(CavlcResidual, EstimatesExactlyTheBitsItWrites) {
    std::mt19937 random(7);
    const int ncs[] = {-1, 0, 1, 2, 3, 4, 7, 8, 16};
    for (int round = 0; round < 20000; ++round) {
        const int nc = ncs[random() % 9];
        const int max_coeff = nc < 0 ? 4 : random() % 2 ? 16 : 15;
        std::vector<int> coeffs(static_cast<size_t>(max_coeff), 0);
        const int density = static_cast<int>(random() % 101);
        const int scale = random() % 8 == 0 ? 1500 : random() % 2 ? 40 : 3;
        for (int& c : coeffs) {
            if (static_cast<int>(random() % 100) < density) c = static_cast<int>(random() % (2 * scale + 1)) - scale;
        }
        const level_lists lists = lists_of(coeffs);
        uint8_t buffer[512];
        bs_writer w;
        bs_init(w, buffer, sizeof buffer);
        cavlc_write_residual(w, nc, lists.levels, lists.runs, lists.total, max_coeff);
        ASSERT_EQ(cavlc_block_bits(nc, lists.levels, lists.runs, lists.total, max_coeff), w.bits_written)
            << "round " << round;

        std::vector<int> back(static_cast<size_t>(max_coeff), 99);
        cavlc_levels_to_coeffs(lists.levels, lists.runs, lists.total, max_coeff, back.data());
        ASSERT_EQ(back, coeffs);
    }
}

}  // namespace
}  // namespace orbu
