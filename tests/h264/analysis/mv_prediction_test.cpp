// Vector prediction on crafted neighbourhoods, checked against the rules of 8.4.1 worked out by hand.
#include "h264/analysis/mv_prediction.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "h264/core/records/enc_context.h"

namespace orbu {
namespace {

// Builds small macroblock surroundings by hand and checks the predicted vectors, references and
// clip limits against literal results. The first tests wire up to four neighbour entries into a
// macroblock context and ask for median, 16x8, 8x16 and skip predictions. The direct, clipping and
// chroma offset tests use an encoder scene whose pictures, reference lists and co-located data
// they adjust before each call. Both fixtures hand out pointers to their own members, so a fixture
// has to stay where it was built for as long as it is used.
struct neighbour {
    // Negative means that the neighbour exists but has no motion, as an intra block does. A
    // neighbour that does not exist is an empty optional instead, and prediction treats the two
    // differently.
    int ref;
    motion_vector mv;
};
using maybe = std::optional<neighbour>;

mv_entry entry_of(const neighbour& n, int list = LIST_0) {
    mv_entry e{};
    // A zeroed entry would claim reference 0 in both lists, so each list is first marked unused
    // and then the requested one is filled in.
    for (list_motion& m : e.motion) m.ref = NO_REFERENCE;
    e.motion[list].ref = static_cast<int8_t>(n.ref);
    e.motion[list].mv = n.ref >= 0 ? n.mv : motion_vector{};
    return e;
}

// The neighbours A, B, C and D of the macroblock's blocks on its top and left edges, as the macroblock set-up points
// them: A to the left of blocks 0, 2, 8, 10; B above 0, 1, 4, 5; C above-right of 5; D above-left of 0.
struct neighbourhood {
    // The context below points at these four entries. A copied neighbourhood would still point at
    // the entries of the object it was copied from.
    mv_entry a{}, b{}, c{}, d{};
    mb_context mb{};

    neighbourhood(maybe left, maybe top, maybe top_right, maybe top_left, int list = LIST_0) {
        if (left) a = entry_of(*left, list);
        if (top) b = entry_of(*top, list);
        if (top_right) c = entry_of(*top_right, list);
        if (top_left) d = entry_of(*top_left, list);
        // One entry serves the whole edge, so block 0 and block 8 see the same A. Null marks the
        // neighbour as unavailable, whatever the unused entry holds.
        for (const int block : {0, 2, 8, 10}) mb.blocks[block].left = left ? &a : nullptr;
        for (const int block : {0, 1, 4, 5}) mb.blocks[block].top = top ? &b : nullptr;
        mb.blocks[5].top_right = top_right ? &c : nullptr;
        mb.blocks[0].top_left = top_left ? &d : nullptr;
    }
};

// When one neighbour alone has the wanted reference, its vector is taken; otherwise the median is,
// with missing or intra neighbours as (0, 0). For "two, both with it" that gives median(2, 8, 0) =
// 2 and median(6, -4, 0) = 0. A on its own is returned even with another reference, while B on its
// own must match.
TEST(VectorPrediction, MedianFollowsTheCasesOfTheStandard) {
    const struct {
        const char* what;
        maybe a, b, c, d;
        motion_vector expected;
    } cases[] = {
        {"no neighbour", {}, {}, {}, {}, {0, 0}},
        {"only A, other reference", neighbour{2, {7, -9}}, {}, {}, {}, {7, -9}},
        {"only B, other reference", {}, neighbour{1, {7, -9}}, {}, {}, {0, 0}},
        {"only B, same reference", {}, neighbour{0, {7, -9}}, {}, {}, {7, -9}},
        {"only C, other reference", {}, {}, neighbour{1, {7, -9}}, {}, {0, 0}},
        {"only D, other reference", {}, {}, {}, neighbour{1, {7, -9}}, {0, 0}},
        {"two, one with the reference", neighbour{1, {5, 5}}, neighbour{0, {-3, 8}}, {}, {}, {-3, 8}},
        {"two, both with it", neighbour{0, {2, 6}}, neighbour{0, {8, -4}}, {}, {}, {2, 0}},
        {"three, none with it", neighbour{1, {1, 9}}, neighbour{2, {4, -2}}, neighbour{3, {-6, 3}}, {}, {1, 3}},
        {"three, one with it", neighbour{1, {1, 9}}, neighbour{2, {4, -2}}, neighbour{0, {-6, 3}}, {}, {-6, 3}},
        {"an intra neighbour counts as (0, 0)",
         neighbour{-1, {}},
         neighbour{0, {4, 4}},
         neighbour{0, {8, 8}},
         {},
         {4, 4}},
        {"D stands in for a missing C", neighbour{0, {1, 1}}, neighbour{0, {3, 3}}, {}, neighbour{0, {9, 9}}, {3, 3}},
        {"C is taken before D",
         neighbour{0, {1, 1}},
         neighbour{0, {3, 3}},
         neighbour{0, {2, 2}},
         neighbour{0, {9, 9}},
         {2, 2}},
    };
    for (const auto& c : cases) {
        const neighbourhood n(c.a, c.b, c.c, c.d);
        EXPECT_EQ(mvp_median(n.mb, 16, LIST_0, 0, 0), c.expected) << c.what;
    }
}

TEST(VectorPrediction, ReadsOnlyTheRequestedList) {
    // The left block carries its vector in list 1 and NO_REFERENCE in list 0, so reading the wrong
    // list would swap the two results below.
    const neighbourhood n(neighbour{0, {4, 4}}, {}, {}, {}, LIST_1);
    EXPECT_EQ(mvp_median(n.mb, 16, LIST_1, 0, 0), (motion_vector{4, 4}));
    // In list 0 the left block has no motion: an available neighbour with (0, 0).
    EXPECT_EQ(mvp_median(n.mb, 16, LIST_0, 0, 0), (motion_vector{0, 0}));
}

TEST(VectorPrediction, HalvesTakeTheirDirectionalNeighbourWhenItSharesTheReference) {
    const neighbour left{0, {-12, 4}};
    const neighbour top{1, {20, 8}};
    const neighbour top_right{0, {6, -6}};
    const neighbour top_left{1, {-2, 10}};
    const neighbourhood n(left, top, top_right, top_left);
    // For reference 0 both A and C match, so the median decides: of (-12, 20, 6) and (4, 8, -6).
    const motion_vector median0{6, 4};
    // The arguments after the list are the reference and the first block of the partition. B uses
    // reference 1, so asking for 1 takes B directly, and the next call with reference 0 falls back
    // to the median.
    EXPECT_EQ(mvp_16x8(n.mb, LIST_0, 1, 0), top.mv);  // upper half: B
    EXPECT_EQ(mvp_16x8(n.mb, LIST_0, 0, 0), median0);
    EXPECT_EQ(mvp_16x8(n.mb, LIST_0, 0, 8), left.mv);       // lower half: A
    EXPECT_EQ(mvp_8x16(n.mb, LIST_0, 0, 0), left.mv);       // left half: A
    EXPECT_EQ(mvp_8x16(n.mb, LIST_0, 0, 4), top_right.mv);  // right half: C of block 5

    // Without C the right half looks at D of block 4.
    neighbourhood no_c(left, top, {}, top_left);
    // The constructor sets D for block 0 alone, so block 4 gets its own entry here. It is a named
    // local because the context keeps its address until the call below.
    mv_entry d_of_4 = entry_of({1, {30, -30}});
    no_c.mb.blocks[4].top_left = &d_of_4;
    EXPECT_EQ(mvp_8x16(no_c.mb, LIST_0, 1, 4), (motion_vector{30, -30}));
}

// Still means a zero vector on reference 0; a zero vector on reference 1 does not force the result
// to zero. For "both moving", the median of (4, 4), (12, -8) and (40, 0) is (12, 0).
TEST(VectorPrediction, SkipVectorIsZeroNextToAStillBlockOrAnEdge) {
    const neighbour moving{0, {12, -8}};
    const neighbour still{0, {0, 0}};
    const struct {
        const char* what;
        maybe a, b, c;
        motion_vector expected;
    } cases[] = {
        {"left missing", {}, moving, moving, {0, 0}},
        {"top missing", moving, {}, moving, {0, 0}},
        {"top still on reference 0", neighbour{0, {20, 20}}, still, neighbour{0, {20, 20}}, {0, 0}},
        {"left still on reference 0", still, moving, moving, {0, 0}},
        {"both moving: the median", neighbour{0, {4, 4}}, moving, neighbour{0, {40, 0}}, {12, 0}},
        {"still but on another reference: the median", neighbour{1, {0, 0}}, moving, moving, {12, -8}},
    };
    for (const auto& c : cases) {
        const neighbourhood n(c.a, c.b, c.c, {});
        EXPECT_EQ(mvp_pskip(n.mb), c.expected) << c.what;
        // The predicate must accept the skip vector on reference 0 of list 0, and must refuse it
        // once the vector, the reference or the list differs.
        EXPECT_TRUE(mvp_is_pskip(n.mb, 0, LIST_0, c.expected)) << c.what;
        EXPECT_FALSE(mvp_is_pskip(n.mb, 0, LIST_0, c.expected + motion_vector{1, 0})) << c.what;
        EXPECT_FALSE(mvp_is_pskip(n.mb, 1, LIST_0, c.expected)) << c.what;
        EXPECT_FALSE(mvp_is_pskip(n.mb, 0, LIST_1, c.expected)) << c.what;
    }
}

// An encoder with a B picture at order count 2 between list 0 pictures at 0 and -2 and a list-1 picture at 4.
struct direct_scene {
    std::unique_ptr<enc_context> enc = std::make_unique<enc_context>();
    picture current{}, past{}, older{}, future{};
    // One element is enough because the scene's macroblock address is 0. A test that sets another
    // address needs a larger array.
    mb_info colocated[1]{};
    mb_record record{};
    mv_entry a{}, b{}, c{};

    direct_scene(bool spatial) {
        enc_context& e = *enc;
        current.poc = 2;
        past.poc = 0;
        older.poc = -2;
        future.poc = 4;
        future.mb_infos = colocated;
        e.cur_picture = &current;
        e.lists.ref_list0[0] = &past;
        e.lists.ref_list0[1] = &older;
        e.lists.ref_list1[0] = &future;
        e.slice.direct_spatial_mv_pred_flag = spatial;
        e.mb.address = 0;
        e.mb.record = &record;
        // The neighbours are available but without motion until a test calls set(). Left zeroed,
        // they would count as using reference 0 in both lists.
        for (mv_entry* n : {&a, &b, &c}) {
            for (list_motion& m : n->motion) m.ref = NO_REFERENCE;
        }
        e.mb.blocks[0].left = &a;
        e.mb.blocks[0].top = &b;
        e.mb.blocks[5].top_right = &c;
        // A reference of -1 makes the co-located quadrants intra, so a temporal test has to fill
        // in the corners that it wants to scale.
        for (int8_t& ref : colocated[0].corner_refs) ref = -1;
    }
    // Touches one list and leaves the other as it was, so a neighbour can be given motion in both
    // lists by two calls.
    void set(mv_entry& n, int list, int ref, motion_vector mv) {
        n.motion[list].ref = static_cast<int8_t>(ref);
        n.motion[list].mv = mv;
    }
};

// With no reference found in either list, both references become 0 and the vectors zero, instead
// of the block being left without motion.
TEST(DirectPrediction, SpatialWithoutNeighbourMotionIsZeroOnReferenceZero) {
    direct_scene s(true);
    const direct_spatial_refs refs = mvp_direct_spatial_refs(s.enc->mb);
    EXPECT_TRUE(refs.direct_zero);
    for (int block = 0; block < LUMA_BLOCKS; ++block) {
        EXPECT_EQ(mvp_direct(*s.enc, block), (partition_motion{{0, 0}, {{0, 0}, {0, 0}}})) << block;
    }
}

TEST(DirectPrediction, SpatialTakesTheSmallestReferencesAndStopsOnAStationaryQuadrant) {
    direct_scene s(true);
    // List 0 offers references 1, 0 and 0, so 0 is chosen; list 1 offers 2 alone. Unused entries
    // must not take part in the minimum, or their negative value would win.
    s.set(s.a, LIST_0, 1, {8, 8});
    s.set(s.b, LIST_0, 0, {12, -4});
    s.set(s.c, LIST_0, 0, {4, 0});
    s.set(s.c, LIST_1, 2, {-6, 2});
    const direct_spatial_refs refs = mvp_direct_spatial_refs(s.enc->mb);
    EXPECT_FALSE(refs.direct_zero);
    EXPECT_EQ(refs.ref[LIST_0], 0);
    EXPECT_EQ(refs.ref[LIST_1], 2);

    // Block 5 stands for quadrant 1; its co-located block is still.
    s.colocated[0].zero_motion_mask = 1 << 5;
    // B and C both match reference 0, so the median applies: median(8, 12, 4) = 8 and median(8,
    // -4, 0) = 0.
    const motion_vector median0 = mvp_median(s.enc->mb, 16, LIST_0, 0, 0);
    EXPECT_EQ(median0, (motion_vector{8, 0}));
    const motion_vector median1{-6, 2};  // only C uses list 1, with reference 2
    for (int quadrant = 0; quadrant < QUADRANTS; ++quadrant) {
        // The last block of the quadrant is asked for, so quadrant 1 is queried through block 7
        // although the mask has bit 5 set. This shows that the corner block answers for its whole
        // quadrant.
        const partition_motion m = mvp_direct(*s.enc, first_block_of(quadrant) + 3);
        EXPECT_EQ(m.ref[LIST_0], 0);
        EXPECT_EQ(m.ref[LIST_1], 2);
        EXPECT_EQ(m.mv[LIST_0], quadrant == 1 ? motion_vector{} : median0) << quadrant;
        EXPECT_EQ(m.mv[LIST_1], median1) << quadrant;  // a reference above 0 ignores the co-located block
    }
}

TEST(DirectPrediction, TemporalScalesTheColocatedVectorByPictureDistance) {
    direct_scene s(false);
    s.colocated[0].corner_refs[2] = 0;
    s.colocated[0].corner_mvs[2] = motion_vector{6, -3};
    s.current.poc = 1;
    s.future.poc = 2;  // tb = 1, td = 2: scale 128
    // The list 0 vector is (128 * 6 + 128) >> 8 = 3 and (128 * -3 + 128) >> 8 = -1, where the
    // shift rounds down. List 1 gets that less the co-located vector: (3 - 6, -1 + 3) = (-3, 2).
    EXPECT_EQ(mvp_direct(*s.enc, 8), (partition_motion{{0, 0}, {{3, -1}, {-3, 2}}}));
    // An intra co-located quadrant gives references 0 and vectors (0, 0).
    EXPECT_EQ(mvp_direct(*s.enc, 0), (partition_motion{{0, 0}, {{0, 0}, {0, 0}}}));

    // The co-located reference index is kept, and its picture sets the distances: tb = 3, td = 4.
    s.colocated[0].corner_refs[3] = 1;
    s.colocated[0].corner_mvs[3] = motion_vector{16, 8};
    s.current.poc = 1;
    s.future.poc = 2;
    s.older.poc = -2;
    // tx = (16384 + 2) / 4 = 4096; scale = (3 * 4096 + 32) >> 6 = 192; (192 * 16 + 128) >> 8 = 12, (192 * 8 + 128) >> 8
    // = 6.
    EXPECT_EQ(mvp_direct(*s.enc, 12), (partition_motion{{1, 0}, {{12, 6}, {-4, -2}}}));
}

TEST(DirectPrediction, TemporalWithBothReferencesAtOneDistanceKeepsTheColocatedVector) {
    // A repeated picture number can put the list-1 picture first in list 0 too: td = 0.
    direct_scene s(false);
    // Both references now have order count 4. The scale divides by td, so this case has to bypass
    // the scaling: list 0 takes the co-located vector whole and list 1 gets zero.
    s.enc->lists.ref_list0[0] = &s.future;
    s.colocated[0].corner_refs[0] = 0;
    s.colocated[0].corner_mvs[0] = motion_vector{-10, 6};
    EXPECT_EQ(mvp_direct(*s.enc, 0), (partition_motion{{0, 0}, {{-10, 6}, {0, 0}}}));
}

TEST(VectorClip, KeepsASixteenBlockWithinTheMarginOfThePicture) {
    direct_scene s(true);
    s.current.width = 64;
    s.current.height = 48;
    mb_context& mb = s.enc->mb;
    mb.x = mb.y = 0;
    // Vectors are in quarter samples, and the block may start up to 19 samples outside the
    // picture: -4 * (0 + 19) = -76. The limits move with the macroblock's position.
    EXPECT_EQ(mv_clip(*s.enc, {-200, -200}), (motion_vector{-76, -76}));
    EXPECT_EQ(mv_clip(*s.enc, {-75, 300}), (motion_vector{-75, 4 * (48 + 19 - 16)}));
    mb.x = 48;
    mb.y = 32;
    // On the far side the limit is 4 * (64 + 19 - 16 - 48) = 76, because the block's own 16
    // samples count too.
    EXPECT_EQ(mv_clip(*s.enc, {200, 200}), (motion_vector{76, 76}));
    EXPECT_EQ(mv_clip(*s.enc, {-400, -400}), (motion_vector{-4 * (48 + 19), -4 * (32 + 19)}));
}

// The offset is -2 from a top field to a bottom one, 2 the other way and 0 for equal parity. In
// the two field picture rows the macroblock flags name the opposite parity, so reading them
// instead of the picture's would change the result.
TEST(VectorClip, ChromaOffsetOnlyBetweenFieldsOfOppositeParity) {
    direct_scene s(true);
    picture top{}, bottom{};
    top.pic_flags = PIC_FIELD | PIC_TOP_FIELD;
    bottom.pic_flags = PIC_FIELD | PIC_BOTTOM_FIELD;
    s.enc->lists.ref_list0[0] = &top;
    s.enc->lists.ref_list0[1] = &bottom;
    const struct {
        uint32_t picture_flags;
        uint32_t mb_flags;
        int to_top, to_bottom;
    } cases[] = {
        {0, 0, 0, 0},                                                                // frame macroblock
        {PIC_FIELD | PIC_TOP_FIELD, MB_FLAG_FIELD | MB_FLAG_BOTTOM_OF_PAIR, 0, -2},  // the picture's parity counts
        {PIC_FIELD | PIC_BOTTOM_FIELD, MB_FLAG_FIELD | MB_FLAG_TOP_OF_PAIR, 2, 0},
        {0, MB_FLAG_FIELD | MB_FLAG_TOP_OF_PAIR, 0, -2},  // a field macroblock of a frame: its place in the pair
        {0, MB_FLAG_FIELD | MB_FLAG_BOTTOM_OF_PAIR, 2, 0},
    };
    for (const auto& c : cases) {
        // Both flag words are overwritten for each row, so nothing carries over from the row
        // before.
        s.current.pic_flags = c.picture_flags;
        s.record.flags = c.mb_flags;
        EXPECT_EQ(mv_field_chroma_offset(*s.enc, LIST_0, 0), c.to_top) << c.picture_flags << " " << c.mb_flags;
        EXPECT_EQ(mv_field_chroma_offset(*s.enc, LIST_0, 1), c.to_bottom) << c.picture_flags << " " << c.mb_flags;
    }
}

}  // namespace
}  // namespace orbu
