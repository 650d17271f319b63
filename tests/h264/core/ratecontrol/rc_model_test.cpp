/*
 * Checks the arithmetic beneath rate control on small inputs: reading a QP table in both
 * directions, fitting a ratio and a line, and a model that learns from coded pictures. Tables hold
 * one value per whole QP, while positions in them are hundredths of a QP. The model is asked for
 * bits at a QP and for the QP of a size, and the two answers must agree.
 */
#include <gtest/gtest.h>

#include "h264/core/ratecontrol/rc_analysis.h"
#include "h264/core/ratecontrol/rc_model.h"

namespace orbu {
namespace {

constexpr rc_qp_range kH264 = {0, 51};

TEST(RcModel, InterpolatesTheIntraTableBetweenWholeQps) {
    const int16_t* intra = rc_type_tables[RC_TYPE_I];
    EXPECT_EQ(rc_table_value(intra, kH264, 2600), 172);
    // QP 26.5 reads between the entries of 26 and 27; positions beyond either end take the end
    // entry.
    EXPECT_EQ(rc_table_value(intra, kH264, 2650), 164);
    EXPECT_EQ(rc_table_value(intra, kH264, -500), 1024);
    EXPECT_EQ(rc_table_value(intra, kH264, 9000), 10);
    // Wider codec ranges stay inside the 52 entries.
    EXPECT_EQ(rc_table_value(intra, rc_qp_range{1, 100}, 9950), 10);
}

TEST(RcModel, FindsWhereTheTableTakesAValue) {
    const int16_t* intra = rc_type_tables[RC_TYPE_I];
    EXPECT_EQ(rc_table_position(intra, RC_TABLE_LENGTH, 208), 2399);
    EXPECT_EQ(rc_table_position(intra, RC_TABLE_LENGTH, 2000), 0);
    EXPECT_EQ(rc_table_position(intra, RC_TABLE_LENGTH, 1), 5100);
    // Cut to 32 bits this value would be 0 and land at the other end, 5100.
    EXPECT_EQ(rc_table_position(intra, RC_TABLE_LENGTH, int64_t{1} << 40), 0);
}

TEST(RcModel, FitsNothingToEmptySums) {
    const int64_t zeros[2] = {0, 0};
    EXPECT_EQ(rc_ratio_fit(2, zeros, zeros), 0);
    // A count of zero must return before either array is read.
    EXPECT_EQ(rc_ratio_fit(0, nullptr, nullptr), 0);
}

TEST(RcModel, LearnsTheScaleOfItsTableAndAnswersWithinTheCodecRange) {
    rc_model models[RC_TYPE_COUNT];
    rc_models_init(models, kH264, 26);
    rc_model& p = models[RC_TYPE_P];
    EXPECT_EQ(rc_model_predict(p, kH264, 1000, 26), 0);  // nothing learnt yet
    // Without a QP the last argument is a size in bits and the answer is a QP, here still the
    // initial one.
    EXPECT_EQ(rc_model_predict(p, kH264, 1000, std::nullopt, 5000), 26);

    rc_frame_info picture = {};
    picture.type = RC_TYPE_P;
    // Stored complexity is 256 times what rc_model_predict takes, hence 1000 below.
    picture.inter_complexity = 256 * 1000;
    picture.qp = 26;
    rc_picture_result result = {};
    result.bits = 50000;
    result.classes[1] = {10, 0, 45000, 5000, 0, 10};  // 40,000 residual bits
    for (int i = 0; i < 5; ++i) rc_model_update(p, kH264, picture, result);
    // A third of the 10,000 bits outside the residual counts as header; the other 46,667 bits
    // scale with the table.
    EXPECT_EQ(p.newest().header_bits, 10000 / 3);
    EXPECT_GT(p.ratio, 0);

    // The model gives back what it learnt, and more bits for a finer QP.
    const int64_t at_26 = rc_model_predict(p, kH264, 1000, 26);
    EXPECT_NEAR(static_cast<double>(at_26), 50000, 500);
    EXPECT_GT(rc_model_predict(p, kH264, 1000, 20), at_26);
    EXPECT_EQ(rc_model_predict(p, kH264, 1000, std::nullopt, at_26), 26);
    // QPs outside the codec range are read at its ends.
    EXPECT_EQ(rc_model_predict(p, kH264, 1000, 60), rc_model_predict(p, kH264, 1000, 51));
    EXPECT_EQ(rc_model_predict(p, kH264, 1000, -9), rc_model_predict(p, kH264, 1000, 0));
    // One bit is less than the header alone, so the coarsest QP answers.
    EXPECT_EQ(rc_model_predict(p, kH264, 1000, std::nullopt, 1), 51);
    EXPECT_EQ(rc_model_predict(p, kH264, 1000, std::nullopt, int64_t{1} << 40), 0);
}

TEST(RcModel, FitsLinesOfEitherSlope) {
    constexpr int kCount = 396;  // a CIF picture's macroblocks
    uint8_t a[kCount];
    uint8_t rising[kCount];
    uint8_t falling[kCount];
    uint8_t flat[kCount];
    for (int i = 0; i < kCount; ++i) {
        a[i] = static_cast<uint8_t>(i * 255 / (kCount - 1));
        rising[i] = static_cast<uint8_t>(a[i] / 2 + 64);
        falling[i] = static_cast<uint8_t>(255 - a[i]);
        flat[i] = 1;
    }
    rc_line_fit fit = rc_mean_fit(a, rising, kCount);
    // Weight, offset and r2 are in units of 1/1024, so a slope of one half is 512.
    EXPECT_NEAR(fit.weight, 512, 4);
    EXPECT_NEAR(fit.offset, 64 * 1024, 1024);
    EXPECT_NEAR(fit.r2, 1024, 4);
    // A cut to the opposite layout: the covariance is large and negative.
    fit = rc_mean_fit(a, falling, kCount);
    EXPECT_NEAR(fit.weight, -1024, 4);
    EXPECT_NEAR(fit.r2, 1024, 4);
    EXPECT_TRUE(rc_fade_darkening(fit));
    // A flat reference fits no line.
    fit = rc_mean_fit(flat, a, kCount);
    EXPECT_EQ(fit.r2, -1);
}

}  // namespace
}  // namespace orbu
