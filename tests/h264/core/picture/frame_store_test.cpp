// The reference store as it fills: what it keeps, in which order, and what the lists of a P picture hold.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "h264/core/picture/reference_lists.h"
#include "tests/h264/core/interface/coded_stream.h"

namespace orbu {
namespace {

orbu_params p_params(int references, uint32_t extra_features = 0) {
    orbu_params p = constant_qp_params(48, 32, 26);
    p.Feature = ((FEATURE_DEFAULT | FEATURE_MULTIPLE_REFERENCES) & ~FEATURE_B_PICTURES) | extra_features;
    p.nMaxReferenceFrames = references;
    return p;
}

struct p_stream : coded_stream {
    explicit p_stream(int references) : coded_stream(p_params(references)) {}

    void code(int index, int number) {
        coded_stream::code(draw_scene(scene_kind::moving_shapes, 48, 32, index, 2), 0, number);
    }

    std::vector<int> stored_orders() const {
        std::vector<int> orders;
        orders.reserve(size_t(enc->store.dpb_count));
        for (int i = 0; i < enc->store.dpb_count; ++i) orders.push_back(enc->store.dpb_refs[i]->order);
        return orders;
    }
};

TEST(FrameStore, SlidesItsWindowAndListsTheNewestReferenceFirst) {
    p_stream s(4);
    for (int i = 0; i < 6; ++i) s.code(i, 0);
    EXPECT_EQ(s.stored_orders(), (std::vector<int>{2, 3, 4, 5}));
    const reference_lists& lists = s.enc->lists;
    ASSERT_EQ(lists.num_ref_idx_l0_active, 4);  // as the last P picture, number 5, saw them
    std::vector<int> listed;
    listed.reserve(size_t(lists.num_ref_idx_l0_active));
    for (int i = 0; i < lists.num_ref_idx_l0_active; ++i) listed.push_back(lists.ref_list0[i]->order);
    EXPECT_EQ(listed, (std::vector<int>{4, 3, 2, 1}));
}

// A caller may give one number twice. The encoder keeps its own count, so the window still drops one picture at a
// time, as a decoder's does.
TEST(FrameStore, DropsOnePictureAtATimeWhenNumbersRepeat) {
    p_stream s(2);
    const int numbers[] = {0, 1, 1, 2, 2, 3};
    for (int i = 0; i < 6; ++i) {
        s.code(i, numbers[i]);
        EXPECT_EQ(s.enc->store.dpb_count, std::min(i + 1, 2)) << "after picture " << i;
    }
    EXPECT_EQ(s.stored_orders(), (std::vector<int>{4, 5}));
}

// B pictures search only as many references as nMaxBReferenceFrames allow. With temporal direct prediction the slice
// announces the whole of list 0, so that the reference of any co-located block can be named.
TEST(ReferenceLists, LimitBPicturesToTheirOwnCountAndAnnounceAllForTemporalDirect) {
    for (const bool spatial : {true, false}) {
        orbu_params p = constant_qp_params(48, 32, 26);
        p.Feature = FEATURE_DEFAULT | FEATURE_MULTIPLE_REFERENCES;
        p.nMaxReferenceFrames = 3;
        p.nMaxBReferenceFrames = 1;
        p.nMaxConsecutiveBFrames = 1;
        p.nMinConsecutiveBFrames = 1;
        p.isSpatialPredictionMode = spatial;
        coded_stream s(p);
        // I0, then B1 P2, B3 P4, B5 P6: each P picture is coded before the B picture ahead of it, which B5 ends with
        // P4, P2 and I0 before it in list 0.
        for (int i = 0; i < 7; ++i) s.code(draw_scene(scene_kind::moving_shapes, 48, 32, i, 2));
        const reference_lists& lists = s.enc->lists;
        ASSERT_EQ(s.enc->cur_picture, nullptr);
        EXPECT_EQ(lists.search_refs_l0, 1) << (spatial ? "spatial" : "temporal");
        EXPECT_EQ(lists.num_ref_idx_l0_active, spatial ? 1 : 3) << (spatial ? "spatial" : "temporal");
        EXPECT_EQ(lists.num_ref_idx_l1_active, 1) << (spatial ? "spatial" : "temporal");
        EXPECT_EQ(lists.ref_list1[0]->order, 6) << (spatial ? "spatial" : "temporal");
    }
}

// A fade's fit of gain and offset, both in 1/1024, for the three planes.
struct plane_fit {
    int32_t gain = 1024;
    int32_t offset = 0;
};

struct weight_case {
    const char* what;
    plane_fit luma, cb, cr;
    plane_weighting luma_weight, cb_weight, cr_weight;  // what the reference gets
    uint32_t picture = PIC_P;
    int fade = 1;
};

class FadeWeights : public testing::TestWithParam<weight_case> {};

// The fit of the P picture's first reference becomes its weights: offset (o + 512) >> 10 and weight
// ((g + 8) x 64) >> 10, a plane's pair used only within its limits and then held to what a slice header can carry.
TEST_P(FadeWeights, DerivesTheFirstReferencesWeightsFromTheFit) {
    const weight_case& c = GetParam();
    coded_stream s(p_params(1, FEATURE_WEIGHTED_PREDICTION));
    s.code(draw_scene(scene_kind::fade, 48, 32, 0, 1));
    ASSERT_EQ(s.enc->store.dpb_count, 1);
    picture& reference = *s.enc->store.dpb_refs[0];

    rc_frame_info info{};
    info.fade = c.fade;
    info.luma_weight = c.luma.gain, info.luma_offset = c.luma.offset;
    info.cb_weight = c.cb.gain, info.cb_offset = c.cb.offset;
    info.cr_weight = c.cr.gain, info.cr_offset = c.cr.offset;
    picture current{};
    current.pic_flags = c.picture;
    current.rc_info = &info;
    reference_lists& lists = s.enc->lists;
    lists.ref_list0[0] = &reference;
    lists.ref_list1[0] = &reference;
    lists.search_refs_l0 = 1;
    lists.search_refs_l1 = c.picture == PIC_B;
    reference.weights.planes[PLANE_Y] = {.weight = 90, .offset = 9};  // whatever an earlier picture left
    s.enc->cur_picture = &current;
    wp_weights_compute(*s.enc);
    s.enc->cur_picture = nullptr;

    const explicit_weights& w = reference.weights;
    EXPECT_EQ(w.planes[PLANE_Y], c.luma_weight) << c.what;
    EXPECT_EQ(w.planes[PLANE_CB], c.cb_weight) << c.what;
    EXPECT_EQ(w.planes[PLANE_CR], c.cr_weight) << c.what;
    const bool changed = !(c.luma_weight == plane_weighting{}) || !(c.cb_weight == plane_weighting{}) ||
                         !(c.cr_weight == plane_weighting{});
    EXPECT_EQ(w.present, changed) << c.what;
}

constexpr plane_weighting kUnit = {};
constexpr plane_weighting weighting(int weight, int offset) { return {.weight = weight, .offset = offset}; }

// Gains g give weight ((g + 8) x 64) >> 10: 2048 gives 128, 2160 gives 135, 2168 gives 136, 2088 gives 131 and 2104
// gives 132. Offsets o give (o + 512) >> 10: 138751 gives 135, 138752 gives 136, -139264 gives -136 and -139777
// gives -137.
// clang-format off
const weight_case kWeightCases[] = {
    {.what = "no change fitted", .luma = {}, .cb = {}, .cr = {}, .luma_weight = kUnit, .cb_weight = kUnit,
     .cr_weight = kUnit},
    {.what = "twice as bright", .luma = {.gain = 2048}, .cb = {}, .cr = {}, .luma_weight = weighting(128, 0),
     .cb_weight = kUnit, .cr_weight = kUnit},
    {.what = "luma's largest weight is 135, held at 128", .luma = {.gain = 2160}, .cb = {}, .cr = {},
     .luma_weight = weighting(128, 0), .cb_weight = kUnit, .cr_weight = kUnit},
    {.what = "a luma weight of 136 is no use", .luma = {.gain = 2168}, .cb = {.gain = 1536}, .cr = {},
     .luma_weight = kUnit, .cb_weight = weighting(96, 0), .cr_weight = kUnit},
    {.what = "no gain", .luma = {.gain = 0, .offset = 10240}, .cb = {}, .cr = {}, .luma_weight = kUnit,
     .cb_weight = kUnit, .cr_weight = kUnit},
    {.what = "the smallest weight, 1", .luma = {.gain = 8}, .cb = {}, .cr = {}, .luma_weight = weighting(1, 0),
     .cb_weight = kUnit, .cr_weight = kUnit},
    {.what = "a weight below 1", .luma = {.gain = 7}, .cb = {}, .cr = {}, .luma_weight = kUnit, .cb_weight = kUnit,
     .cr_weight = kUnit},
    {.what = "luma offsets up to 135, held at 127", .luma = {.offset = 138751}, .cb = {.offset = 138751},
     .cr = {.offset = -10752}, .luma_weight = weighting(64, 127), .cb_weight = kUnit, .cr_weight = weighting(64, -10)},
    {.what = "a luma offset of 136", .luma = {.offset = 138752}, .cb = {}, .cr = {}, .luma_weight = kUnit,
     .cb_weight = kUnit, .cr_weight = kUnit},
    {.what = "luma offsets down to -136, held at -128", .luma = {.offset = -139264}, .cb = {.offset = -135168},
     .cr = {.offset = -135681}, .luma_weight = weighting(64, -128), .cb_weight = weighting(64, -128),
     .cr_weight = kUnit},
    {.what = "a luma offset of -137", .luma = {.offset = -139777}, .cb = {}, .cr = {}, .luma_weight = kUnit,
     .cb_weight = kUnit, .cr_weight = kUnit},
    {.what = "chroma offsets up to 131", .luma = {}, .cb = {.offset = 134655}, .cr = {.offset = 134656},
     .luma_weight = kUnit, .cb_weight = weighting(64, 127), .cr_weight = kUnit},
    {.what = "chroma weights up to 131", .luma = {}, .cb = {.gain = 2088}, .cr = {.gain = 2104}, .luma_weight = kUnit,
     .cb_weight = weighting(128, 0), .cr_weight = kUnit},
    // Both chroma weights share one denominator, and 128 fits a slice header only as 64 / 32.
    {.what = "a chroma weight of 128 beside an odd one", .luma = {}, .cb = {.gain = 2048}, .cr = {.gain = 1040},
     .luma_weight = kUnit, .cb_weight = weighting(127, 0), .cr_weight = weighting(65, 0)},
    {.what = "and beside an even one", .luma = {}, .cb = {.gain = 1536}, .cr = {.gain = 2048}, .luma_weight = kUnit,
     .cb_weight = weighting(96, 0), .cr_weight = weighting(128, 0)},
    {.what = "both chroma weights 128", .luma = {}, .cb = {.gain = 2048}, .cr = {.gain = 2048}, .luma_weight = kUnit,
     .cb_weight = weighting(128, 0), .cr_weight = weighting(128, 0)},
    {.what = "a B picture gets no explicit weights", .luma = {.gain = 2048}, .cb = {}, .cr = {}, .luma_weight = kUnit,
     .cb_weight = kUnit, .cr_weight = kUnit, .picture = PIC_B},
    {.what = "nor a picture without a fade", .luma = {.gain = 2048}, .cb = {}, .cr = {}, .luma_weight = kUnit,
     .cb_weight = kUnit, .cr_weight = kUnit, .fade = 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, FadeWeights, testing::ValuesIn(kWeightCases));

}  // namespace
}  // namespace orbu
