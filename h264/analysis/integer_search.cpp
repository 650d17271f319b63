// The search patterns and the candidate trials. Every pattern keeps its best point and moves only to a point that is
// strictly cheaper, so among equal costs the point tested first stays.
#include "h264/analysis/integer_search.h"

#include <array>
#include <utility>

#include "h264/core/records/enc_context.h"

namespace orbu {
namespace {

struct offset {
    int dx;
    int dy;
};

// The axis neighbours (0 to 3: left, up, right, down), then the diagonal ones.
constexpr offset me_dir_offsets[9] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, -1}, {-1, 1}, {1, 1}, {1, -1}, {0, 0}};
// The direction a step along axis d came from; the last entry stands for no step yet.
constexpr int me_dir_opposite[5] = {2, 3, 0, 1, 4};
constexpr int kNoStep = 4;
// The diagonal neighbours, then the axis points two samples away.
constexpr offset me_large_offsets[9] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-2, 0}, {0, -2}, {2, 0}, {0, 2}, {0, 0}};

// After a step d, the points around the new centre that were not around the old one: three after a step of d < 4 (at
// 3d), five after one of d >= 4 (at 5d - 8), and all eight before the first step (at 32).
constexpr int me_square_next[40] = {0, 5, 4, 4, 1, 7, 7, 2, 6, 6, 3, 5, 5, 0, 4, 1, 7, 5, 0, 4,
                                    3, 6, 7, 2, 6, 3, 5, 7, 2, 6, 1, 4, 0, 1, 2, 3, 4, 5, 6, 7};
constexpr int me_large_next[40] = {0, 5, 4, 5, 1, 6, 7, 2, 6, 4, 3, 7, 5, 0, 4, 3, 7, 5, 0, 4,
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

// The positions of an exhaustive search: the square around its start, cut to the window. A vector's bits are those of
// its row's component plus those of its column's, so each row and column is charged once.
struct full_square {
    int left, right, top, bottom;
    int column_cost[2 * kFullRange + 1];
    int row_cost[2 * kFullRange + 1];
};

full_square square_around(const me_search_block& block, const me_position& start) {
    const mv_search_window& w = block.window;
    full_square square;
    square.left = me_max(start.x - kFullRange, w.min_x + 1);
    square.right = me_min(start.x + kFullRange, w.max_x - 1);
    square.top = me_max(start.y - kFullRange, w.min_y + 1);
    square.bottom = me_min(start.y + kFullRange, w.max_y - 1);
    for (int x = square.left; x <= square.right; ++x) {
        square.column_cost[x - square.left] = block.lambda * me_se_bits(4 * x - block.predictor.x);
    }
    for (int y = square.top; y <= square.bottom; ++y) {
        square.row_cost[y - square.top] = block.lambda * me_se_bits(4 * y - block.predictor.y);
    }
    return square;
}

// The square in the order of its rows, with the SADs of one partition's shape read from the memo.
template <unsigned Quadrants>
void scan_memo(me_memo_plane& memo, const full_square& square, me_position& best) {
    for (int y = square.top; y <= square.bottom; ++y) {
        const me_quadrant_sads* row = me_memo_row(memo, square.left, square.right, y);
        const int row_cost = square.row_cost[y - square.top];
        for (int i = 0; i <= square.right - square.left; ++i) {
            const int cost = me_partition_sad(row[i], Quadrants) + row_cost + square.column_cost[i];
            if (cost < best.cost) best = {square.left + i, y, cost};
        }
    }
}

using memo_scan_fn = void(me_memo_plane& memo, const full_square& square, me_position& best);

template <unsigned... Quadrants>
constexpr std::array<memo_scan_fn*, sizeof...(Quadrants)> memo_scans(std::integer_sequence<unsigned, Quadrants...>) {
    return {scan_memo<Quadrants>...};
}

// By quadrant mask: each shape's own scan adds only the quadrants it covers.
constexpr auto kMemoScans = memo_scans(std::make_integer_sequence<unsigned, ME_WHOLE_MACROBLOCK + 1>{});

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
            if (d != me_dir_opposite[came_from] && try_point(block, centre, me_dir_offsets[d], best)) moved = d;
        }
        if (moved < 0) return;
        if (++steps >= max_steps) return;
        came_from = moved;
    }
}

void me_pattern_square(const me_search_block& block, me_position& best, int max_steps) {
    step_pattern(block, best, max_steps, me_dir_offsets, me_square_next);
}

void me_pattern_large(const me_search_block& block, me_position& best, int max_steps) {
    step_pattern(block, best, max_steps, me_large_offsets, me_large_next);
    const me_position centre = best;
    for (int d = 0; d < 4; ++d) try_point(block, centre, me_dir_offsets[d], best);
}

void me_pattern_full(const me_search_block& block, me_position& best, int /* no step limit */) {
    const full_square square = square_around(block, best);
    if (square.left > square.right || square.top > square.bottom) return;
    me_memo_plane* memo = block.memo;
    if (memo) me_memo_place(*memo, best.x, best.y);
    if (memo && me_memo_covers(*memo, square.left, square.top) && me_memo_covers(*memo, square.right, square.bottom)) {
        kMemoScans[block.quadrants & ME_WHOLE_MACROBLOCK](*memo, square, best);
        return;
    }
    for (int y = square.top; y <= square.bottom; ++y) {
        for (int x = square.left; x <= square.right; ++x) {
            const int bits = square.row_cost[y - square.top] + square.column_cost[x - square.left];
            const int cost = me_position_sad_below(block, x, y, best.cost - bits) + bits;
            if (cost < best.cost) best = {x, y, cost};
        }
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
