// Intra decisions against the decoder: every speed level at low, middle and high QPs, and the settings that change
// what intra macroblocks predict from or how they are filtered. Each row holds when FFmpeg decodes the stream without
// a complaint into exactly the pictures that the encoder reconstructed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/decoder_bridge.h"
#include "tests/support/preset_params.h"

namespace {

// Builds tables of named encoder settings and runs each row through one encode and decode round
// trip. A row carries a function that edits the parameters, so the two builders state only what
// differs from the common base in encode_and_check. That function lays down the base, applies the
// row's edit, then derives the quantizer floor and compares the results. Rows that name no scene
// or picture count get two pictures of moving shapes.
struct choice_case {
    std::string name;
    std::function<void(orbu_params&)> set;
    scene_kind scene = scene_kind::moving_shapes;
    int pictures = 2;
};

void encode_and_check(const choice_case& c) {
    orbu_params p = preset_at(80, 48);
    p.Feature = FEATURE_DEFAULT;
    p.RateMode = ORBU_RATE_CONSTANT_QP;
    p.nMaxGopSize = 1;
    // Runs after the base values, so a row can replace them, as the InterPictures rows do with the
    // GOP size.
    c.set(p);
    // Has to follow the row's edit: a row at QP 4 gets a floor of 4, whatever the preset held.
    p.nMinQuantizer = p.nQuantizer;
    bridge_options options;
    options.scene = c.scene;
    options.pictures = c.pictures;
    const bridge_result r = encode_and_decode(p, options);
    EXPECT_TRUE(r.decoded_equal) << r.failure;
    // Also fails when the encoder returns fewer or more pictures than the row asked for.
    EXPECT_EQ(int(r.reconstructed.size()), c.pictures);
}

std::vector<choice_case> speed_and_qp_cases() {
    std::vector<choice_case> cases;
    for (const bool cabac : {false, true}) {
        for (const int speed : {1, 2, 3, 4, 5, 6, 7}) {
            for (const int qp : {4, 18, 30, 45}) {
                for (const scene_kind kind : {scene_kind::moving_shapes, scene_kind::noise}) {
                    const std::string name = std::string(cabac ? "Cabac" : "Cavlc") + "Speed" + std::to_string(speed) +
                                             "Qp" + std::to_string(qp) +
                                             (kind == scene_kind::noise ? "Noise" : "Shapes");
                    // Captures by value, because the loop variables are gone by the time the test
                    // calls the function.
                    cases.push_back({name,
                                     [=](orbu_params& p) {
                                         if (!cabac) p.Feature &= ~FEATURE_CABAC;
                                         p.Quality = speed;
                                         p.nQuantizer = qp;
                                     },
                                     kind});
                }
            }
        }
    }
    return cases;
}

std::vector<choice_case> setting_cases() {
    std::vector<choice_case> cases;
    for (const int delta : {-12, 11}) {
        for (const int qp : {12, 40}) {
            // GoogleTest names admit no minus sign, so the delta is shifted by 12: -12 is named
            // ChromaDelta0 and 11 ChromaDelta23.
            cases.push_back(
                {"ChromaDelta" + std::to_string(delta + 12) + "Qp" + std::to_string(qp), [=](orbu_params& p) {
                     p.nChromaQuantizationDelta = delta;
                     p.nQuantizer = qp;
                 }});
        }
    }
    for (const int strength : {-5, 0, 6}) {
        for (const bool adaptive : {false, true}) {
            // Shifted by 5 for the same reason: strengths -5, 0 and 6 are named 0, 5 and 11.
            cases.push_back(
                {"Deblocking" + std::to_string(strength + 5) + (adaptive ? "Adaptive" : ""), [=](orbu_params& p) {
                     p.nDeblockingStrength = strength;
                     p.isAdaptiveDeblocking = adaptive;
                     p.nQuantizer = 33;
                 }});
        }
    }
    cases.push_back({"BlackAndWhite", [](orbu_params& p) {
                         p.isBlackAndWhite = 1;
                         p.nQuantizer = 22;
                     }});
    // Intra macroblocks of P and B pictures, with and without neighbours of other kinds counted as missing.
    for (const bool constrained : {false, true}) {
        for (const int speed : {2, 5, 7}) {
            cases.push_back(
                {std::string("InterPictures") + (constrained ? "Constrained" : "") + "Speed" + std::to_string(speed),
                 [=](orbu_params& p) {
                     // Replaces the base value of 1; these rows also ask for five pictures instead
                     // of two.
                     p.nMaxGopSize = 0;
                     p.isConstrainedIntraPrediction = constrained;
                     p.Quality = speed;
                     p.nQuantizer = 28;
                 },
                 scene_kind::moving_shapes, 5});
        }
    }
    return cases;
}

class IntraChoiceOracle : public testing::TestWithParam<choice_case> {};

TEST_P(IntraChoiceOracle, DecodesToTheReconstruction) { encode_and_check(GetParam()); }

// GoogleTest needs names that are unique within each instantiation, so a new row must differ in
// its name too.
std::string name_of(const testing::TestParamInfo<choice_case>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(SpeedsAndQps, IntraChoiceOracle, testing::ValuesIn(speed_and_qp_cases()), name_of);
INSTANTIATE_TEST_SUITE_P(Settings, IntraChoiceOracle, testing::ValuesIn(setting_cases()), name_of);

}  // namespace
