// The search patterns and the candidate trials. Every pattern keeps its best point and moves only to a point that is
// strictly cheaper, so among equal costs the point tested first stays.
#include "h264/analysis/integer_search.h"

#include "h264/core/enc_context.h"

namespace orbu {
namespace {

struct offset {
    int dx;
    int dy;
};

// The axis neighbours (0 to 3: left, up, right, down), then the diagonal ones.
constexpr offset kDirOffsets[9] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, -1}, {-1, 1}, {1, 1}, {1, -1}, {0, 0}};
// The direction a step along axis d came from; the last entry stands for no step yet.
constexpr int kDirOpposite[5] = {2, 3, 0, 1, 4};
constexpr int kNoStep = 4;
// The diagonal neighbours, then the axis points two samples away.
constexpr offset kLargeOffsets[9] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-2, 0}, {0, -2}, {2, 0}, {0, 2}, {0, 0}};

// After a step d, the points around the new centre that were not around the old one: three after a step of d < 4 (at
// 3d), five after one of d >= 4 (at 5d - 8), and all eight before the first step (at 32).
constexpr int kSquareNext[40] = {0, 5, 4, 4, 1, 7, 7, 2, 6, 6, 3, 5, 5, 0, 4, 1, 7, 5, 0, 4,
                                 3, 6, 7, 2, 6, 3, 5, 7, 2, 6, 1, 4, 0, 1, 2, 3, 4, 5, 6, 7};
constexpr int kLargeNext[40] = {0, 5, 4, 5, 1, 6, 7, 2, 6, 4, 3, 7, 5, 0, 4, 3, 7, 5, 0, 4,
                                1, 6, 5, 1, 6, 2, 7, 4, 3, 7, 2, 6, 0, 1, 2, 3, 4, 5, 6, 7};
constexpr int kFirstPass = 32;
constexpr int kFirstPassPoints = 8;

constexpr int next_start(int step) { return step < 4 ? 3 * step : 5 * step - 8; }
constexpr int next_points(int step) { return step < 4 ? 3 : 5; }

constexpr int kFullRange = 8;

// Tests one point of a pass around `centre`; true when it became the pass's best.
bool try_point(const me_search_block& block, const me_position& centre, offset step, me_position& best) {
    const int x = centre.x + step.dx;
    const int y = centre.y + step.dy;
    if (!me_inside(block.window, x, y)) return false;
    const int cost = me_position_cost(block, x, y);
    if (cost >= best.cost) return false;
    best = {x, y, cost};
    return true;
}

// The stepping of the square and large patterns: a first pass over all eight points of `offsets`, then after each
// move only the points that `next` names for it.
void step_pattern(const me_search_block& block, me_position& best, int max_steps, const offset (&offsets)[9],
                  const int (&next)[40]) {
    int start = kFirstPass;
    int count = kFirstPassPoints;
    for (int steps = 0;;) {
        const me_position centre = best;
        int moved = -1;
        for (int i = start; i < start + count; ++i) {
            if (try_point(block, centre, offsets[next[i]], best)) moved = next[i];
        }
        if (moved < 0) return;
        if (++steps >= max_steps) return;
        start = next_start(moved);
        count = next_points(moved);
    }
}

}  // namespace

int me_position_cost(const me_search_block& block, int x, int y) {
    return me_position_sad(block, x, y) + me_vector_cost(block.lambda, {4 * x, 4 * y}, block.predictor);
}

void me_pattern_diamond(const me_search_block& block, me_position& best, int max_steps) {
    int came_from = kNoStep;
    for (int steps = 0;;) {
        const me_position centre = best;
        int moved = -1;
        for (int d = 0; d < 4; ++d) {
            if (d != kDirOpposite[came_from] && try_point(block, centre, kDirOffsets[d], best)) moved = d;
        }
        if (moved < 0) return;
        if (++steps >= max_steps) return;
        came_from = moved;
    }
}

void me_pattern_square(const me_search_block& block, me_position& best, int max_steps) {
    step_pattern(block, best, max_steps, kDirOffsets, kSquareNext);
}

void me_pattern_large(const me_search_block& block, me_position& best, int max_steps) {
    step_pattern(block, best, max_steps, kLargeOffsets, kLargeNext);
    const me_position centre = best;
    for (int d = 0; d < 4; ++d) try_point(block, centre, kDirOffsets[d], best);
}

// Every position of the square around the start that lies inside the window, row by row; a vector's bits are those
// of its row plus those of its column.
void me_pattern_full(const me_search_block& block, me_position& best, int /* no step limit */) {
    const me_position start = best;
    const mv_search_window& w = block.window;
    const int left = me_max(start.x - kFullRange, w.min_x + 1);
    const int right = me_min(start.x + kFullRange, w.max_x - 1);
    const int top = me_max(start.y - kFullRange, w.min_y + 1);
    const int bottom = me_min(start.y + kFullRange, w.max_y - 1);
    if (left > right || top > bottom) return;
    int column_bits[2 * kFullRange + 1];
    for (int x = left; x <= right; ++x) column_bits[x - left] = me_se_bits(4 * x - block.predictor.x);
    const auto consider = [&](int x, int y, int sad, int row_bits) {
        const int cost = sad + block.lambda * (row_bits + column_bits[x - left]);
        if (cost < best.cost) best = {x, y, cost};
    };

    me_memo_plane* memo = block.memo;
    if (memo) me_memo_place(*memo, start.x, start.y);
    if (memo && me_memo_covers(*memo, left, top) && me_memo_covers(*memo, right, bottom)) {
        // Each quadrant's sum counts once or not at all: weights of 0 and 1 keep the loop free of branches.
        int weight[QUADRANTS];
        for (int q = 0; q < QUADRANTS; ++q) weight[q] = (block.quadrants >> q) & 1;
        for (int y = top; y <= bottom; ++y) {
            const int row_bits = me_se_bits(4 * y - block.predictor.y);
            const me_quadrant_sads* row = me_memo_row(*memo, left, right, y);
            for (int x = left; x <= right; ++x) {
                const uint16_t* sads = row[x - left].sad;
                consider(x, y, weight[0] * sads[0] + weight[1] * sads[1] + weight[2] * sads[2] + weight[3] * sads[3],
                         row_bits);
            }
        }
        return;
    }
    for (int y = top; y <= bottom; ++y) {
        const int row_bits = me_se_bits(4 * y - block.predictor.y);
        for (int x = left; x <= right; ++x) consider(x, y, me_position_sad(block, x, y), row_bits);
    }
}

me_pattern_fn* me_pattern_select(const enc_context& enc) {
    switch (enc.speed_level()) {
        case ORBU_QUALITY_BEST: return me_pattern_full;
        case 6: return me_pattern_large;
        case 3:
        case 4:
        case 5: return me_pattern_square;
        default: return me_pattern_diamond;
    }
}

void me_try_candidate(const mb_context& mb, motion_vector candidate, me_position& best, motion_vector predictor) {
    const int x = me_full_sample(candidate.x);
    const int y = me_full_sample(candidate.y);
    if (!me_inside(mb.window, x, y) || (x == best.x && y == best.y)) return;
    const uint8_t* ref = mb.preanalysis_ref + y * mb.rec_stride + x;
    const int cost = sad_16x16(mb.src[PLANE_Y], mb.src_stride, ref, mb.rec_stride) +
                     me_vector_cost(mb.lambda_me, candidate, predictor);
    if (cost < best.cost) best = {x, y, cost};
}

void me_partition_try(const me_search_block& block, motion_vector candidate, me_result& best) {
    const int x = me_full_sample(candidate.x);
    const int y = me_full_sample(candidate.y);
    if (!me_inside(block.window, x, y) || candidate == best.mv) return;
    const int cost = me_position_cost(block, x, y);
    if (cost < best.cost) best = {{4 * x, 4 * y}, cost};
}

int me_lambda_rebase(const mb_context& mb, motion_vector mv, motion_vector predictor) {
    return me_vector_cost(mb.lambda_sad - mb.lambda_me, mv, predictor);
}

}  // namespace orbu
