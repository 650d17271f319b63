#include "h264/kernels/quantiser.h"

#include <cstdlib>

namespace orbu {
namespace {

// Index 4u + v, for horizontal frequency u and vertical frequency v.
constexpr int frequency_u(int index) { return index >> 2; }
constexpr int frequency_v(int index) { return index & 3; }

/// 0 where u and v are both even, 2 where both are odd, 1 elsewhere.
constexpr int position_class(int index) {
    const bool u_odd = frequency_u(index) & 1, v_odd = frequency_v(index) & 1;
    return u_odd && v_odd ? 2 : u_odd || v_odd ? 1 : 0;
}

// By qp % 6 and position class: the forward multipliers, and the flat scaling values of 8.5.9.
constexpr int kMultipliers[6][3] = {{13107, 8066, 5243}, {11916, 7490, 4660}, {10082, 6554, 4194},
                                    {9362, 5825, 3647},  {8192, 5243, 3355},  {7282, 4559, 2893}};
constexpr int kScales[6][3] = {{10, 13, 16}, {11, 14, 18}, {13, 16, 20}, {14, 18, 23}, {16, 20, 25}, {18, 23, 29}};

struct fraction {
    int numerator, denominator;
};

// The dead zone by u + v: intra blocks round their DC by a half and less towards the high frequencies, inter
// blocks by about two thirds of that.
constexpr fraction kIntraRounding[7] = {{1, 2}, {3, 7}, {2, 5}, {1, 3}, {1, 4}, {1, 5}, {1, 5}};
constexpr fraction kInterRounding[7] = {{1, 3}, {2, 7}, {4, 15}, {2, 9}, {1, 6}, {1, 7}, {2, 15}};

constexpr int qbits_of(int qp) { return 15 + qp / 6; }

template <int Rows, class Entry>
constexpr quant_table<Rows, Entry> make_table(auto entry) {
    quant_table<Rows, Entry> table{};
    for (int qp = 0; qp < Rows; ++qp) {
        for (int index = 0; index < BLOCK_COEFS; ++index) table[qp][index] = entry(qp, index);
    }
    return table;
}

template <int Rows>
constexpr quant_table<Rows> make_rounding(const fraction (&fractions)[7]) {
    return make_table<Rows, int32_t>([&](int qp, int index) {
        const fraction r = fractions[frequency_u(index) + frequency_v(index)];
        return static_cast<int32_t>((int64_t{r.numerator} << qbits_of(qp)) / r.denominator);
    });
}

constexpr int32_t multiplier(int qp, int index) { return kMultipliers[qp % 6][position_class(index)]; }

/// The smallest magnitude whose level is at least 1.
constexpr quant_table<> make_threshold(const auto& rounding) {
    return make_table<QUANT_ROWS, int32_t>([&](int qp, int index) {
        const int32_t mf = multiplier(qp, index);
        return ((int32_t{1} << qbits_of(qp)) - rounding[qp][index] + mf - 1) / mf;
    });
}

constexpr auto kRoundIntra = make_rounding<QUANT_ROWS + 12>(kIntraRounding);
constexpr auto kRoundInter = make_rounding<QUANT_ROWS + 6>(kInterRounding);

// Rows that the tables must reproduce.
static_assert(kRoundIntra[0][1] == 14043 && kRoundIntra[0][15] == 6553 && kRoundInter[0][11] == 4681 &&
              kRoundInter[0][15] == 4369);

const quant_table<>& threshold_table(bool inter) {
    return inter ? quant_threshold_inter_tab : quant_threshold_intra_tab;
}

int32_t rounding_of(bool inter, int qp, int index) {
    return inter ? quant_round_inter_tab[qp][index] : quant_round_intra_tab[qp][index];
}

const scan4x4_table& scan_of(bool field) { return field ? scan4x4_field_cm_tab : scan4x4_zigzag_cm_tab; }

// Without an early exit the compiler compares the whole block at once.
bool has_levels_from(const int16_t* coefs, int qp, bool inter, bool with_dc) {
    const auto& threshold = threshold_table(inter)[qp];
    int found = 0;
    for (int index = 0; index < BLOCK_COEFS; ++index) {
        found |= int{std::abs(coefs[index]) >= threshold[index]} & int{index > 0 || with_dc};
    }
    return found != 0;
}

int quantise_positions(int16_t* coefs, int qp, bool inter, bool field, int lowest_position, int16_t* levels,
                       uint8_t* runs) {
    // Most blocks quantise to nothing, which one comparison of the whole block tells.
    if (!has_levels_from(coefs, qp, inter, lowest_position == 0)) {
        // Both scans begin at index 0, so the positions from 1 up are the indices from 1 up.
        for (int index = lowest_position; index < BLOCK_COEFS; ++index) coefs[index] = 0;
        return 0;
    }
    const scan4x4_table& scan = scan_of(field);
    const auto& threshold = threshold_table(inter)[qp];
    const int qbits = qbits_of(qp);
    int count = 0, run = 0;
    for (int position = BLOCK_COEFS - 1; position >= lowest_position; --position) {
        const int index = scan[position];
        const int magnitude = std::abs(coefs[index]);
        if (magnitude < threshold[index]) {
            coefs[index] = 0;
            ++run;
            continue;
        }
        const int level = (quant_mf_tab[qp][index] * magnitude + rounding_of(inter, qp, index)) >> qbits;
        const bool negative = coefs[index] < 0;
        levels[count] = make_level_code(level, negative);
        runs[count] = static_cast<uint8_t>(run);
        ++count;
        run = 0;
        coefs[index] = static_cast<int16_t>((negative ? -level : level) * dequant_tab[qp][index]);
    }
    return count;
}

}  // namespace

const std::array<int32_t, QUANT_ROWS> quant_qbits_tab = [] {
    std::array<int32_t, QUANT_ROWS> table{};
    for (int qp = 0; qp < QUANT_ROWS; ++qp) table[qp] = qbits_of(qp);
    return table;
}();

const quant_table<> quant_mf_tab = make_table<QUANT_ROWS, int32_t>(multiplier);
const quant_table<QUANT_ROWS + 12> quant_round_intra_tab = kRoundIntra;
const quant_table<QUANT_ROWS + 6> quant_round_inter_tab = kRoundInter;
const quant_table<> quant_threshold_intra_tab = make_threshold(kRoundIntra);
const quant_table<> quant_threshold_inter_tab = make_threshold(kRoundInter);
const quant_table<> dequant_base_tab =
    make_table<QUANT_ROWS, int32_t>([](int qp, int index) { return kScales[qp % 6][position_class(index)]; });
const quant_table<> dequant_tab = make_table<QUANT_ROWS, int32_t>(
    [](int qp, int index) { return kScales[qp % 6][position_class(index)] << (qp / 6); });

int quantise_block(int16_t* coefs, int qp, bool inter, bool field, int16_t* levels, uint8_t* runs) {
    return quantise_positions(coefs, qp, inter, field, 0, levels, runs);
}

int quantise_block_ac(int16_t* coefs, int qp, bool inter, bool field, int16_t* levels, uint8_t* runs) {
    return quantise_positions(coefs, qp, inter, field, 1, levels, runs);
}

bool block_has_levels(const int16_t* coefs, int qp, bool inter) { return has_levels_from(coefs, qp, inter, true); }

bool block_has_ac_levels(const int16_t* coefs, int qp, bool inter) { return has_levels_from(coefs, qp, inter, false); }

}  // namespace orbu
