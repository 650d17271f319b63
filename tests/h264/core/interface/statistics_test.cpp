// What the statistics block counts, held against what the caller was handed.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "tests/h264/core/interface/coded_stream.h"

namespace orbu {
namespace {

orbu_params cavlc_params(int width, int height) {
    orbu_params p = constant_qp_params(width, height, 26);
    p.Feature = FEATURE_DEFAULT & ~FEATURE_CABAC;
    return p;
}

// A grey picture predicts itself exactly from 128 and its neighbours: no macroblock has a level, so each one's
// residual is the one-bit coeff_token of its empty Intra 16x16 DC block (nC 0).
TEST(StatisticsBits, SplitEachMacroblocksBitsIntoHeaderAndResidual) {
    coded_stream s(cavlc_params(48, 32));
    s.code(grey_picture(48, 32, 128));
    const orbu_statistics st = s.statistics();
    for (const orbu_mb_statistics* m : {&st.stream.all_mbs, &st.stream.intra_mbs, &st.i_pictures.all_mbs}) {
        EXPECT_EQ(m->count, 6);
        EXPECT_EQ(m->residual_bits, 6);
        EXPECT_GT(m->header_bits, 0);
        EXPECT_EQ(m->header_bits + m->residual_bits, m->total_bits);
    }
}

int sum_of(const orbu_type_statistics& t, std::span<const int> types) {
    int sum = 0;
    for (int type : types) sum += t.mb_types[type];
    return sum;
}

// One picture of each type: a grey I picture, then a B and a P picture of one new scene. Intra macroblocks win in the
// P picture, inter ones in the B picture, which its list-1 reference shows exactly. Each type block's kinds then add
// up to the macroblocks of its types.
TEST(StatisticsKinds, CountIntraMacroblocksApartFromPAndBOnes) {
    orbu_params p = cavlc_params(64, 48);
    p.nMaxConsecutiveBFrames = 1;
    p.nMinConsecutiveBFrames = 1;
    coded_stream s(p);
    s.code(grey_picture(64, 48, 128));
    s.code(draw_scene(scene_kind::noise, 64, 48, 1, 3));
    s.code(draw_scene(scene_kind::noise, 64, 48, 1, 3));
    const orbu_statistics st = s.statistics();
    const int intra_types[] = {ORBU_MB_I16X16, ORBU_MB_I4X4, ORBU_MB_PCM};
    const int inter_types[] = {ORBU_MB_16X16,   ORBU_MB_16X8, ORBU_MB_8X16,  ORBU_MB_8X8,
                               ORBU_MB_8X8_SUB, ORBU_MB_SKIP, ORBU_MB_DIRECT};
    ASSERT_EQ(st.p_pictures.pictures, 1);
    ASSERT_EQ(st.b_pictures.pictures, 1);
    const orbu_type_statistics& pp = st.p_pictures;
    const orbu_type_statistics& bp = st.b_pictures;
    ASSERT_GT(sum_of(pp, intra_types), 0) << "the P picture shows no intra macroblock";
    ASSERT_GT(sum_of(bp, inter_types), 0) << "the B picture shows no inter macroblock";
    EXPECT_EQ(pp.intra_mbs.count, sum_of(pp, intra_types));
    EXPECT_EQ(pp.p_mbs.count, sum_of(pp, inter_types));
    EXPECT_EQ(pp.b_mbs.count, 0);
    EXPECT_EQ(bp.intra_mbs.count, sum_of(bp, intra_types));
    EXPECT_EQ(bp.b_mbs.count, sum_of(bp, inter_types));
    EXPECT_EQ(bp.p_mbs.count, 0);
    EXPECT_EQ(st.i_pictures.intra_mbs.count, 12);
    EXPECT_EQ(st.i_pictures.p_mbs.count + st.i_pictures.b_mbs.count, 0);
    for (const orbu_type_statistics* t : {&pp, &bp}) {
        EXPECT_EQ(t->all_mbs.count, 12);
        EXPECT_EQ(t->intra_mbs.total_bits + t->p_mbs.total_bits + t->b_mbs.total_bits, t->all_mbs.total_bits);
    }
    // The stream's accumulators are those of the picture coded last, the B picture.
    EXPECT_EQ(st.stream.b_mbs.count, bp.b_mbs.count);
    EXPECT_EQ(st.stream.intra_mbs.count, bp.intra_mbs.count);
}

// Rate control may have any picture coded with every macroblock as cheap as it can be. An intra picture so coded is
// still an I picture; a P picture counts apart.
TEST(StatisticsTypes, CountASkippedIntraPictureAsIntraAndASkippedPAsSkipped) {
    for (const int marked : {0, 1}) {
        coded_stream s(cavlc_params(48, 32));
        for (int i = 0; i < 3; ++i) {
            const scene_picture pic = draw_scene(scene_kind::moving_shapes, 48, 32, i, 1);  // coded where it lies
            s.give(pic);
            if (i == marked) s.enc->cur_picture->rc_info->state = RC_STATE_SKIP;
            s.pull();
        }
        const orbu_statistics st = s.statistics();
        const std::string what = marked == 0 ? "the I picture marked" : "a P picture marked";
        EXPECT_EQ(st.i_pictures.pictures, 1) << what;
        EXPECT_EQ(st.i_pictures.slices, 1) << what;
        EXPECT_EQ(st.skipped_pictures.pictures, marked) << what;
        EXPECT_EQ(st.skipped_pictures.slices, marked) << what;
        EXPECT_EQ(st.p_pictures.pictures, 2 - marked) << what;
        EXPECT_EQ(st.p_pictures.slices, 2 - marked) << what;
    }
}

// Constant bit rate on a still grey scene owes filler after every picture.
TEST(StatisticsBytes, CountEveryByteAndTheFillerHandedOut) {
    orbu_params p = cavlc_params(48, 32);
    p.RateMode = ORBU_RATE_CONSTANT_BIT_RATE;
    p.nFrameRateNum = 25;
    p.nBitRate = 400'000;
    coded_stream s(p);
    for (int i = 0; i < 4; ++i) s.code(grey_picture(48, 32, 128));
    int bytes = 0, filler = 0, slices = 0;
    for (const handed_out& unit : s.units) {
        bytes += int(unit.bytes.size());
        if (unit.type() == 12) filler += int(unit.bytes.size());
        if (unit.category & ORBU_NAL_SLICE) slices += int(unit.bytes.size());
    }
    const orbu_statistics st = s.statistics();
    ASSERT_GT(filler, 0);
    EXPECT_EQ(st.nal_units, int(s.units.size()));
    EXPECT_EQ(st.bytes, bytes);
    EXPECT_EQ(st.filler_bytes, filler);
    EXPECT_EQ(st.stream.slice_bytes, slices);
    EXPECT_EQ(st.i_pictures.slice_bytes + st.p_pictures.slice_bytes, slices);
}

// The category that the slice writer gave the last slice, before its access unit was marked as ended.
TEST(StatisticsTypes, KeepTheLastSlicesCategory) {
    coded_stream s(cavlc_params(48, 32));
    uint32_t i_slice = 0, p_slice = 0;
    for (int i = 0; i < 2; ++i) {
        s.code(draw_scene(scene_kind::moving_shapes, 48, 32, i, 1));
        (i == 0 ? i_slice : p_slice) = s.units.back().category & ~uint32_t{ORBU_NAL_ENDS_ACCESS_UNIT};
    }
    const orbu_statistics st = s.statistics();
    ASSERT_TRUE(i_slice & ORBU_NAL_I_SLICE);
    ASSERT_TRUE(p_slice & ORBU_NAL_P_SLICE);
    EXPECT_EQ(st.i_pictures.last_slice_category, i_slice);
    EXPECT_EQ(st.p_pictures.last_slice_category, p_slice);
    EXPECT_EQ(st.stream.last_slice_category, p_slice);
}

// What a picture's NAL units other than its slices add to its size for rate control: only those handed out.
TEST(StatisticsBytes, GiveAPictureTheBytesOfItsOtherNalUnitsHandedOut) {
    for (const uint32_t mask : {0u, uint32_t{ORBU_NAL_SLICE}, uint32_t{ORBU_NAL_PARAMETER_SET}}) {
        coded_stream s(cavlc_params(48, 32));
        const scene_picture pic = draw_scene(scene_kind::moving_shapes, 48, 32, 0, 1);
        s.give(pic);
        s.pull(mask);
        int others = 0;
        for (const handed_out& unit : s.units) {
            if (!(unit.category & ORBU_NAL_SLICE)) others += int(unit.bytes.size());
        }
        ASSERT_EQ(s.enc->store.dpb_count, 1);
        EXPECT_EQ(s.enc->store.dpb_refs[0]->bytes_out, others) << std::hex << "mask " << mask;
        if (mask == ORBU_NAL_SLICE) {
            EXPECT_EQ(others, 0);
        }
    }
}

// How the caller takes the output: the bytes it receives beyond the NAL units count as handed out, and go with the
// next picture to rate control.
struct packaging_case {
    const char* what;
    int mode;        // of orbu_get_access_unit; 0: fragments
    int prefix;      // bytes before each NAL unit
    int packet = 0;  // the fragments' largest packet
};

class StatisticsPackaging : public testing::TestWithParam<packaging_case> {};

TEST_P(StatisticsPackaging, CountTheBytesThatThePackagingAdds) {
    const packaging_case& c = GetParam();
    coded_stream s(cavlc_params(64, 48));
    const scene_picture first = draw_scene(scene_kind::noise, 64, 48, 0, 1);
    s.give(first);
    int received = 0, nal_bytes = 0, nal_units = 0, packets = 0;
    while (orbu_output_pending(s.handle)) {
        if (c.mode) {
            orbu_au_desc au{};
            au.size = sizeof au;
            ASSERT_EQ(orbu_get_access_unit(s.handle, s.buffer.data(), int32_t(s.buffer.size()), c.mode, 0, &au),
                      ORBU_OK);
            received += au.length;
            nal_bytes += au.payload_length;
            nal_units += au.nal_count;
        } else {
            orbu_nal_desc desc{};
            desc.size = sizeof desc;
            ASSERT_EQ(orbu_get_nal_fragments(s.handle, s.buffer.data(), c.packet, 0, &desc), ORBU_OK);
            received += desc.length;
            // An FU-A packet carries two bytes of its own; the first of a NAL unit stands for its header byte.
            const bool fragment = (desc.data[0] & 0x1F) == 28;
            nal_bytes += fragment ? desc.length - 2 + ((desc.data[1] & 0x80) ? 1 : 0) : desc.length;
            packets += fragment;
        }
    }
    const orbu_statistics st = s.statistics();
    EXPECT_EQ(st.bytes, received) << c.what;
    const int carried = s.enc->stream.carried_count;
    if (c.mode) {
        EXPECT_EQ(received, nal_bytes + c.prefix * nal_units) << c.what;
    } else {
        ASSERT_GE(packets, 2) << "no NAL unit was fragmented";
    }
    EXPECT_EQ(carried, received - nal_bytes) << c.what;

    // The next picture takes the carried bytes, with those its caller names.
    orbu_picture_in in{};
    const scene_picture next = draw_scene(scene_kind::noise, 64, 48, 1, 1);
    in.y = next.y, in.u = next.u, in.v = next.v;
    in.carried_count = 7;
    ASSERT_EQ(orbu_encode_picture(s.handle, &in), ORBU_OK);
    EXPECT_EQ(s.enc->cur_picture->carried_count, carried + 7) << c.what;
    EXPECT_EQ(s.enc->stream.carried_count, 0) << c.what;
    s.pull();  // while the picture's planes are still there
}

const packaging_case kPackagingCases[] = {
    {.what = "start codes", .mode = ORBU_AU_START_CODES, .prefix = 4},
    {.what = "4-byte lengths", .mode = ORBU_AU_LENGTH_4, .prefix = 4},
    {.what = "2-byte lengths", .mode = ORBU_AU_LENGTH_2, .prefix = 2},
    {.what = "3-byte lengths", .mode = ORBU_AU_LENGTH_3, .prefix = 3},
    {.what = "no prefix", .mode = ORBU_AU_NO_PREFIX, .prefix = 0},
    {.what = "fragments of 200 bytes", .mode = 0, .prefix = 0, .packet = 200},
};

INSTANTIATE_TEST_SUITE_P(Cases, StatisticsPackaging, testing::ValuesIn(kPackagingCases));

}  // namespace
}  // namespace orbu
