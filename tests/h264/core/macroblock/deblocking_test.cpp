// The deblocking filter against ITU-T H.264 8.7, written out here line by line from the standard, and its boundary
// strengths against the rules of 8.7.2.1 on crafted neighbours.
#include "h264/core/macroblock/deblocking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "h264/core/records/enc_context.h"
#include "h264/kernels/deblock_edges.h"

namespace orbu {
namespace {

// clang-format off
// Table 8-16 and Table 8-17, by index.
constexpr int kAlpha[52] = {0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,4,4,5,6,7,8,9,10,12,13,15,17,20,22,25,28,32,36,40,45,50,56,
                            63,71,80,90,101,113,127,144,162,182,203,226,255,255};
// Alpha and beta are both 0 for every index from 0 to 15. The comparisons in filter_line are
// strict, so no edge changes at those indices.
constexpr int kBeta[52] = {0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2,2,2,3,3,3,3,4,4,4,6,6,7,7,8,8,9,9,10,10,11,11,12,12,13,13,
                           14,14,15,15,16,16,17,17,18,18};
// The row is the strength minus 1, and strength 4 has no row because it is not clipped by tc0. The
// column is the same index that picks alpha. An entry can be 0 where alpha is not, as in row 0
// from index 16 to 22, and a luma edge there moves only by what ap and aq add.
constexpr int kTc0[3][52] = {
    {0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,1,1,1,1,1,1,1,1,1,2,2,2,2,3,3,3,4,4,4,5,6,6,7,8,9,10,11,13},
    {0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,1,1,1,1,1,1,1,1,1,2,2,2,2,3,3,3,4,4,5,5,6,7,8,8,10,11,12,13,15,17},
    {0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,1,1,1,1,1,1,1,1,1,2,2,2,2,3,3,3,4,4,4,5,6,6,7,8,9,10,11,13,14,16,18,20,23,25}};
// clang-format on

int clip3(int low, int high, int v) { return std::min(high, std::max(low, v)); }
int clip1(int v) { return clip3(0, 255, v); }

// 8.7.2.3 and 8.7.2.4 on one line of samples across an edge; `at(i)` is q_i for i >= 0 and p_(-1-i) below.
template <typename At>
void filter_line(At at, int bs, int qp_average, int offset_a, int offset_b, bool chroma) {
    // The offsets can carry the index out of the tables, so it is clamped first: a QP of 43 with
    // an offset of 12 gives 55 and reads entry 51.
    const int index_a = clip3(0, 51, qp_average + offset_a);
    const int index_b = clip3(0, 51, qp_average + offset_b);
    const int alpha = kAlpha[index_a];
    const int beta = kBeta[index_b];
    // `at` yields references into the plane, so all eight samples are read before the first write.
    // The formulas below need the unfiltered values on both sides, and reading q1 or p1 again
    // after a write would change the result.
    const int p0 = at(-1), p1 = at(-2), p2 = at(-3), p3 = at(-4);
    const int q0 = at(0), q1 = at(1), q2 = at(2), q3 = at(3);
    if (bs == 0 || !(std::abs(p0 - q0) < alpha && std::abs(p1 - p0) < beta && std::abs(q1 - q0) < beta)) return;
    // ap and aq tell whether each side is smooth as far as its third sample. They matter for luma
    // only, where they widen the clipping range and decide whether p1 and q1 may change as well.
    const bool ap = std::abs(p2 - p0) < beta;
    const bool aq = std::abs(q2 - q0) < beta;
    if (bs < 4) {
        // Strength 0 has left above and strength 4 is excluded by the branch, so bs - 1 is 0, 1 or
        // 2.
        const int tc0 = kTc0[bs - 1][index_a];
        const int tc = chroma ? tc0 + 1 : tc0 + ap + aq;
        // With p1 = p0 = 100 and q0 = q1 = 108 the sum is 32 - 8 + 4 = 28, which shifts down to 3.
        // If tc is 2, delta becomes 2 and the edge turns into 102 and 106.
        const int delta = clip3(-tc, tc, (((q0 - p0) << 2) + (p1 - q1) + 4) >> 3);
        at(-1) = static_cast<uint8_t>(clip1(p0 + delta));
        at(0) = static_cast<uint8_t>(clip1(q0 - delta));
        // The second sample is limited by tc0, not by tc, so it stays put when tc0 is 0 even
        // though ap holds. No clip to 0..255 is needed: p1 moves towards the mean of p2 and the
        // edge average and cannot pass it.
        if (!chroma && ap)
            at(-2) = static_cast<uint8_t>(p1 + clip3(-tc0, tc0, (p2 + ((p0 + q0 + 1) >> 1) - (p1 << 1)) >> 1));
        if (!chroma && aq)
            at(1) = static_cast<uint8_t>(q1 + clip3(-tc0, tc0, (q2 + ((p0 + q0 + 1) >> 1) - (q1 << 1)) >> 1));
        return;
    }
    // The long filter needs a step well below alpha. With alpha 40 the limit is 12, so a step of
    // 11 qualifies and a step of 12 takes the short filter.
    const bool strong = std::abs(p0 - q0) < (alpha >> 2) + 2;
    // Each side chooses for itself, so p can have three samples rewritten while q has only q0.
    // Chroma takes the short form on both sides and changes nothing beyond p0 and q0.
    if (!chroma && ap && strong) {
        at(-1) = static_cast<uint8_t>((p2 + 2 * p1 + 2 * p0 + 2 * q0 + q1 + 4) >> 3);
        at(-2) = static_cast<uint8_t>((p2 + p1 + p0 + q0 + 2) >> 2);
        at(-3) = static_cast<uint8_t>((2 * p3 + 3 * p2 + p1 + p0 + q0 + 4) >> 3);
    } else {
        at(-1) = static_cast<uint8_t>((2 * p1 + p0 + q1 + 2) >> 2);
    }
    if (!chroma && aq && strong) {
        at(0) = static_cast<uint8_t>((p1 + 2 * p0 + 2 * q0 + 2 * q1 + q2 + 4) >> 3);
        at(1) = static_cast<uint8_t>((p0 + q0 + q1 + q2 + 2) >> 2);
        at(2) = static_cast<uint8_t>((2 * q3 + 3 * q2 + q1 + q0 + p0 + 4) >> 3);
    } else {
        at(0) = static_cast<uint8_t>((2 * q1 + q0 + p1 + 2) >> 2);
    }
}

// The filtering of one macroblock by 8.7: vertical edges left to right, then horizontal edges top to bottom; chroma
// edges lie on the luma edges 0 and 2 and take their strengths.
void reference_filter(uint8_t* origin, int stride, int size, const mb_record& mb, bool chroma, int offset_a,
                      int offset_b) {
    const int own = chroma ? mb.qp.chroma : mb.qp.luma;
    // The order matters. The horizontal edges filter samples that the vertical pass has already
    // changed, so swapping the two would give other values where edges cross.
    for (const int direction : {EDGE_VERTICAL, EDGE_HORIZONTAL}) {
        // Edge 0 is shared with the macroblock to the left or above, and its filtering also
        // rewrites samples there. On the first column or row there is none, so the edge is skipped
        // whatever strengths the record holds.
        const bool has_neighbour = !mb.is(direction == EDGE_VERTICAL ? MB_FLAG_FIRST_COLUMN : MB_FLAG_FIRST_ROW);
        const qp_pair& other = direction == EDGE_VERTICAL ? mb.left_qp : mb.top_qp;
        for (int edge = 0; edge < size / 4; ++edge) {
            if (edge == 0 && !has_neighbour) continue;
            const int luma_edge = chroma ? 2 * edge : edge;
            // Only edge 0 mixes two quantizers, rounding up: 30 and 27 give 58 >> 1 = 29. Inner
            // edges lie within one macroblock and use its own value.
            const int qp = edge == 0 ? (own + (chroma ? other.chroma : other.luma) + 1) >> 1 : own;
            for (int line = 0; line < size; ++line) {
                const int bs = mb.edge_strengths[direction][luma_edge][chroma ? line / 2 : line / 4];
                uint8_t* q0 =
                    direction == EDGE_VERTICAL ? origin + line * stride + 4 * edge : origin + 4 * edge * stride + line;
                const int across = direction == EDGE_VERTICAL ? 1 : stride;
                // The step is 1 across a vertical edge and a full stride across a horizontal one.
                // Negative i therefore reaches the samples left of the edge or above it, including
                // those of the neighbouring macroblock.
                filter_line([&](int i) -> uint8_t& { return q0[i * across]; }, bs, qp, offset_a, offset_b, chroma);
            }
        }
    }
}

// The edge kernels are assignable globals. Both tests that run deblock_mb call this first, so
// their outcome does not hang on what was bound before.
void bind_plain_edge_kernels() {
    deblock_luma_v_mb_edge = deblock_luma_v_mb_edge_c;
    deblock_luma_v_inner = deblock_luma_v_inner_c;
    deblock_luma_h_mb_edge = deblock_luma_h_mb_edge_c;
    deblock_luma_h_inner = deblock_luma_h_inner_c;
    deblock_chroma_v_mb_edge = deblock_chroma_v_mb_edge_c;
    deblock_chroma_v_inner = deblock_chroma_v_inner_c;
    deblock_chroma_h_mb_edge = deblock_chroma_h_mb_edge_c;
    deblock_chroma_h_inner = deblock_chroma_h_inner_c;
}

// A picture of 2x2 macroblocks with a border, its planes filled with gentle noise and steps at block edges, so that
// every filter of 8.7 has something to do.
struct deblocking_scene {
    // The border is 16 samples on each side for luma and 8 for chroma. The tests compare whole
    // planes, so a stray write into it shows up as a difference.
    static constexpr int kPad = 16;
    static constexpr int kStride = 32 + 2 * kPad;
    std::unique_ptr<enc_context> enc = std::make_unique<enc_context>();
    picture pic{};
    std::vector<uint8_t> luma = std::vector<uint8_t>(kStride * (32 + 2 * kPad));
    std::vector<uint8_t> cb = std::vector<uint8_t>(kStride / 2 * (16 + kPad));
    std::vector<uint8_t> cr = std::vector<uint8_t>(kStride / 2 * (16 + kPad));

    // The generator runs on through the three planes, so their contents differ, while the same
    // seed and spread rebuild the same scene.
    explicit deblocking_scene(unsigned seed, int spread) {
        std::mt19937 random(seed);
        for (auto* plane : {&luma, &cb, &cr}) {
            for (size_t i = 0; i < plane->size(); ++i) {
                // Both strides and both borders are multiples of 4, so i % 4 == 0 picks the
                // columns that start a 4x4 block, the q0 side of the vertical edges. Such a sample
                // gets an extra offset of -spread to +spread on top of noise of -4 to +4.
                const int step = (i % 4 == 0) ? static_cast<int>(random() % (2 * spread + 1)) - spread : 0;
                (*plane)[i] = static_cast<uint8_t>(std::clamp(128 + static_cast<int>(random() % 9) - 4 + step, 0, 255));
            }
        }
        // The picture starts inside the border: 16 * 64 + 16 = 1040 for luma, and 8 * 32 + 8 = 264
        // for each chroma plane.
        pic.rec_y = luma.data() + kPad * kStride + kPad;
        pic.rec_u = cb.data() + kPad / 2 * (kStride / 2) + kPad / 2;
        pic.rec_v = cr.data() + kPad / 2 * (kStride / 2) + kPad / 2;
        pic.rec_stride = kStride;
        pic.width = 32;
        pic.height = 32;
        pic.pic_flags = PIC_REFERENCE;
        // The context points at a member of this object, so a scene has to stay where it was
        // built.
        enc->cur_picture = &pic;
    }
};

// Addresses run 0 to 3 over the 2x2 picture. Even ones lie in the first column and those below 2
// in the first row, so address 3 is the one with neighbours on both sides.
mb_record crafted_record(int address, unsigned seed) {
    // The raw generator output is fixed by the C++ standard and braced lists are evaluated left to
    // right, so a seed gives the same record on every toolchain.
    std::mt19937 random(seed);
    mb_record mb{};
    mb.address = address;
    mb.flags =
        (address % 2 == 0 ? uint32_t{MB_FLAG_FIRST_COLUMN} : 0u) | (address < 2 ? uint32_t{MB_FLAG_FIRST_ROW} : 0u);
    // The macroblock's own luma QP is 24 to 43 and its chroma QP 24 to 37. The neighbours' start
    // at 20, so averages at the outer edges usually differ from the inner QP.
    mb.qp = {static_cast<uint8_t>(24 + random() % 20), static_cast<uint8_t>(24 + random() % 14)};
    mb.left_qp = {static_cast<uint8_t>(20 + random() % 28), static_cast<uint8_t>(20 + random() % 18)};
    mb.top_qp = {static_cast<uint8_t>(20 + random() % 28), static_cast<uint8_t>(20 + random() % 18)};
    for (auto& direction : mb.edge_strengths) {
        for (auto& edge : direction) {
            for (uint8_t& bs : edge) bs = static_cast<uint8_t>(random() % 4);
        }
    }
    // A macroblock edge is either strong all along or not at all.
    for (const int direction : {EDGE_VERTICAL, EDGE_HORIZONTAL}) {
        // Strength 4 goes to edge 0 only. Inner edges keep their draws of 0 to 3.
        if (random() % 2)
            std::fill(std::begin(mb.edge_strengths[direction][0]), std::end(mb.edge_strengths[direction][0]), 4);
    }
    return mb;
}

TEST(Deblocking, FiltersEveryEdgeAsTheStandardDoes) {
    bind_plain_edge_kernels();
    const struct {
        int offset_a;
        int offset_b;
        int spread;
    } cases[] = {{0, 0, 6}, {0, 0, 30}, {-6, 4, 12}, {12, 12, 40}, {-12, -12, 4}};
    // The 5 parameter sets and the 4 addresses have no common factor, so 40 seeds pair each set
    // with each address exactly twice.
    int filtered = 0;
    for (unsigned seed = 0; seed < 40; ++seed) {
        const auto& c = cases[seed % std::size(cases)];
        deblocking_scene scene(seed, c.spread);
        scene.enc->slice.filter_offset_a = c.offset_a;
        scene.enc->slice.filter_offset_b = c.offset_b;
        const int address = static_cast<int>(seed % 4);
        const mb_record mb = crafted_record(address, seed);

        // The copies are taken before anything is filtered. The reference works on them and
        // deblock_mb on the scene itself.
        std::vector<uint8_t> luma = scene.luma;
        std::vector<uint8_t> cb = scene.cb;
        std::vector<uint8_t> cr = scene.cr;
        const int x = 16 * (address % 2);
        const int y = 16 * (address / 2);
        // For address 3, x and y are 16: luma starts at 32 * 64 + 32 = 2080 and chroma at 16 * 32
        // + 16 = 528.
        const int luma_at = (deblocking_scene::kPad + y) * deblocking_scene::kStride + deblocking_scene::kPad + x;
        const int chroma_at =
            (deblocking_scene::kPad + y) / 2 * (deblocking_scene::kStride / 2) + (deblocking_scene::kPad + x) / 2;
        reference_filter(luma.data() + luma_at, deblocking_scene::kStride, 16, mb, false, c.offset_a, c.offset_b);
        reference_filter(cb.data() + chroma_at, deblocking_scene::kStride / 2, 8, mb, true, c.offset_a, c.offset_b);
        reference_filter(cr.data() + chroma_at, deblocking_scene::kStride / 2, 8, mb, true, c.offset_a, c.offset_b);

        // This has to stand before deblock_mb, while the scene is still unfiltered. A seed counts
        // only if the reference changed both luma and Cb.
        filtered += luma != scene.luma && cb != scene.cb;
        deblock_mb(*scene.enc, mb);
        ASSERT_EQ(scene.luma, luma) << "seed " << seed;
        ASSERT_EQ(scene.cb, cb) << "seed " << seed;
        ASSERT_EQ(scene.cr, cr) << "seed " << seed;
    }
    EXPECT_GT(filtered, 30);  // the scenes give the filters work
}

TEST(Deblocking, LeavesEdgesAloneBelowTheThresholdsAndInPicturesNobodySees) {
    bind_plain_edge_kernels();
    {
        // QP 15 with offsets 0: indexA is at most 15, where alpha is 0.
        deblocking_scene scene(1, 10);
        // Address 3 has neighbours on both sides, so no edge is skipped for want of one and the
        // thresholds alone decide.
        mb_record mb = crafted_record(3, 1);
        mb.qp = mb.left_qp = mb.top_qp = {15, 15};
        const std::vector<uint8_t> before = scene.luma;
        deblock_mb(*scene.enc, mb);
        EXPECT_EQ(scene.luma, before);
    }
    {
        // Not a reference, and nobody asked for the reconstruction.
        deblocking_scene scene(2, 10);
        // The QPs here are the usual ones of 20 and more, so it is the cleared flags that must
        // keep the picture unchanged.
        scene.pic.pic_flags = 0;
        const std::vector<uint8_t> before = scene.luma;
        deblock_mb(*scene.enc, crafted_record(3, 2));
        EXPECT_EQ(scene.luma, before);
    }
}

// Boundary strengths.

struct strength_scene {
    // The lists hold the same two pictures in opposite order, so index 0 of list 1 and index 1 of
    // list 0 both mean refs[1]. A comparison by index instead of by picture would fail the cases
    // below.
    std::unique_ptr<enc_context> enc = std::make_unique<enc_context>();
    picture refs[2]{};
    mb_record p_mb{};
    mb_record q_mb{};

    strength_scene() {
        enc->lists.ref_list0[0] = &refs[0];
        enc->lists.ref_list0[1] = &refs[1];
        enc->lists.ref_list1[0] = &refs[1];
        enc->lists.ref_list1[1] = &refs[0];
        p_mb.flags = q_mb.flags = MB_FLAG_INTER;
    }
};

// By default the block predicts from list 0 alone. Its coefficient count stays at zero, so between
// inter macroblocks the motion decides the strength.
mv_entry moving(int ref0, motion_vector mv0, int ref1 = NO_REFERENCE, motion_vector mv1 = {}) {
    mv_entry e{};
    e.motion[LIST_0].ref = static_cast<int8_t>(ref0);
    e.motion[LIST_0].mv = mv0;
    e.motion[LIST_1].ref = static_cast<int8_t>(ref1);
    e.motion[LIST_1].mv = mv1;
    return e;
}

TEST(BoundaryStrength, FollowsTheRulesOfTheStandard) {
    strength_scene s;
    // Vectors are in quarter samples and a difference of 4 in either component counts. In the last
    // case the direct pairing is 8 apart, and the crossed one compares {0, 0} with {4, 0}, which
    // is 4 apart, so the strength is 1.
    const struct {
        const char* what;
        mv_entry p;
        mv_entry q;
        int bs;
    } cases[] = {
        {"same reference, 4 quarter samples apart", moving(0, {4, 0}), moving(0, {0, 0}), 1},
        {"same reference, 3 apart", moving(0, {3, 0}), moving(0, {0, 0}), 0},
        {"vertically 4 apart", moving(0, {0, -4}), moving(0, {0, 0}), 1},
        {"vertically 3 apart", moving(0, {0, 3}), moving(0, {0, 0}), 0},
        {"other reference picture", moving(1, {0, 0}), moving(0, {0, 0}), 1},
        {"same picture through the other list", moving(NO_REFERENCE, {}, 0, {1, 1}), moving(1, {0, 0}), 0},
        {"one vector against two", moving(0, {0, 0}, 0, {0, 0}), moving(0, {0, 0}), 1},
        {"two pictures, pairs by picture", moving(0, {0, 0}, 0, {8, 8}), moving(1, {0, 0}, 1, {8, 8}), 1},
        {"two pictures, crossed lists", moving(0, {0, 0}, 0, {8, 8}), moving(1, {8, 8}, 1, {0, 0}), 0},
        {"one picture twice, the crossed pairing holds", moving(0, {0, 0}, 1, {8, 0}), moving(0, {8, 0}, 1, {0, 0}), 0},
        {"one picture twice, neither pairing holds", moving(0, {0, 0}, 1, {8, 0}), moving(0, {8, 0}, 1, {4, 0}), 1},
    };
    for (const auto& c : cases) {
        // The q side, the current block, comes before its p neighbour in the arguments.
        EXPECT_EQ(deblock_bs_edge(*s.enc, s.q_mb, c.q, &s.p_mb, &c.p, EDGE_VERTICAL), c.bs) << c.what;
    }

    // The motion is identical on both sides, so the 2 can come only from the coefficient on the p
    // side.
    mv_entry coded = moving(0, {0, 0});
    coded.coeff_count = 1;
    const mv_entry still = moving(0, {0, 0});
    EXPECT_EQ(deblock_bs_edge(*s.enc, s.q_mb, still, &s.p_mb, &coded, EDGE_HORIZONTAL), 2);
    EXPECT_EQ(deblock_bs_edge(*s.enc, s.q_mb, still, nullptr, nullptr, EDGE_HORIZONTAL), 0);

    s.p_mb.flags = MB_FLAG_INTRA;
    EXPECT_EQ(deblock_bs_edge(*s.enc, s.q_mb, still, &s.p_mb, &still, EDGE_HORIZONTAL), 4);
    // Passing one record as both sides marks the edge as an inner one, and intra then gives 3
    // instead of 4.
    EXPECT_EQ(deblock_bs_edge(*s.enc, s.p_mb, still, &s.p_mb, &still, EDGE_HORIZONTAL), 3) << "inner edge";
    s.q_mb.flags |= MB_FLAG_FIELD;
    EXPECT_EQ(deblock_bs_edge(*s.enc, s.q_mb, still, &s.p_mb, &still, EDGE_HORIZONTAL), 3) << "field, horizontal";
    EXPECT_EQ(deblock_bs_edge(*s.enc, s.q_mb, still, &s.p_mb, &still, EDGE_VERTICAL), 4) << "field, vertical";

    // Field macroblocks count field rows: two of them are already too far.
    s.p_mb.flags = MB_FLAG_INTER;
    // q still carries the field flag from above. In the frame cases a vertical distance of 3 gives
    // 0, while here 2 already gives 1.
    const mv_entry down2 = moving(0, {0, 2});
    EXPECT_EQ(deblock_bs_edge(*s.enc, s.q_mb, still, &s.p_mb, &down2, EDGE_VERTICAL), 1);
}

TEST(BoundaryStrength, OfAnIntraMacroblockIsStrongAtItsNeighboursOnly) {
    auto enc = std::make_unique<enc_context>();
    mb_record current{};
    mb_record left{};
    enc->mb.record = &current;
    // Neither record is given an intra flag: the call itself stands for an intra current
    // macroblock, and the left one only has to exist. The pointer above is not set, which leaves
    // the top edge at 0.
    enc->mb.neighbours.picture_left = &left;
    deblock_bs_intra(*enc);
    for (int along = 0; along < 4; ++along) {
        EXPECT_EQ(current.edge_strengths[EDGE_VERTICAL][0][along], 4);
        EXPECT_EQ(current.edge_strengths[EDGE_HORIZONTAL][0][along], 0) << "no macroblock above";
        for (int edge = 1; edge < 4; ++edge) {
            EXPECT_EQ(current.edge_strengths[EDGE_VERTICAL][edge][along], 3);
            EXPECT_EQ(current.edge_strengths[EDGE_HORIZONTAL][edge][along], 3);
        }
    }
}

// A skipped P macroblock beside an intra one: strong on that edge, nothing inside.
TEST(BoundaryStrength, OfASkippedMacroblockIsStrongOnlyTowardsIntra) {
    auto enc = std::make_unique<enc_context>();
    picture ref{};
    enc->lists.ref_list0[0] = &ref;
    enc->slice.slice_type = SLICE_P;
    mb_record current{};
    mb_record left{};
    mb_record top{};
    current.flags = MB_FLAG_INTER | MB_FLAG_SKIPPED;
    left.flags = MB_FLAG_INTRA;
    top.flags = MB_FLAG_INTER;
    for (mb_record* mb : {&current, &top}) {
        for (mv_entry& block : mb->blocks) block = moving(0, {0, 0});
    }
    // This block touches the current macroblock's top edge at its third quarter. Its vector is 16
    // quarter samples off the others, so only position 2 of that edge gets strength 1.
    top.blocks[block_at(2, 3)].motion[LIST_0].mv = motion_vector{0, 16};
    enc->mb.record = &current;
    enc->mb.neighbours.picture_left = &left;
    enc->mb.neighbours.picture_top = &top;
    deblock_bs_inter(*enc);
    for (int along = 0; along < 4; ++along) {
        EXPECT_EQ(current.edge_strengths[EDGE_VERTICAL][0][along], 4);
        EXPECT_EQ(current.edge_strengths[EDGE_HORIZONTAL][0][along], along == 2 ? 1 : 0);
        for (int edge = 1; edge < 4; ++edge) {
            EXPECT_EQ(current.edge_strengths[EDGE_VERTICAL][edge][along], 0);
            EXPECT_EQ(current.edge_strengths[EDGE_HORIZONTAL][edge][along], 0);
        }
    }
}

}  // namespace
}  // namespace orbu
