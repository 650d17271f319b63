// The combing detector, the picture structure decision and the co-located conversions, on drawn pictures.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "h264/core/prediction/field_coding.h"
#include "h264/core/records/enc_context.h"

namespace {

using namespace orbu;

// Draws small luma pictures in memory and runs the field coding functions on them. A drawn_picture
// owns its samples and macroblock records, and its pic points into both vectors and at itself, so
// a copy would still point into the object it was copied from. The decision tests pass pic
// together with a context from encoder_with, then read the returned flags and the is_field marks
// left in infos. The co-located test links a frame and two fields by hand and converts to fields
// first, because the conversion back reads what the first one wrote.
struct drawn_picture {
    std::vector<uint8_t> luma;
    std::vector<mb_info> infos;
    picture pic{};

    drawn_picture(int width_mbs, int height_mbs) {
        pic.width = MB_SIZE * width_mbs;
        pic.height = MB_SIZE * height_mbs;
        pic.src_stride = pic.width;
        pic.mb_count = width_mbs * height_mbs;
        // Flat grey has no combing, so a test finds just the pairs that it draws.
        luma.assign(size_t(pic.width) * pic.height, 128);
        infos.assign(size_t(pic.mb_count), mb_info{});
        pic.src_y = luma.data();
        pic.mb_infos = infos.data();
        pic.frame = &pic;
    }
    uint8_t& at(int x, int y) { return luma[size_t(y) * pic.width + x]; }
    // Lines of 100 and 160 alternate within the macroblock pair (k, c).
    void comb_pair(int k, int c) {
        for (int y = 32 * k; y < 32 * k + 32; ++y) {
            for (int x = 16 * c; x < 16 * c + 16; ++x) at(x, y) = (y & 1) ? 160 : 100;
        }
    }
    int flagged() const {
        int n = 0;
        for (const mb_info& info : infos) n += info.is_field;
        return n;
    }
};

// The callers dereference the returned pointer inside the call, where the temporary lives to the
// end of the full expression. A reference kept beyond that statement would dangle.
std::unique_ptr<enc_context> encoder_with(uint32_t features, int quality = 5) {
    auto enc = std::make_unique<enc_context>();
    enc->params.Feature = features;
    enc->params.Quality = quality;
    return enc;
}

constexpr uint32_t kAdaptive = FEATURE_FIELD_CODING | FEATURE_PICTURE_ADAPTIVE;

TEST(FieldCombing, CountsLinesThatStickOutFromBothNeighbours) {
    drawn_picture d(1, 2);
    EXPECT_FALSE(field_combing_count(d.pic.src_y, d.pic.src_stride));
    // 32 positions of 464 reach the threshold, 31 do not; rows 0, 30 and 31 only serve as neighbours.
    for (int x = 0; x < 16; ++x) d.at(x, 30) = d.at(x, 0) = 255;
    EXPECT_FALSE(field_combing_count(d.pic.src_y, d.pic.src_stride));
    for (int x = 0; x < 16; ++x) d.at(x, 5) = d.at(x, 9) = 149;  // differences of 21: 441 > 400
    EXPECT_TRUE(field_combing_count(d.pic.src_y, d.pic.src_stride));
    d.at(3, 9) = 148;  // 400 is not above the limit
    EXPECT_FALSE(field_combing_count(d.pic.src_y, d.pic.src_stride));
}

TEST(FieldDecision, FollowsTheFeatureBits) {
    drawn_picture d(3, 4);
    for (int k = 0; k < 2; ++k) d.comb_pair(k, 1);
    EXPECT_EQ(field_decide_picture(d.pic, *encoder_with(0)), 0u);
    EXPECT_EQ(field_decide_picture(d.pic, *encoder_with(FEATURE_FIELD_CODING)), uint32_t{PIC_FIELD_PAIR});
    EXPECT_EQ(d.flagged(), 0);
    // A macroblock-adaptive frame keeps the flags of both macroblocks of each combed pair, in pair order.
    EXPECT_EQ(field_decide_picture(d.pic, *encoder_with(FEATURE_FIELD_CODING | FEATURE_MACROBLOCK_ADAPTIVE)),
              uint32_t{PIC_MB_ADAPTIVE});
    EXPECT_EQ(d.flagged(), 4);
    // Pair order puts both macroblocks of a pair side by side: pair (k, c) has the indices 2 * (3
    // * k + c) and the next one. Column 1 gives 2 and 3 in the first pair row, 8 and 9 in the
    // second; raster order would give 1, 4, 7 and 10.
    EXPECT_TRUE(d.infos[2].is_field && d.infos[3].is_field && d.infos[8].is_field && d.infos[9].is_field);
}

TEST(FieldDecision, ChoosesFieldsAboveTheShareOfCombedPairsAndLeavesNoFlags) {
    // 1350 macroblocks: more than 101 combed pairs make a field pair.
    for (const auto& [pairs, expected] : {std::pair{101, 0u}, std::pair{102, uint32_t{PIC_FIELD_PAIR}}}) {
        drawn_picture d(45, 30);
        // The pairs fill the picture row by row: the last of 102 has i = 101 and lands in pair row
        // 2, column 11.
        for (int i = 0; i < pairs; ++i) d.comb_pair(i / 45, i % 45);
        EXPECT_EQ(field_decide_picture(d.pic, *encoder_with(kAdaptive)), expected) << pairs;
        // A plain frame with field flags would get the field scan in combed macroblocks.
        EXPECT_EQ(d.flagged(), 0) << pairs;
    }
}

TEST(FieldDecision, AGradientIsAFrame) {
    drawn_picture d(2, 2);
    for (int y = 0; y < 32; ++y) {
        // The largest value is 4 * 31 + 31 = 155, so nothing wraps. A line lies 4 above one
        // neighbour and 4 below the other, so it sticks out from neither.
        for (int x = 0; x < 32; ++x) d.at(x, y) = uint8_t(4 * y + x);
    }
    EXPECT_EQ(field_decide_picture(d.pic, *encoder_with(kAdaptive)), 0u);
}

mb_info colocated(int seed) {
    mb_info info{};
    // The vertical component is even for any seed, so halving it for a field and doubling it again
    // loses nothing. The corner vectors below keep to the same rule.
    info.analysis_mv = motion_vector{3 * seed, 4 * seed - 10};
    info.analysis_ref = int8_t(seed % 3);
    info.analysis_cost = 1000 + seed;
    info.zero_motion_mask = uint16_t(0x1234 * seed);
    for (int q = 0; q < QUADRANTS; ++q) {
        info.corner_refs[q] = int8_t(q == 3 ? -1 : 2 * q);
        info.corner_mvs[q] = motion_vector{seed + q, 2 * (seed - 4 * q)};
    }
    return info;
}

TEST(ColocatedConversion, ScalesVectorsAndReferencesWithTheStructure) {
    drawn_picture frame(2, 4), top(2, 2), bottom(2, 2);
    top.pic.pic_flags = PIC_FIELD | PIC_TOP_FIELD;
    bottom.pic.pic_flags = PIC_FIELD | PIC_BOTTOM_FIELD;
    top.pic.frame = bottom.pic.frame = &frame.pic;
    frame.pic.top_field = &top.pic;
    frame.pic.bottom_field = &bottom.pic;
    for (int i = 0; i < frame.pic.mb_count; ++i) frame.infos[i] = colocated(i + 1);
    // A copy is needed because the conversion back overwrites frame.infos, and the checks after it
    // still compare with the first values.
    const std::vector<mb_info> original = frame.infos;

    colocated_frame_to_field(frame.pic);
    const mb_info& f0 = original[0];
    // The frame is two macroblocks wide, so record 2 lies directly below record 0. Together they
    // cover the area of macroblock 0 in either field.
    const mb_info& f1 = original[2];
    const mb_info& t = top.infos[0];
    const mb_info& b = bottom.infos[0];
    // The top field takes its analysis values from the upper macroblock and the bottom field from
    // the lower one. Here (3, -6) becomes (3, -3), and reference 1 becomes 2.
    EXPECT_EQ(t.analysis_mv, (stored_vector{f0.analysis_mv.x, int16_t(f0.analysis_mv.y / 2)}));
    EXPECT_EQ(t.analysis_ref, 2 * f0.analysis_ref);
    EXPECT_EQ(b.analysis_cost, f1.analysis_cost);
    EXPECT_EQ(t.corner_refs[2], 2 * f1.corner_refs[0]);
    EXPECT_EQ(b.corner_refs[1], -2);  // intra stays negative
    // The bottom field is built from the lower quadrants of both frame macroblocks: quadrant 2 of
    // the upper one has y = 2 * (1 - 8) = -14, which becomes -7.
    EXPECT_EQ(b.corner_mvs[0].y, f0.corner_mvs[2].y / 2);
    // Masks 0x1234 and 0x369C give 0x9C34 for the top field, from the low bytes, and 0x3612 for
    // the bottom field, from the high bytes.
    EXPECT_EQ(t.zero_motion_mask, uint16_t((f0.zero_motion_mask & 0xFF) | (f1.zero_motion_mask & 0xFF) << 8));
    EXPECT_EQ(b.zero_motion_mask, uint16_t((f0.zero_motion_mask >> 8) | (f1.zero_motion_mask & 0xFF00)));

    colocated_field_to_frame(top.pic);
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c) {
            // Field row r answers to frame row 2 * r, the upper macroblock of each pair, whose
            // analysis values the top field had taken.
            const mb_info& before = original[2 * r * 2 + c];
            const mb_info& after = frame.infos[2 * r * 2 + c];
            // Even vertical components come back as they were, and so do the references.
            EXPECT_EQ(after.analysis_mv, before.analysis_mv);
            EXPECT_EQ(after.analysis_ref, before.analysis_ref);
            EXPECT_EQ(after.corner_refs[1], before.corner_refs[1]);
            // The lower quadrants now repeat the upper ones.
            EXPECT_EQ(after.corner_mvs[2], after.corner_mvs[0]);
            // Quadrant 3 was intra before, with reference -1, and now holds reference 2 like
            // quadrant 1.
            EXPECT_EQ(after.corner_refs[3], after.corner_refs[1]);
            EXPECT_EQ(after.corner_mvs[0], before.corner_mvs[0]);
            // Multiplying by 0x101 copies the low byte into the high one: 0x1234 comes back as
            // 0x3434.
            EXPECT_EQ(after.zero_motion_mask, uint16_t((before.zero_motion_mask & 0xFF) * 0x101));
        }
    }
}

}  // namespace
