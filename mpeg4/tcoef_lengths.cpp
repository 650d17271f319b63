/*
 * Builds, for each pair of run and level, the number of bits a coefficient costs in the inter
 * table, once as a block's last coefficient and once not. kCodes holds the plain code lengths and
 * code_bits searches it. length takes the plain code where there is one, and otherwise uses
 * largest_level and largest_run to reduce the pair to one that has a code, keeping the cheapest
 * escape. build runs length over the whole grid, so that a lookup in asp_tcoef_lengths needs no
 * search.
 */
#include "mpeg4/tcoef_lengths.h"

#include <algorithm>
#include <array>

namespace {

// The codes of one run of zeros before a coefficient, last or not, for the levels 1, 2, ... that have one.
struct tcoef_row {
    uint8_t last;
    uint8_t run;
    uint8_t bits[12];  // by level - 1, without the sign; 0 beyond the largest level
};

// The variable-length codes of the inter table.
constexpr tcoef_row kCodes[] = {
    {.last = 0, .run = 0, .bits = {2, 4, 6, 7, 8, 9, 9, 10, 10, 11, 11, 11}},
    {.last = 0, .run = 1, .bits = {3, 6, 8, 10, 11, 12}},
    {.last = 0, .run = 2, .bits = {4, 8, 10, 12}},
    {.last = 0, .run = 3, .bits = {5, 9, 10}},
    {.last = 0, .run = 4, .bits = {5, 9, 12}},
    {.last = 0, .run = 5, .bits = {5, 10, 12}},
    {.last = 0, .run = 6, .bits = {6, 10, 12}},
    {.last = 0, .run = 7, .bits = {6, 10}},
    {.last = 0, .run = 8, .bits = {6, 10}},
    {.last = 0, .run = 9, .bits = {6, 10}},
    {.last = 0, .run = 10, .bits = {7, 12}},
    {.last = 0, .run = 11, .bits = {7}},
    {.last = 0, .run = 12, .bits = {7}},
    {.last = 0, .run = 13, .bits = {8}},
    {.last = 0, .run = 14, .bits = {8}},
    {.last = 0, .run = 15, .bits = {9}},
    {.last = 0, .run = 16, .bits = {9}},
    {.last = 0, .run = 17, .bits = {9}},
    {.last = 0, .run = 18, .bits = {9}},
    {.last = 0, .run = 19, .bits = {9}},
    {.last = 0, .run = 20, .bits = {9}},
    {.last = 0, .run = 21, .bits = {9}},
    {.last = 0, .run = 22, .bits = {9}},
    {.last = 0, .run = 23, .bits = {11}},
    {.last = 0, .run = 24, .bits = {11}},
    {.last = 0, .run = 25, .bits = {12}},
    {.last = 0, .run = 26, .bits = {12}},
    {.last = 1, .run = 0, .bits = {4, 9, 11}},
    {.last = 1, .run = 1, .bits = {6, 11}},
    {.last = 1, .run = 2, .bits = {6}},
    {.last = 1, .run = 3, .bits = {6}},
    {.last = 1, .run = 4, .bits = {6}},
    {.last = 1, .run = 5, .bits = {7}},
    {.last = 1, .run = 6, .bits = {7}},
    {.last = 1, .run = 7, .bits = {7}},
    {.last = 1, .run = 8, .bits = {7}},
    {.last = 1, .run = 9, .bits = {8}},
    {.last = 1, .run = 10, .bits = {8}},
    {.last = 1, .run = 11, .bits = {8}},
    {.last = 1, .run = 12, .bits = {8}},
    {.last = 1, .run = 13, .bits = {8}},
    {.last = 1, .run = 14, .bits = {8}},
    {.last = 1, .run = 15, .bits = {8}},
    {.last = 1, .run = 16, .bits = {8}},
    {.last = 1, .run = 17, .bits = {9}},
    {.last = 1, .run = 18, .bits = {9}},
    {.last = 1, .run = 19, .bits = {9}},
    {.last = 1, .run = 20, .bits = {9}},
    {.last = 1, .run = 21, .bits = {9}},
    {.last = 1, .run = 22, .bits = {9}},
    {.last = 1, .run = 23, .bits = {9}},
    {.last = 1, .run = 24, .bits = {9}},
    {.last = 1, .run = 25, .bits = {10}},
    {.last = 1, .run = 26, .bits = {10}},
    {.last = 1, .run = 27, .bits = {10}},
    {.last = 1, .run = 28, .bits = {10}},
    {.last = 1, .run = 29, .bits = {11}},
    {.last = 1, .run = 30, .bits = {11}},
    {.last = 1, .run = 31, .bits = {11}},
    {.last = 1, .run = 32, .bits = {11}},
    {.last = 1, .run = 33, .bits = {12}},
    {.last = 1, .run = 34, .bits = {12}},
    {.last = 1, .run = 35, .bits = {12}},
    {.last = 1, .run = 36, .bits = {12}},
    {.last = 1, .run = 37, .bits = {12}},
    {.last = 1, .run = 38, .bits = {12}},
    {.last = 1, .run = 39, .bits = {12}},
    {.last = 1, .run = 40, .bits = {12}},
};

// The prefix that all three escape forms start with.
constexpr int ESCAPE_BITS = 7;
// After the prefix come 2 bits for the escape form, 1 for last, 6 for the run, a marker, 12 for
// the signed level and another marker. No sign bit is added to it, unlike the other lengths.
constexpr int FIXED_LENGTH_ESCAPE_BITS = ESCAPE_BITS + 2 + 1 + 6 + 1 + 12 + 1;  // 30, the level carries its sign
// Must stay 0: the unused entries of bits are zero-filled, and length tests the result of
// code_bits as a condition.
constexpr int NO_CODE = 0;

// The size of tcoef_row::bits; the two must change together.
constexpr int LEVELS_WITH_CODES = 12;

constexpr int code_bits(int last, int run, int level) {
    // Keeps level - 1 within bits. length passes levels up to 25, and level - lmax can also exceed
    // 12.
    if (level < 1 || level > LEVELS_WITH_CODES) return NO_CODE;
    for (const tcoef_row& row : kCodes)
        if (row.last == last && row.run == run) return row.bits[level - 1];
    return NO_CODE;
}

constexpr int largest_level(int last, int run) {  // LMAX
    int lmax = 0;
    for (int level = 1; level <= LEVELS_WITH_CODES; ++level)
        if (code_bits(last, run, level) != NO_CODE) lmax = level;
    return lmax;
}

// Run 0 is a real run, so -1 marks a level without codes, such as 13. largest_level can use 0 for
// this because levels start at 1.
constexpr int largest_run(int last, int level) {  // RMAX
    int rmax = -1;
    for (const tcoef_row& row : kCodes)
        if (row.last == last && code_bits(last, row.run, level) != NO_CODE) rmax = std::max<int>(rmax, row.run);
    return rmax;
}

// A code with its sign, or the shortest of the three escapes of ISO/IEC 14496-2 7.4.1.3.
constexpr int length(int last, int run, int level) {
    // The added 1 is the sign bit, which the table leaves out.
    if (const int bits = code_bits(last, run, level)) return bits + 1;
    int shortest = FIXED_LENGTH_ESCAPE_BITS;
    const int lmax = largest_level(last, run);
    // The level escape codes level - lmax at the same run. Not last, run 0, level 13: lmax is 12,
    // level 1 has 2 bits, so 7 + 1 + 2 + 1 = 11.
    if (lmax > 0 && level > lmax)
        if (const int bits = code_bits(last, run, level - lmax))
            shortest = std::min(shortest, ESCAPE_BITS + 1 + bits + 1);
    const int rmax = largest_run(last, level);
    // The run escape codes run - rmax - 1 at the same level. Not last, run 11, level 2: rmax is
    // 10, run 0 has 4 bits, so 7 + 2 + 4 + 1 = 14, which beats the 16 of the level escape. A
    // reduced run can still lack a code: not last, run 63, level 1 becomes run 36 and stays at 30.
    if (rmax >= 0 && run > rmax)
        if (const int bits = code_bits(last, run - rmax - 1, level))
            shortest = std::min(shortest, ESCAPE_BITS + 2 + bits + 1);
    return shortest;
}

constexpr auto build() {
    std::array<asp_tcoef_length, ASP_TCOEF_LEVEL_ROWS * ASP_TCOEF_RUNS> table{};
    // Row 24 is computed for level 25 and holds for every larger level: less the largest lmax of
    // 12, that leaves at least 13, which has no code, so the length is 30 throughout. Level 24 at
    // run 0 still reaches level 12 and costs 20.
    for (int row = 0; row < ASP_TCOEF_LEVEL_ROWS; ++row)
        for (int run = 0; run < ASP_TCOEF_RUNS; ++run)
            table[row * ASP_TCOEF_RUNS + run] = {static_cast<uint8_t>(length(0, run, row + 1)),
                                                 static_cast<uint8_t>(length(1, run, row + 1))};
    return table;
}

}  // namespace

extern const std::array<asp_tcoef_length, ASP_TCOEF_LEVEL_ROWS* ASP_TCOEF_RUNS> asp_tcoef_lengths = build();
