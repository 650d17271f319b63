// The size estimate: fitting a picture into a frame, and the frame that a bit rate affords on a device.
#include "profiles/output_size.h"
#include "tests/profiles/registered_module.h"

namespace {

using test::As;

// These are positions in the collection that TemplateProfile opens, so a template inserted before
// one of them shifts every later index and the tests would check another device.
constexpr LONG kStandard = 2, kStandardAvc = 7, kHighDefinitionAvc = 9, kCinema = 3;

// The ratio describes the whole shown picture, not one pixel. Members left out become zero, so a
// record built here has no crops. For 720 by 576 shown at 4:3, one pixel is 4 * 576 to 3 * 720, or
// 16:15, which is the ratio the expected results carry.
AutoResizeRecord Display(LONG width, LONG height, LONG x, LONG y) {
    return {.lWidth = width, .lHeight = height, .bDisplayAspect = 1, .lAspectX = x, .lAspectY = y};
}

// Here the ratio belongs to a single pixel, so 1 and 1 ask for square pixels whatever the frame
// size.
AutoResizeRecord Pixel(LONG width, LONG height, LONG x, LONG y) {
    return {.lWidth = width, .lHeight = height, .bDisplayAspect = 0, .lAspectX = x, .lAspectY = y};
}

// Field-by-field checks that do not stop the test, so one wrong estimate reports every member that
// differs.
void ExpectRecord(const AutoResizeRecord& expected, const AutoResizeRecord& actual) {
    EXPECT_EQ(expected.lWidth, actual.lWidth);
    EXPECT_EQ(expected.lHeight, actual.lHeight);
    EXPECT_EQ(expected.lCropUp, actual.lCropUp);
    EXPECT_EQ(expected.lCropDown, actual.lCropDown);
    EXPECT_EQ(expected.lCropLeft, actual.lCropLeft);
    EXPECT_EQ(expected.lCropRight, actual.lCropRight);
    EXPECT_EQ(expected.bDisplayAspect, actual.bDisplayAspect);
    EXPECT_EQ(expected.lAspectX, actual.lAspectX);
    EXPECT_EQ(expected.lAspectY, actual.lAspectY);
}

// The expected records are written by position: width, height, four crops, the aspect flag and the
// two aspect terms.
struct EstimateCase {
    LONG template_index, bitrate;
    AutoResizeRecord source, expected;
};

// At 25 frames a second, 780000 bits spread over 464 by 368 is about 0.183 bit a pixel, and over
// 560 by 448 about 0.124, so the AVC template affords the larger frame. The crops bring the frame
// back to the picture's shape: 1600 at 16:9 needs 900 rows, and 904 less 2 and 2 gives them.
TEST(OutputSize, EstimatesTheFrameABitrateAffordsOnTheDevice) {
    const EstimateCase cases[] = {
        {kStandard, 780000, Display(720, 576, 4, 3), {464, 368, 0, 0, 0, 0, 0, 16, 15}},
        {kStandardAvc, 780000, Display(720, 576, 4, 3), {560, 448, 0, 0, 0, 0, 0, 16, 15}},
        {kHighDefinitionAvc, 4000000, Display(1920, 1080, 16, 9), {1600, 904, 2, 2, 0, 0, 0, 1, 1}},
        // The device's widest picture is not its tallest: 1280 by 960.
        {kCinema, 8000000, Display(1440, 1080, 4, 3), {1280, 960, 0, 0, 0, 0, 0, 1, 1}},
        // Too few bits for any width: the narrowest frame, with a height of its own.
        {kStandard, 1, Display(720, 576, 4, 3), {16, 16, 2, 2, 0, 0, 0, 16, 15}},
    };
    for (const EstimateCase& c : cases) {
        SCOPED_TRACE(c.bitrate);
        // The profile returned by TemplateProfile is a temporary; the interface pointer holds its
        // own reference and keeps the object alive through the loop.
        auto resize = As<IProfileAutoResize>(test::TemplateProfile(c.template_index).Get(), IID_IProfileAutoResize);
        AutoResizeRecord result{};
        ASSERT_EQ(S_OK, resize->EstimateOutputSize(c.bitrate, 25.0, c.source, &result));
        ExpectRecord(c.expected, result);
    }
}

TEST(OutputSize, SettingsFileReplacesTheRatioOfMpeg4ProfilesOnly) {
    auto mpeg4 = As<IProfileAutoResize>(test::TemplateProfile(kStandard).Get(), IID_IProfileAutoResize);
    auto avc = As<IProfileAutoResize>(test::TemplateProfile(kStandardAvc).Get(), IID_IProfileAutoResize);
    AutoResizeRecord a{}, b{};
    // The same MPEG-4 object is asked again after each write and its answer changes, so the
    // setting has to be read at every estimate and not kept from creation.
    ASSERT_TRUE(WritePrivateProfileStringA("VexaDigitalUI", "dMPEG4BPP", "0.12", "VexaDigital.ini"));
    mpeg4->EstimateOutputSize(780000, 25.0, Display(720, 576, 4, 3), &a);
    avc->EstimateOutputSize(780000, 25.0, Display(720, 576, 4, 3), &b);
    // Text that is no number has to act like a missing entry: the width goes back to 464, as in
    // the estimate table.
    WritePrivateProfileStringA("VexaDigitalUI", "dMPEG4BPP", "not a number", "VexaDigital.ini");
    AutoResizeRecord c{};
    mpeg4->EstimateOutputSize(780000, 25.0, Display(720, 576, 4, 3), &c);
    // A null key deletes the whole section. Without this step the replaced ratio would stay on
    // disk and change the estimates of later tests and runs.
    WritePrivateProfileStringA("VexaDigitalUI", nullptr, nullptr, "VexaDigital.ini");
    EXPECT_EQ(560, a.lWidth);
    EXPECT_EQ(560, b.lWidth);
    EXPECT_EQ(464, c.lWidth);
}

struct FitCase {
    const char* what;
    AutoResizeRecord source, target;
    HRESULT result;
    AutoResizeRecord expected;
};

// A 16:9 picture 720 wide needs 405 rows of square pixels. The request with only a width gets 408,
// while the full 576-row frame keeps its size and crops 84 rows at top and bottom, leaving the
// same 408. The last request gives a display ratio without a height, so its pixel ratio, 4 * 0 to
// 3 * 720, has one term of zero.
TEST(OutputSize, FitsAPictureIntoTheFrameOfARequest) {
    // A refused request stays as it was.
    const AutoResizeRecord untouched{};
    const FitCase cases[] = {
        {"a frame with a pixel aspect",
         Display(720, 576, 16, 9),
         Pixel(720, 576, 1, 1),
         S_OK,
         {720, 576, 84, 84, 0, 0, 0, 1, 1}},
        {"an empty request", Display(720, 576, 4, 3), {}, S_OK, {720, 576, 0, 0, 0, 0, 0, 16, 15}},
        {"a request with only a width",
         Display(720, 576, 16, 9),
         Pixel(720, 0, 1, 1),
         S_OK,
         {720, 408, 0, 0, 0, 0, 0, 1, 1}},
        {"a request with only a height",
         Display(720, 576, 16, 9),
         Pixel(0, 576, 1, 1),
         S_OK,
         {1024, 576, 0, 0, 0, 0, 0, 1, 1}},
        {"a source without width", Display(0, 576, 4, 3), Pixel(720, 576, 1, 1), E_INVALIDARG, untouched},
        {"a source that its crops leave empty",
         {.lWidth = 720,
          .lHeight = 576,
          .lCropLeft = 360,
          .lCropRight = 360,
          .bDisplayAspect = 1,
          .lAspectX = 4,
          .lAspectY = 3},
         Pixel(720, 576, 1, 1),
         E_INVALIDARG,
         untouched},
        {"a request with one pixel-aspect term", Display(720, 576, 4, 3), Display(720, 0, 4, 3), E_INVALIDARG,
         untouched},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.what);
        AutoResizeRecord target = c.target;
        // FitPicture works in place on its target, so a copy is kept to prove that a refusal
        // changes nothing.
        const AutoResizeRecord before = target;
        EXPECT_EQ(c.result, FitPicture(c.source, &target));
        ExpectRecord(c.result == S_OK ? c.expected : before, target);
    }
    EXPECT_EQ(E_POINTER, FitPicture(Display(720, 576, 4, 3), nullptr));
}

TEST(OutputSize, RefusesEstimatesForPicturesWithoutPixels) {
    // Nines in every member make a stray write by a refused estimate visible.
    AutoResizeRecord result = {9, 9, 9, 9, 9, 9, 9, 9, 9};
    const AutoResizeRecord before = result;
    AutoResizeRecord cropped = Display(720, 576, 4, 3);
    // 288 rows off the top and 288 off the bottom use up all 576.
    cropped.lCropUp = cropped.lCropDown = 288;
    EXPECT_EQ(E_INVALIDARG, EstimateFrame(cropped, 780000, 25.0, 720, 0.18, false, &result));
    EXPECT_EQ(E_INVALIDARG, EstimateFrame(Display(720, 576, 0, 3), 780000, 25.0, 720, 0.18, false, &result));
    ExpectRecord(before, result);

    // Through the format query, a picture without width answers zeros and the device's frame rate.
    auto query = As<IProfileFormatQuery>(test::TemplateProfile(kStandardAvc).Get(), IID_IProfileFormatQuery);
    SizeSuggestion size = {-1, -1, -1, -1, -1};
    // Unlike EstimateFrame, this call reports success for an empty picture, so a caller has to
    // look at the size and not just at the result. The rate of 30 is not the 25 passed in.
    EXPECT_EQ(S_OK, query->GetAutoResizeSize(780000, 0, 25.0, 0, 576, 4, 3, 0, 0, 0, 0, &size));
    EXPECT_EQ(0, size.lWidth);
    EXPECT_EQ(0, size.lHeight);
    EXPECT_EQ(0, size.lAspectX);
    EXPECT_EQ(30.0, size.dFrameRate);
}

}  // namespace
