/*
 * Filters the edges of one macroblock in place, one line of samples at a time. The _v_ and _h_
 * functions only turn a direction into two steps, so the same arithmetic serves both. Macroblock
 * edges take the strong or the normal filter by their first tC0 entry; inner edges take the normal
 * one. The edge loops then place a line accessor on each line, and the line filters decide for
 * themselves whether to change it.
 */
#include "h264/kernels/deblock_edges.h"

#include <algorithm>
#include <cstdlib>

#include "h264/kernels/integer_math.h"

namespace orbu {
namespace {

constexpr int LUMA_LINES = 16, CHROMA_LINES = 8, SEGMENTS = 4;

/// The samples p3..q3 of one line across an edge, q0 at `q0` and p0 one step before it.
struct edge_line {
    uint8_t* q0;
    int across;

    // The p side is mirrored: with a step of 1, p(0) is q0[-1] and p(2) is q0[-3].
    uint8_t& p(int i) const { return q0[-(i + 1) * across]; }
    uint8_t& q(int i) const { return q0[i * across]; }
};

// The comparisons are strict, so a zero alpha or beta rejects even a perfectly flat line.
bool line_is_filtered(const edge_line& line, int alpha, int beta) {
    return std::abs(line.p(0) - line.q(0)) < alpha && std::abs(line.p(1) - line.p(0)) < beta &&
           std::abs(line.q(1) - line.q(0)) < beta;
}

// 8.7.2.3, for bS below 4.
void filter_normal(const edge_line& line, int alpha, int beta, int tc0, bool chroma) {
    if (!line_is_filtered(line, alpha, beta)) return;
    // Copied first because p0 and q0 are overwritten below, while the p1 and q1 steps still need
    // the old values.
    const int p0 = line.p(0), p1 = line.p(1), q0 = line.q(0), q1 = line.q(1);
    const bool ap = !chroma && std::abs(line.p(2) - p0) < beta;
    const bool aq = !chroma && std::abs(line.q(2) - q0) < beta;
    const int tc = chroma ? tc0 + 1 : tc0 + ap + aq;
    // With p at 60, q at 70, tc0 2 and both sides smooth, tc is 4 and delta is (40 - 10 + 4) >> 3
    // = 4, so 60 60 60 | 70 70 70 becomes 60 62 64 | 66 68 70.
    const int delta = std::clamp((((q0 - p0) * 4) + (p1 - q1) + 4) >> 3, -tc, tc);
    line.p(0) = static_cast<uint8_t>(enc_clip255(p0 + delta));
    line.q(0) = static_cast<uint8_t>(enc_clip255(q0 - delta));
    // The limit here is tc0, not the widened tc. No clip to 255 is needed, since the result lies
    // between p1 and the mean of two sample values.
    if (ap)
        line.p(1) = static_cast<uint8_t>(p1 + std::clamp((line.p(2) + ((p0 + q0 + 1) >> 1) - 2 * p1) >> 1, -tc0, tc0));
    if (aq)
        line.q(1) = static_cast<uint8_t>(q1 + std::clamp((line.q(2) + ((p0 + q0 + 1) >> 1) - 2 * q1) >> 1, -tc0, tc0));
}

/// One side of the strong filter, from the samples x0..x3 of this side and y0, y1 of the other, all unfiltered.
void filter_strong_side(uint8_t* x, int across, int y0, int y1, bool strong) {
    const int x0 = x[0], x1 = x[across];
    if (!strong) {
        x[0] = static_cast<uint8_t>((2 * x1 + x0 + y1 + 2) >> 2);
        return;
    }
    const int x2 = x[2 * across], x3 = x[3 * across];
    // The weights sum to the divisor, so results stay in range: 60 60 60 60 | 64 64 64 64 becomes
    // 60 61 61 62 | 63 63 64 64.
    x[0] = static_cast<uint8_t>((x2 + 2 * x1 + 2 * x0 + 2 * y0 + y1 + 4) >> 3);
    x[across] = static_cast<uint8_t>((x2 + x1 + x0 + y0 + 2) >> 2);
    x[2 * across] = static_cast<uint8_t>((2 * x3 + 3 * x2 + x1 + x0 + y0 + 4) >> 3);
}

// 8.7.2.4, for bS 4. Chroma lines take the weak form on both sides.
void filter_strong(const edge_line& line, int alpha, int beta, bool chroma) {
    if (!line_is_filtered(line, alpha, beta)) return;
    const int p0 = line.p(0), p1 = line.p(1), q0 = line.q(0), q1 = line.q(1);
    // The strong form needs a smaller step than alpha alone allows: alpha 40 demands a difference
    // below 12. Each side then qualifies separately.
    const bool close = !chroma && std::abs(p0 - q0) < (alpha >> 2) + 2;
    const bool p_strong = close && std::abs(line.p(2) - p0) < beta;
    const bool q_strong = close && std::abs(line.q(2) - q0) < beta;
    // The first call changes the p samples, so the second must get the saved p0 and p1.
    filter_strong_side(&line.p(0), -line.across, q0, q1, p_strong);
    filter_strong_side(&line.q(0), line.across, p0, p1, q_strong);
}

void mb_edge(uint8_t* edge, int across, int along, int alpha, int beta, const int16_t* tc0, bool chroma) {
    // Only entry 0 is examined; once it selects the strong filter, the other three entries have no
    // effect.
    if (tc0[0] >= TC0_STRONG) {
        deblock_edge_strong_c(edge, across, along, alpha, beta, chroma);
    } else {
        deblock_edge_normal_c(edge, across, along, alpha, beta, tc0, chroma);
    }
}

}  // namespace

void deblock_edge_normal_c(uint8_t* edge, int across, int along, int alpha, int beta, const int16_t* tc0, bool chroma) {
    const int lines_per_segment = (chroma ? CHROMA_LINES : LUMA_LINES) / SEGMENTS;
    for (int segment = 0; segment < SEGMENTS; ++segment) {
        // Besides leaving the segment alone, this keeps negative limits from std::clamp, whose
        // lower bound would then exceed its upper one.
        if (tc0[segment] < 0) continue;
        for (int i = 0; i < lines_per_segment; ++i) {
            const int line = segment * lines_per_segment + i;
            filter_normal({edge + line * along, across}, alpha, beta, tc0[segment], chroma);
        }
    }
}

void deblock_edge_strong_c(uint8_t* edge, int across, int along, int alpha, int beta, bool chroma) {
    const int lines = chroma ? CHROMA_LINES : LUMA_LINES;
    for (int line = 0; line < lines; ++line) filter_strong({edge + line * along, across}, alpha, beta, chroma);
}

// Reads up to four samples before `block` and changes up to three, so the neighbouring
// macroblock's samples must be present there.
void deblock_luma_mb_edge_c(uint8_t* block, int across, int along, int alpha, int beta, const int16_t* tc0) {
    mb_edge(block, across, along, alpha, beta, tc0, false);
}

void deblock_luma_inner_c(uint8_t* block, int across, int along, int alpha, int beta, const int16_t* tc0) {
    // Ascending order matters: sample 5 is q1 of the edge at 4 and p2 of the edge at 8, which must
    // see the filtered value.
    for (int edge = 1; edge < 4; ++edge) {
        deblock_edge_normal_c(block + 4 * edge * across, across, along, alpha, beta, tc0 + SEGMENTS * edge, false);
    }
}

// Reaches two samples before `block` and changes only the nearer one.
void deblock_chroma_mb_edge_c(uint8_t* block, int across, int along, int alpha, int beta, const int16_t* tc0) {
    mb_edge(block, across, along, alpha, beta, tc0, true);
}

// The chroma edge 4 samples in takes the tC0 entries of the luma edge 8 samples in.
void deblock_chroma_inner_c(uint8_t* block, int across, int along, int alpha, int beta, const int16_t* tc0) {
    deblock_edge_normal_c(block + 4 * across, across, along, alpha, beta, tc0 + 2 * SEGMENTS, true);
}

void deblock_luma_v_mb_edge_c(uint8_t* block, int stride, int alpha, int beta, const int16_t* tc0) {
    deblock_luma_mb_edge_c(block, 1, stride, alpha, beta, tc0);
}

void deblock_luma_v_inner_c(uint8_t* block, int stride, int alpha, int beta, const int16_t* tc0) {
    deblock_luma_inner_c(block, 1, stride, alpha, beta, tc0);
}

void deblock_luma_h_mb_edge_c(uint8_t* block, int stride, int alpha, int beta, const int16_t* tc0) {
    deblock_luma_mb_edge_c(block, stride, 1, alpha, beta, tc0);
}

void deblock_luma_h_inner_c(uint8_t* block, int stride, int alpha, int beta, const int16_t* tc0) {
    deblock_luma_inner_c(block, stride, 1, alpha, beta, tc0);
}

void deblock_chroma_v_mb_edge_c(uint8_t* block, int stride, int alpha, int beta, const int16_t* tc0) {
    deblock_chroma_mb_edge_c(block, 1, stride, alpha, beta, tc0);
}

void deblock_chroma_v_inner_c(uint8_t* block, int stride, int alpha, int beta, const int16_t* tc0) {
    deblock_chroma_inner_c(block, 1, stride, alpha, beta, tc0);
}

void deblock_chroma_h_mb_edge_c(uint8_t* block, int stride, int alpha, int beta, const int16_t* tc0) {
    deblock_chroma_mb_edge_c(block, stride, 1, alpha, beta, tc0);
}

// Reads rows 2 to 5 of the block and changes only rows 3 and 4.
void deblock_chroma_h_inner_c(uint8_t* block, int stride, int alpha, int beta, const int16_t* tc0) {
    deblock_chroma_inner_c(block, stride, 1, alpha, beta, tc0);
}

}  // namespace orbu
