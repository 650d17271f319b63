#include "mpeg4/tcoef_lengths.h"

#include <algorithm>
#include <array>

namespace {

struct tcoef_code {
    uint8_t last, run, level, bits;  // bits without the sign
};

// The variable-length codes of the inter table.
constexpr tcoef_code kCodes[] = {
    {0, 0, 1, 2},   {0, 0, 2, 4},   {0, 0, 3, 6},   {0, 0, 4, 7},   {0, 0, 5, 8},   {0, 0, 6, 9},   {0, 0, 7, 9},
    {0, 0, 8, 10},  {0, 0, 9, 10},  {0, 0, 10, 11}, {0, 0, 11, 11}, {0, 0, 12, 11}, {0, 1, 1, 3},   {0, 1, 2, 6},
    {0, 1, 3, 8},   {0, 1, 4, 10},  {0, 1, 5, 11},  {0, 1, 6, 12},  {0, 2, 1, 4},   {0, 2, 2, 8},   {0, 2, 3, 10},
    {0, 2, 4, 12},  {0, 3, 1, 5},   {0, 3, 2, 9},   {0, 3, 3, 10},  {0, 4, 1, 5},   {0, 4, 2, 9},   {0, 4, 3, 12},
    {0, 5, 1, 5},   {0, 5, 2, 10},  {0, 5, 3, 12},  {0, 6, 1, 6},   {0, 6, 2, 10},  {0, 6, 3, 12},  {0, 7, 1, 6},
    {0, 7, 2, 10},  {0, 8, 1, 6},   {0, 8, 2, 10},  {0, 9, 1, 6},   {0, 9, 2, 10},  {0, 10, 1, 7},  {0, 10, 2, 12},
    {0, 11, 1, 7},  {0, 12, 1, 7},  {0, 13, 1, 8},  {0, 14, 1, 8},  {0, 15, 1, 9},  {0, 16, 1, 9},  {0, 17, 1, 9},
    {0, 18, 1, 9},  {0, 19, 1, 9},  {0, 20, 1, 9},  {0, 21, 1, 9},  {0, 22, 1, 9},  {0, 23, 1, 11}, {0, 24, 1, 11},
    {0, 25, 1, 12}, {0, 26, 1, 12}, {1, 0, 1, 4},   {1, 0, 2, 9},   {1, 0, 3, 11},  {1, 1, 1, 6},   {1, 1, 2, 11},
    {1, 2, 1, 6},   {1, 3, 1, 6},   {1, 4, 1, 6},   {1, 5, 1, 7},   {1, 6, 1, 7},   {1, 7, 1, 7},   {1, 8, 1, 7},
    {1, 9, 1, 8},   {1, 10, 1, 8},  {1, 11, 1, 8},  {1, 12, 1, 8},  {1, 13, 1, 8},  {1, 14, 1, 8},  {1, 15, 1, 8},
    {1, 16, 1, 8},  {1, 17, 1, 9},  {1, 18, 1, 9},  {1, 19, 1, 9},  {1, 20, 1, 9},  {1, 21, 1, 9},  {1, 22, 1, 9},
    {1, 23, 1, 9},  {1, 24, 1, 9},  {1, 25, 1, 10}, {1, 26, 1, 10}, {1, 27, 1, 10}, {1, 28, 1, 10}, {1, 29, 1, 11},
    {1, 30, 1, 11}, {1, 31, 1, 11}, {1, 32, 1, 11}, {1, 33, 1, 12}, {1, 34, 1, 12}, {1, 35, 1, 12}, {1, 36, 1, 12},
    {1, 37, 1, 12}, {1, 38, 1, 12}, {1, 39, 1, 12}, {1, 40, 1, 12},
};

constexpr int ESCAPE_BITS = 7;
constexpr int FIXED_LENGTH_ESCAPE_BITS = ESCAPE_BITS + 2 + 1 + 6 + 1 + 12 + 1;  // 30, the level carries its sign
constexpr int NO_CODE = 0;

constexpr int code_bits(int last, int run, int level) {
    for (const tcoef_code& code : kCodes)
        if (code.last == last && code.run == run && code.level == level) return code.bits;
    return NO_CODE;
}

constexpr int largest_level(int last, int run) {  // LMAX
    int lmax = 0;
    for (const tcoef_code& code : kCodes)
        if (code.last == last && code.run == run) lmax = std::max<int>(lmax, code.level);
    return lmax;
}

constexpr int largest_run(int last, int level) {  // RMAX
    int rmax = -1;
    for (const tcoef_code& code : kCodes)
        if (code.last == last && code.level == level) rmax = std::max<int>(rmax, code.run);
    return rmax;
}

// A code with its sign, or the shortest of the three escapes of ISO/IEC 14496-2 7.4.1.3.
constexpr int length(int last, int run, int level) {
    if (const int bits = code_bits(last, run, level)) return bits + 1;
    int shortest = FIXED_LENGTH_ESCAPE_BITS;
    const int lmax = largest_level(last, run);
    if (lmax > 0 && level > lmax)
        if (const int bits = code_bits(last, run, level - lmax))
            shortest = std::min(shortest, ESCAPE_BITS + 1 + bits + 1);
    const int rmax = largest_run(last, level);
    if (rmax >= 0 && run > rmax)
        if (const int bits = code_bits(last, run - rmax - 1, level))
            shortest = std::min(shortest, ESCAPE_BITS + 2 + bits + 1);
    return shortest;
}

constexpr auto build() {
    std::array<asp_tcoef_length, ASP_TCOEF_LEVEL_ROWS * ASP_TCOEF_RUNS> table{};
    for (int row = 0; row < ASP_TCOEF_LEVEL_ROWS; ++row)
        for (int run = 0; run < ASP_TCOEF_RUNS; ++run)
            table[row * ASP_TCOEF_RUNS + run] = {static_cast<uint8_t>(length(0, run, row + 1)),
                                                 static_cast<uint8_t>(length(1, run, row + 1))};
    return table;
}

}  // namespace

extern const std::array<asp_tcoef_length, ASP_TCOEF_LEVEL_ROWS* ASP_TCOEF_RUNS> asp_tcoef_lengths = build();
