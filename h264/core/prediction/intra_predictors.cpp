// The Intra_4x4 (8.3.1.2) and chroma (8.3.4) predictors, their SAD costs, and the tables that offer each mode only
// where its neighbours can be used. The 16x16 predictors are kernels, reached through their slots.
#include "h264/core/prediction/intra_predictors.h"

#include <cstring>

#include "h264/kernels/distortion.h"
#include "h264/kernels/integer_math.h"
#include "h264/kernels/intra16x16.h"

namespace orbu {
namespace {

// Builds 4x4 and chroma predictions from the reconstructed row above a block and the column to its
// left. The stride belongs to top_left alone; dst is packed, with rows 4 or 8 bytes apart.
// Directional 4x4 modes gather the border with read_edge and filter along it through predict_4x4.
// The same predictors, passed as template arguments to intra_cost_of, give the SAD costs.
// Constexpr builders then arrange predictors and costs in tables indexed by availability word and
// then by mode, where null means that the mode cannot be used.
constexpr uint8_t average2(int a, int b) { return static_cast<uint8_t>((a + b + 1) >> 1); }
// The middle sample counts twice, and the 2 rounds to nearest: 10, 20 and 31 give (10 + 40 + 31 +
// 2) >> 2 = 20.
constexpr uint8_t average3(int a, int b, int c) { return static_cast<uint8_t>((a + 2 * b + c + 2) >> 2); }

void fill(uint8_t* dst, int width, int height, int stride, int value) {
    for (int y = 0; y < height; ++y) std::memset(dst + y * stride, value, width);
}

// Counts from the block's left edge: first 4 and count 4 take the samples above the right half of
// a chroma block.
int sum_above(const uint8_t* top_left, int stride, int first, int count) {
    int sum = 0;
    for (int x = first; x < first + count; ++x) sum += top_left[x - stride];
    return sum;
}

// The same down the left column, where each step moves by a whole stride.
int sum_left(const uint8_t* top_left, int stride, int first, int count) {
    int sum = 0;
    for (int y = first; y < first + count; ++y) sum += top_left[y * stride - 1];
    return sum;
}

// The thirteen samples around a 4x4 block, bottom-left to top-right: p[-1,3] .. p[-1,0], p[-1,-1], p[0,-1] .. p[7,-1].
// The directional modes are filters along this edge. Without the block above-right, p[3,-1] stands in for p[4..7,-1].
struct block_edge {
    // The left samples lie at 3 down to 0 and those above at 5 up to 12, so one index is one
    // sample along the edge, also round the corner.
    static constexpr int kCorner = 4;
    int samples[13];

    // left(-1) and above(-1) both land on the corner, which pred4x4_vert_right and
    // pred4x4_horiz_down rely on.
    int left(int y) const { return samples[kCorner - 1 - y]; }
    int above(int x) const { return samples[kCorner + 1 + x]; }
    int at(int index) const { return samples[index]; }
};

// Reads only what the mode needs, so that a block at the picture's edge reads nothing outside it.
enum edge_part : unsigned { EDGE_LEFT = 1, EDGE_ABOVE = 2, EDGE_CORNER = 4, EDGE_ABOVE_RIGHT = 8 };

block_edge read_edge(const uint8_t* top_left, int stride, unsigned parts) {
    // Parts that are not asked for stay zero, so a mode must name every part that its filter
    // touches.
    block_edge edge{};
    if (parts & EDGE_LEFT) {
        for (int y = 0; y < 4; ++y) edge.samples[block_edge::kCorner - 1 - y] = top_left[y * stride - 1];
    }
    if (parts & EDGE_CORNER) edge.samples[block_edge::kCorner] = top_left[-stride - 1];
    if (parts & EDGE_ABOVE) {
        // EDGE_ABOVE_RIGHT has an effect only together with EDGE_ABOVE. Without it, x from 4 to 7
        // reads column 3 again.
        const bool above_right = (parts & EDGE_ABOVE_RIGHT) != 0;
        for (int x = 0; x < 8; ++x) {
            edge.samples[block_edge::kCorner + 1 + x] = top_left[(above_right || x < 4 ? x : 3) - stride];
        }
    }
    return edge;
}

// For the modes that cross the corner. They reach no further than above(3), so the repeated
// samples after it do not matter to them.
constexpr unsigned kAllButAboveRight = EDGE_LEFT | EDGE_ABOVE | EDGE_CORNER;

// Calls sample with the column first and then the row, and narrows the result to a byte.
template <typename Sample>
void predict_4x4(uint8_t* dst, Sample sample) {
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) dst[4 * y + x] = static_cast<uint8_t>(sample(x, y));
    }
}

void pred4x4_v(const uint8_t* top_left, int stride, uint8_t* dst) {
    for (int y = 0; y < 4; ++y) std::memcpy(dst + 4 * y, top_left - stride, 4);
}

void pred4x4_h(const uint8_t* top_left, int stride, uint8_t* dst) {
    for (int y = 0; y < 4; ++y) std::memset(dst + 4 * y, top_left[y * stride - 1], 4);
}

// Eight samples, so 4 is added before the shift by 3: sums of 400 and 420 give 824 >> 3 = 103.
void pred4x4_dc(const uint8_t* top_left, int stride, uint8_t* dst) {
    fill(dst, 4, 4, 4, (sum_above(top_left, stride, 0, 4) + sum_left(top_left, stride, 0, 4) + 4) >> 3);
}

// With one edge there are four samples, hence 2 and a shift by 2.
void pred4x4_dc_top(const uint8_t* top_left, int stride, uint8_t* dst) {
    fill(dst, 4, 4, 4, (sum_above(top_left, stride, 0, 4) + 2) >> 2);
}

void pred4x4_dc_left(const uint8_t* top_left, int stride, uint8_t* dst) {
    fill(dst, 4, 4, 4, (sum_left(top_left, stride, 0, 4) + 2) >> 2);
}

// With no neighbours, the middle of the 8-bit range; top_left is not read.
void pred4x4_dc_128(const uint8_t*, int, uint8_t* dst) { fill(dst, 4, 4, 4, 128); }

// Samples with equal x + y share a value. (1,2) filters above(3) to above(5), which without the
// block above-right are all above(3).
template <bool AboveRight>
void diag_down_left(const uint8_t* top_left, int stride, uint8_t* dst) {
    const block_edge e = read_edge(top_left, stride, AboveRight ? EDGE_ABOVE | EDGE_ABOVE_RIGHT : EDGE_ABOVE);
    predict_4x4(dst, [&](int x, int y) {
        // The third tap would be above(8), past the end of the edge, so above(7) takes its weight
        // too. Here and below, int{} gives the returns of a lambda one common type.
        if (x == 3 && y == 3) return (e.above(6) + 3 * e.above(7) + 2) >> 2;
        return int{average3(e.above(x + y), e.above(x + y + 1), e.above(x + y + 2))};
    });
}

void pred4x4_diag_down_right(const uint8_t* top_left, int stride, uint8_t* dst) {
    const block_edge e = read_edge(top_left, stride, kAllButAboveRight);
    predict_4x4(dst, [&](int x, int y) {
        // x - y picks the diagonal: 0 centres on the corner, (3,0) on above(2) and (0,3) on
        // left(2).
        const int centre = block_edge::kCorner + x - y;
        return int{average3(e.at(centre - 1), e.at(centre), e.at(centre + 1))};
    });
}

// Two rows down, the pattern has moved one column to the right: (0,0) and (1,2) both have z = 0
// and centre 4, and average the corner with above(0).
void pred4x4_vert_right(const uint8_t* top_left, int stride, uint8_t* dst) {
    const block_edge e = read_edge(top_left, stride, kAllButAboveRight);
    predict_4x4(dst, [&](int x, int y) {
        const int z = 2 * x - y;
        // Even z averages two samples of the row above, odd z filters three; below -1 the left column.
        const int centre = block_edge::kCorner + x - (y >> 1);
        if (z >= 0 && (z & 1) == 0) return int{average2(e.at(centre), e.at(centre + 1))};
        if (z >= -1) return int{average3(e.at(centre - 1), e.at(centre), e.at(centre + 1))};
        // Reached only at x = 0 in rows 2 and 3. In row 2 the last tap is left(-1), the corner.
        return int{average3(e.left(y - 1), e.left(y - 2), e.left(y - 3))};
    });
}

// Mirrors pred4x4_vert_right with x and y exchanged, walking the edge the other way. (0,1) has z =
// 2 and centre 3, and averages left(0) with left(1).
void pred4x4_horiz_down(const uint8_t* top_left, int stride, uint8_t* dst) {
    const block_edge e = read_edge(top_left, stride, kAllButAboveRight);
    predict_4x4(dst, [&](int x, int y) {
        const int z = 2 * y - x;
        const int centre = block_edge::kCorner - y + (x >> 1);
        if (z >= 0 && (z & 1) == 0) return int{average2(e.at(centre), e.at(centre - 1))};
        if (z >= -1) return int{average3(e.at(centre + 1), e.at(centre), e.at(centre - 1))};
        // Reached only in row 0 at x = 2 and 3; at x = 2 the last tap is the corner.
        return int{average3(e.above(x - 1), e.above(x - 2), e.above(x - 3))};
    });
}

template <bool AboveRight>
void vert_left(const uint8_t* top_left, int stride, uint8_t* dst) {
    const block_edge e = read_edge(top_left, stride, AboveRight ? EDGE_ABOVE | EDGE_ABOVE_RIGHT : EDGE_ABOVE);
    predict_4x4(dst, [&](int x, int y) {
        // Moves one sample to the right every second row. The furthest tap is above(6), at (3,3),
        // where i = 4.
        const int i = x + (y >> 1);
        if ((y & 1) == 0) return int{average2(e.above(i), e.above(i + 1))};
        return int{average3(e.above(i), e.above(i + 1), e.above(i + 2))};
    });
}

void pred4x4_horiz_up(const uint8_t* top_left, int stride, uint8_t* dst) {
    const block_edge e = read_edge(top_left, stride, EDGE_LEFT);
    predict_4x4(dst, [&](int x, int y) {
        // z grows towards the bottom of the left column, and the tests on its end must come before
        // the odd and even cases, which would read past left(3).
        const int z = x + 2 * y;
        const int i = y + (x >> 1);
        if (z > 5) return e.left(3);
        // Here i is 2 and the third tap would be left(4), before the start of the array, so
        // left(3) takes its weight too.
        if (z == 5) return (e.left(2) + 3 * e.left(3) + 2) >> 2;
        if ((z & 1) == 0) return int{average2(e.left(i), e.left(i + 1))};
        return int{average3(e.left(i), e.left(i + 1), e.left(i + 2))};
    });
}

// Being constexpr, these names can serve both as table entries and as template arguments of the
// costs.
constexpr auto pred4x4_diag_down_left = diag_down_left<true>;
constexpr auto pred4x4_diag_down_left_notr = diag_down_left<false>;
constexpr auto pred4x4_vert_left = vert_left<true>;
constexpr auto pred4x4_vert_left_notr = vert_left<false>;

// Chroma: one 8x8 component.

void pred_chroma_v(const uint8_t* top_left, int stride, uint8_t* dst) {
    for (int y = 0; y < 8; ++y) std::memcpy(dst + 8 * y, top_left - stride, 8);
}

void pred_chroma_h(const uint8_t* top_left, int stride, uint8_t* dst) {
    for (int y = 0; y < 8; ++y) std::memset(dst + 8 * y, top_left[y * stride - 1], 8);
}

// 8.3.4.1-8.3.4.3: each 4x4 quarter takes its own DC. The top-right quarter prefers the samples above it, the
// bottom-left one those to its left; the other two use both when they can.
void fill_quarters(uint8_t* dst, const int dc[4]) {
    // Quarters run left to right, then down. Quarter 3 starts at 32 + 4 = 36, which is row 4,
    // column 4 of the packed 8x8 block.
    for (int quarter = 0; quarter < 4; ++quarter)
        fill(dst + 32 * (quarter >> 1) + 4 * (quarter & 1), 4, 4, 8, dc[quarter]);
}

void pred_chroma_dc(const uint8_t* top_left, int stride, uint8_t* dst) {
    const int top0 = sum_above(top_left, stride, 0, 4);
    const int top1 = sum_above(top_left, stride, 4, 4);
    const int left0 = sum_left(top_left, stride, 0, 4);
    const int left1 = sum_left(top_left, stride, 4, 4);
    // With 100 everywhere above and 60 everywhere on the left, the quarters become 80, 100, 60 and
    // 80.
    const int dc[4] = {(top0 + left0 + 4) >> 3, (top1 + 2) >> 2, (left1 + 2) >> 2, (top1 + left1 + 4) >> 3};
    fill_quarters(dst, dc);
}

// Without a left column, the lower quarters repeat the DC of the upper ones.
void pred_chroma_dc_top(const uint8_t* top_left, int stride, uint8_t* dst) {
    const int top0 = (sum_above(top_left, stride, 0, 4) + 2) >> 2;
    const int top1 = (sum_above(top_left, stride, 4, 4) + 2) >> 2;
    const int dc[4] = {top0, top1, top0, top1};
    fill_quarters(dst, dc);
}

// Without a row above, the right quarters repeat the DC of the left ones.
void pred_chroma_dc_left(const uint8_t* top_left, int stride, uint8_t* dst) {
    const int left0 = (sum_left(top_left, stride, 0, 4) + 2) >> 2;
    const int left1 = (sum_left(top_left, stride, 4, 4) + 2) >> 2;
    const int dc[4] = {left0, left0, left1, left1};
    fill_quarters(dst, dc);
}

void pred_chroma_dc_128(const uint8_t*, int, uint8_t* dst) { fill(dst, 8, 8, 8, 128); }

// Lays a sloping plane through the block: h and v weigh differences taken symmetrically about the
// middle of each edge, and b and c are the slopes made from them, in 1/32 of a sample value.
void pred_chroma_plane(const uint8_t* top_left, int stride, uint8_t* dst) {
    const uint8_t* above = top_left - stride;
    const auto left = [&](int y) { return top_left[y * stride - 1]; };
    int h = 0;
    int v = 0;
    for (int i = 0; i < 4; ++i) {
        // At i = 3 the index 2 - i is -1, which is the corner sample for both edges; so this mode
        // needs the corner as well as both sides.
        h += (i + 1) * (above[4 + i] - above[2 - i]);
        v += (i + 1) * (left(4 + i) - left(2 - i));
    }
    const int a = 16 * (left(7) + above[7]);
    // A row above that rises by 1 per sample gives differences 2, 4, 6 and 8, so h = 60 and b =
    // 2072 >> 6 = 32, which is 1 per sample after the shift by 5.
    const int b = (34 * h + 32) >> 6;
    const int c = (34 * v + 32) >> 6;
    for (int y = 0; y < 8; ++y) {
        // The plane is centred on x = 3, y = 3, so the row starts three steps of b before the
        // centre; the 16 rounds the shift by 5.
        int sum = a + 16 - 3 * b + c * (y - 3);
        // A steep slope can take sum >> 5 out of the range 0 to 255, where the cast alone would
        // wrap it.
        for (int x = 0; x < 8; ++x, sum += b) dst[8 * y + x] = static_cast<uint8_t>(enc_clip255(sum >> 5));
    }
}

// SAD costs of one mode, on a prediction of their own.

template <intra_predictor Predict, int Size>
int intra_cost_of(const uint8_t* src, int src_stride, const uint8_t* top_left, int stride) {
    // A local buffer, so comparing modes does not disturb a prediction that the caller holds.
    alignas(16) uint8_t prediction[Size * Size];
    Predict(top_left, stride, prediction);
    return sad<Size, Size>(src, src_stride, prediction, Size);
}

// What each availability word offers (bits AVAIL_TOP, AVAIL_LEFT, AVAIL_TOP_LEFT; AVAIL_TOP_RIGHT only changes two
// 4x4 modes). DC is always there, in the variant that the neighbours allow.
struct availability {
    bool top;
    bool left;
    // The corner counts only together with both sides, as the modes that need it read all three.
    bool all_three;
    bool top_right;
    int dc_variant;  // 0 both, 1 above only, 2 left only, 3 neither
};

// AVAIL_TOP alone gives top and DC variant 1; the corner bit alone offers nothing but DC variant
// 3.
constexpr availability availability_of(unsigned avail) {
    const bool top = (avail & AVAIL_TOP) != 0;
    const bool left = (avail & AVAIL_LEFT) != 0;
    return {top, left, top && left && (avail & AVAIL_TOP_LEFT) != 0, (avail & AVAIL_TOP_RIGHT) != 0,
            top ? (left ? 0 : 1) : (left ? 2 : 3)};
}

template <typename Entry, int Modes, typename Row>
constexpr intra_table<Entry, Modes> make_table(Row row) {
    intra_table<Entry, Modes> table{};
    // Fills a row for every word, including combinations that make little sense, so a lookup needs
    // no test of the word itself.
    for (unsigned avail = 0; avail < AVAIL_COMBINATIONS; ++avail) table[avail] = row(availability_of(avail));
    return table;
}

// The tables below fill this by position. Entries share one type, so two in the wrong order would
// still compile; dc follows the numbering of dc_variant.
template <typename Entry>
struct intra4x4_members {
    Entry v, h, dc[4], ddl, ddl_notr, ddr, vr, hd, vl, vl_notr, hu;
};

template <typename Entry>
constexpr intra_table<Entry, I4X4_MODES> make_intra4x4_table(const intra4x4_members<Entry>& m) {
    return make_table<Entry, I4X4_MODES>([&](availability a) {
        // Starts as all null, and a mode whose neighbours are missing keeps its null.
        std::array<Entry, I4X4_MODES> row{};
        row[I4X4_DC] = m.dc[a.dc_variant];
        if (a.top) {
            row[I4X4_VERTICAL] = m.v;
            // Without the block above-right these two modes stay on offer, in the form that
            // repeats the last sample above.
            row[I4X4_DIAGONAL_DOWN_LEFT] = a.top_right ? m.ddl : m.ddl_notr;
            row[I4X4_VERTICAL_LEFT] = a.top_right ? m.vl : m.vl_notr;
        }
        // Horizontal-up belongs here because it reads the left column alone.
        if (a.left) {
            row[I4X4_HORIZONTAL] = m.h;
            row[I4X4_HORIZONTAL_UP] = m.hu;
        }
        if (a.all_three) {
            row[I4X4_DIAGONAL_DOWN_RIGHT] = m.ddr;
            row[I4X4_VERTICAL_RIGHT] = m.vr;
            row[I4X4_HORIZONTAL_DOWN] = m.hd;
        }
        return row;
    });
}

// Also filled by position, with dc in the order of dc_variant.
template <typename Entry>
struct block_members {
    Entry v, h, dc[4], plane;
};

// Chroma and 16x16 tables differ only in the order of their modes.
template <typename Entry, int Vertical, int Horizontal, int Dc, int Plane>
constexpr intra_table<Entry, 4> make_block_table(const block_members<Entry>& m) {
    return make_table<Entry, 4>([&](availability a) {
        std::array<Entry, 4> row{};
        // The mode numbers are the row's indices, so the four must be distinct and lie within 0 to
        // 3.
        row[Dc] = m.dc[a.dc_variant];
        if (a.top) row[Vertical] = m.v;
        if (a.left) row[Horizontal] = m.h;
        if (a.all_three) row[Plane] = m.plane;
        return row;
    });
}

// One cost function for each 4x4 and each chroma predictor.
template <intra_predictor P>
constexpr intra_cost intra4x4_cost = intra_cost_of<P, 4>;
// Size 8 must match what the predictor writes, since the SAD reads the whole 8x8 buffer.
template <intra_predictor P>
constexpr intra_cost intra_chroma_cost = intra_cost_of<P, 8>;

}  // namespace

// intra_encode_4x4 calls an entry without testing it, so its mode must be one that the word
// offers.
const intra_table<intra_predictor, I4X4_MODES> intra4x4_pred_tab =
    make_intra4x4_table<intra_predictor>({pred4x4_v,
                                          pred4x4_h,
                                          {pred4x4_dc, pred4x4_dc_top, pred4x4_dc_left, pred4x4_dc_128},
                                          pred4x4_diag_down_left,
                                          pred4x4_diag_down_left_notr,
                                          pred4x4_diag_down_right,
                                          pred4x4_vert_right,
                                          pred4x4_horiz_down,
                                          pred4x4_vert_left,
                                          pred4x4_vert_left_notr,
                                          pred4x4_horiz_up});

// Lists the predictors in the same order as the table above, so that a cost always measures the
// prediction which the same indices would code.
const intra_table<intra_cost, I4X4_MODES> intra4x4_cost_tab =
    make_intra4x4_table<intra_cost>({intra4x4_cost<pred4x4_v>,
                                     intra4x4_cost<pred4x4_h>,
                                     {intra4x4_cost<pred4x4_dc>, intra4x4_cost<pred4x4_dc_top>,
                                      intra4x4_cost<pred4x4_dc_left>, intra4x4_cost<pred4x4_dc_128>},
                                     intra4x4_cost<pred4x4_diag_down_left>,
                                     intra4x4_cost<pred4x4_diag_down_left_notr>,
                                     intra4x4_cost<pred4x4_diag_down_right>,
                                     intra4x4_cost<pred4x4_vert_right>,
                                     intra4x4_cost<pred4x4_horiz_down>,
                                     intra4x4_cost<pred4x4_vert_left>,
                                     intra4x4_cost<pred4x4_vert_left_notr>,
                                     intra4x4_cost<pred4x4_horiz_up>});

const intra_table<intra_predictor, CHROMA_MODES> intra_chroma_pred_tab =
    make_block_table<intra_predictor, CHROMA_VERTICAL, CHROMA_HORIZONTAL, CHROMA_DC, CHROMA_PLANE>(
        {pred_chroma_v,
         pred_chroma_h,
         {pred_chroma_dc, pred_chroma_dc_top, pred_chroma_dc_left, pred_chroma_dc_128},
         pred_chroma_plane});

// Each entry covers one plane; intra_chroma_sad_cost calls it for Cr and for Cb.
const intra_table<intra_cost, CHROMA_MODES> intra_chroma_cost_tab =
    make_block_table<intra_cost, CHROMA_VERTICAL, CHROMA_HORIZONTAL, CHROMA_DC, CHROMA_PLANE>(
        {intra_chroma_cost<pred_chroma_v>,
         intra_chroma_cost<pred_chroma_h>,
         {intra_chroma_cost<pred_chroma_dc>, intra_chroma_cost<pred_chroma_dc_top>,
          intra_chroma_cost<pred_chroma_dc_left>, intra_chroma_cost<pred_chroma_dc_128>},
         intra_chroma_cost<pred_chroma_plane>});

// Holds addresses of kernel pointers, not the pointers themselves, so a call uses whatever kernel
// the pointer names at that moment.
const intra_table<const intra_predictor*, I16X16_MODES> intra16x16_pred_tab =
    make_block_table<const intra_predictor*, I16X16_VERTICAL, I16X16_HORIZONTAL, I16X16_DC, I16X16_PLANE>(
        {&pred16x16_v,
         &pred16x16_h,
         {&pred16x16_dc, &pred16x16_dc_top, &pred16x16_dc_left, &pred16x16_dc_128},
         &pred16x16_plane});

// A null here means an unavailable mode; the test in intra16x16_sad_cost looks at the slot, not at
// the kernel pointer behind it.
const intra_table<const intra_cost*, I16X16_MODES> intra16x16_cost_tab =
    make_block_table<const intra_cost*, I16X16_VERTICAL, I16X16_HORIZONTAL, I16X16_DC, I16X16_PLANE>(
        {&intra16x16_cost_v,
         &intra16x16_cost_h,
         {&intra16x16_cost_dc, &intra16x16_cost_dc_top, &intra16x16_cost_dc_left, &intra16x16_cost_dc_128},
         &intra16x16_cost_plane});

}  // namespace orbu
