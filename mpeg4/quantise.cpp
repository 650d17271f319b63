#include "mpeg4/quantise.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "mpeg4/rate_model.h"
#include "mpeg4/tcoef_lengths.h"

const uint8_t asp_zigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
                                41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
                                30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

namespace {

// |c| >= t, tested as the kernels do in unsigned arithmetic.
bool outside(int c, int t) { return static_cast<uint32_t>(c + t - 1) >= static_cast<uint32_t>(2 * t - 1); }

int32_t level_of(int magnitude, int offset, int reciprocal) {
    return static_cast<int32_t>((int64_t{magnitude + offset} * (reciprocal >> 1)) >> 16);
}

int16_t dequantise(int32_t level, int step, int dq_offset) {
    const int64_t v = level > 0 ? int64_t{step} * level + dq_offset : int64_t{step} * level - dq_offset;
    return static_cast<int16_t>(std::clamp<int64_t>(v, ASP_DEQUANT_MIN, ASP_DEQUANT_MAX));
}

// The first scan positions whose levels are always worth their bits.
constexpr int KEPT_SCAN_POSITIONS = 3;

}  // namespace

int asp_quant_inter_c(int32_t* words, const int16_t* block, int16_t* dequant, int step, int threshold, int offset,
                      int reciprocal, int dq_offset, int16_t*, int eliminate) {
    int count = 0, sum = 0, first = -1, previous = -1;
    bool cleared = false;
    for (int i = 0; i < 64; ++i) {
        const int pos = asp_zigzag[i];
        const int c = block[pos];
        if (!outside(c, threshold)) continue;
        // A level of 0 has no code: such a coefficient lies in the dead zone after all.
        const int32_t level = level_of(std::abs(c), offset, reciprocal);
        if (level == 0) continue;
        if (!cleared) {
            std::memset(dequant, 0, 64 * sizeof *dequant);
            cleared = true;
            first = i;
        }
        const int32_t signed_level = c < 0 ? -level : level;
        words[count++] = asp_run_level(signed_level, i - previous - 1);
        dequant[pos] = dequantise(signed_level, step, dq_offset);
        sum += level;
        previous = i;
    }
    if (count == 0) return 0;
    return sum >= eliminate || first < KEPT_SCAN_POSITIONS ? count : 0;
}

int asp_quant_intra_c(int16_t* levels, const int16_t* block, int16_t* dequant, int step, int threshold, int offset,
                      int reciprocal, int dq_offset) {
    int count = 0;
    for (int pos = 1; pos < 64; ++pos) {
        const int c = block[pos];
        // The magnitude is scaled, as a decoder rebuilds -L as the mirror of L (ISO/IEC 14496-2 7.4.4).
        const int32_t magnitude = outside(c, threshold) ? level_of(std::abs(c), offset, reciprocal) : 0;
        const int32_t level = c < 0 ? -magnitude : magnitude;
        levels[pos] = static_cast<int16_t>(level);
        dequant[pos] = level == 0 ? 0 : dequantise(level, step, dq_offset);
        count += level != 0;
    }
    return count;
}

int asp_quant_skip_test_c(const int16_t* blocks, int q, int dead) {
    const int t = 2 * q + dead;
    for (int b = 0; b < 6; ++b) {
        const int16_t* block = blocks + 64 * b;
        if (outside(block[0], t) || outside(block[1], t) || outside(block[8], t)) return 0;
    }
    const int reciprocal = asp_reciprocal(2 * q) >> 1;
    const int rounding = ((q & (q - 1)) != 0 ? 1 : 0) - dead;
    for (int b = 0; b < 6; ++b) {
        const int16_t* block = blocks + 64 * b;
        int64_t sum = 0;
        for (int pos = 2; pos < 64; ++pos)
            if (outside(block[pos], t)) sum += (int64_t{std::abs(block[pos]) + rounding} * reciprocal) >> 16;
        if (sum >= 1) return 0;
    }
    return 1;
}

int asp_quant_zero_test_c(const int16_t* block, int q, int dead) {
    const int t = 2 * q + dead;
    for (int pos = 0; pos < 15; ++pos)
        if (pos != 7 && outside(block[pos], t)) return 0;
    return 1;
}

namespace {

struct trellis_candidate {
    int32_t scan;                // scan position
    int32_t coefficient;         // the transform coefficient
    int32_t level;               // the level it rounds to
    int64_t delta, delta_lower;  // distortion against coding nothing, at the level and at level - 1
};

struct trellis_node {
    int32_t rate;        // bits of the path up to and including this node
    int32_t level;       // the level coded at this node
    int32_t from;        // index of the previous node; 0 is the start
    int64_t distortion;  // of the block coded with the path's levels
};

int rate_row(int level) { return std::min(level - 1, ASP_TCOEF_LEVEL_ROWS - 1) * ASP_TCOEF_RUNS; }

int64_t squared(int64_t v) { return v * v; }

/// The coefficients worth a trial, up to the last scan position that rounds away from zero, and the distortion of
/// coding none of them.
struct trellis_candidates {
    trellis_candidate list[64];
    int count = 0;
    int64_t coding_nothing = 0;
};

/// The last scan position whose coefficient rounds to a level at `step`, or -1.
int last_telling_position(const int16_t* block, int step) {
    for (int i = 63; i >= 0; --i)
        if (static_cast<uint32_t>(block[asp_zigzag[i]] + step / 2) >= static_cast<uint32_t>(step)) return i;
    return -1;
}

void gather_candidates(const int16_t* block, int last, int step, int offset, int reciprocal, int dq_offset,
                       trellis_candidates& found) {
    for (int i = 0; i <= last; ++i) {
        const int c = block[asp_zigzag[i]];
        found.coding_nothing += squared(c);
        const int a = std::abs(c);
        if (a < (3 * step) / 4) continue;
        int32_t level = level_of(a, offset, reciprocal);
        if (level == 0) {
            if (2 * a <= dq_offset + step) continue;
            level = 1;
        }
        const int64_t error = int64_t{a} - int64_t{level} * step - dq_offset;
        found.list[found.count++] = {.scan = i,
                                     .coefficient = c,
                                     .level = level,
                                     .delta = squared(error) - squared(a),
                                     .delta_lower = squared(error + step) - squared(a)};
    }
}

/// The cheapest way of ending the block: after the candidate of `node` at `level`, coming from node `from`.
struct trellis_ending {
    int64_t cost;
    int node = -1;
    int from = 0;
    int level = 0;
};

/// Node k + 1 belongs to candidate k, node 0 is the start; each holds the cheapest path that goes on through it.
/// Returns the cheapest ending, whose node stays -1 where coding nothing costs least.
trellis_ending search_paths(const trellis_candidates& found, int lambda, trellis_node* nodes) {
    nodes[0] = {.rate = 0, .level = 0, .from = 0, .distortion = found.coding_nothing};
    trellis_ending ending = {.cost = found.coding_nothing};
    const auto cost = [lambda](int32_t rate, int64_t distortion) {
        return ((int64_t{rate} * lambda) >> 14) + distortion;
    };
    for (int j = 0; j < found.count; ++j) {
        const trellis_candidate& cand = found.list[j];
        trellis_node& node = nodes[j + 1];
        int64_t best = INT64_MAX;
        const auto try_level = [&](int32_t level, int64_t delta) {
            for (int i = j; i >= 0; --i) {
                const trellis_node& prev = nodes[i];
                const int prev_scan = i == 0 ? -1 : found.list[i - 1].scan;
                const asp_tcoef_length& len = asp_tcoef_lengths[rate_row(level) + cand.scan - prev_scan - 1];
                const int64_t distortion = prev.distortion + delta;
                const int64_t through = cost(len.not_last + prev.rate, distortion);
                if (through < best) {
                    best = through;
                    node = {.rate = len.not_last + prev.rate, .level = level, .from = i, .distortion = distortion};
                }
                const int64_t ends = cost(len.last + prev.rate, distortion);
                if (ends < ending.cost) ending = {.cost = ends, .node = j + 1, .from = i, .level = level};
            }
        };
        try_level(cand.level, cand.delta);
        if (cand.level - 1 >= 1) try_level(cand.level - 1, cand.delta_lower);
    }
    return ending;
}

/// Walks the chain back from the ending, then writes it in scan order. Returns the number of levels.
int write_chain(const trellis_candidates& found, const trellis_node* nodes, const trellis_ending& ending,
                int32_t* words, int16_t* dequant, int step, int dq_offset) {
    int chain[64], levels[64];
    int length = 0;
    chain[length] = ending.node;
    levels[length++] = ending.level;
    for (int k = ending.from; k != 0; k = nodes[k].from) {
        chain[length] = k;
        levels[length++] = nodes[k].level;
    }
    std::memset(dequant, 0, 64 * sizeof *dequant);
    int previous = -1;
    for (int k = length - 1, w = 0; k >= 0; --k, ++w) {
        const trellis_candidate& cand = found.list[chain[k] - 1];
        const int32_t level = cand.coefficient < 0 ? -levels[k] : levels[k];
        words[w] = asp_run_level(level, cand.scan - previous - 1);
        dequant[asp_zigzag[cand.scan]] = dequantise(level, step, dq_offset);
        previous = cand.scan;
    }
    return length;
}

}  // namespace

int asp_quant_trellis(int32_t* words, const int16_t* block, int16_t* dequant, int step, int offset, int reciprocal,
                      int dq_offset, void*, int lambda) {
    const int last = last_telling_position(block, step);
    if (last < 0) return 0;
    trellis_candidates found;
    gather_candidates(block, last, step, offset, reciprocal, dq_offset, found);
    if (found.count == 0) return 0;
    trellis_node nodes[65];
    const trellis_ending ending = search_paths(found, lambda, nodes);
    if (ending.node < 0) return 0;
    return write_chain(found, nodes, ending, words, dequant, step, dq_offset);
}
