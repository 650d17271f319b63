// The 32-bit module, whose compilers would otherwise compute in x87 precision: the calculator's and the estimate's
// worked results through the registered DLL, and the script host driving it.
#include "tests/platform/test_programs.h"
#include "tests/profiles/registered_module.h"

namespace {

using test::As;

// With durations in 100 ns units, 100000000 is ten seconds, and 128000 bits a second over ten
// seconds is 1280000 bits, or 160000 bytes, the size expected for the track.
TEST(WorkedResults, CalculatorPredictsTenSecondsOfStereoAac) {
    auto calculator = test::Create<IBitrateCalculator>(CLSID_BitrateCalculator, IID_IBitrateCalculator);
    _tagBITRATE_CALCULATOR record{};
    record.llDuration = 100000000;
    record.lAudioTracks = 1;
    record.AUDIO[0] = {.lEncMethod = 2, .lBitrate = 128000, .lChannels = 2, .lSamplesPerSec = 48000};
    ASSERT_EQ(S_OK, calculator->GetOverhead(&record));
    EXPECT_EQ(160000, record.AUDIO[0].llPredictedSize);
    EXPECT_EQ(12216, record.MP4FILE.llPredictedOverhead);
    EXPECT_EQ(272216, record.llTotalPredictedSize);
}

TEST(WorkedResults, EstimateFindsTheFrameOfTheStandardProfiles) {
    // The first two rows share source and bitrate and differ only in the template, so their
    // different frames come from the template alone. Every expected width is a multiple of 16 and
    // every height a multiple of 8: at 1600 wide, 16:9 would be exactly 900 lines, and the row
    // expects 904.
    const struct {
        LONG template_index, bitrate, width, height, aspect_x, aspect_y;
        LONG expected_width, expected_height, margin;
    } cases[] = {{2, 780000, 720, 576, 4, 3, 464, 368, 0},
                 {7, 780000, 720, 576, 4, 3, 560, 448, 0},
                 {9, 4000000, 1920, 1080, 16, 9, 1600, 904, 2}};
    for (const auto& c : cases) {
        auto resize = As<IProfileAutoResize>(test::TemplateProfile(c.template_index).Get(), IID_IProfileAutoResize);
        AutoResizeRecord source = {.lWidth = c.width,
                                   .lHeight = c.height,
                                   .bDisplayAspect = 1,
                                   .lAspectX = c.aspect_x,
                                   .lAspectY = c.aspect_y};
        AutoResizeRecord result{};
        ASSERT_EQ(S_OK, resize->EstimateOutputSize(c.bitrate, 25.0, source, &result));
        EXPECT_EQ(c.expected_width, result.lWidth);
        EXPECT_EQ(c.expected_height, result.lHeight);
        EXPECT_EQ(c.margin, result.lCropUp);
    }
}

TEST(WorkedResults, ServesAnAutomationScriptEndToEnd) {
    const std::wstring store = test::TemporaryFile(L"store.xml");
    // cscript exits with 0 when a script simply reaches its end, so 100 has to be set by the
    // script itself. Both paths are quoted because either may contain spaces.
    EXPECT_EQ(100u, test::RunAndWait(L"cscript.exe //nologo \"" + test::BesideThisProgram(L"collection_roundtrip.vbs") +
                                     L"\" \"" + store + L"\""));
}

}  // namespace
