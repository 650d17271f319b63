// The bitrate calculator through its interface, with the record's worked cases.
#include <vector>

#include "tests/profiles/registered_module.h"
#include "tests/support/record_bytes.h"

namespace {

using Record = _tagBITRATE_CALCULATOR;

// Durations count units of 100 ns, so 100000000 of them make 10 s.
constexpr LONGLONG kTenSeconds = 100000000;

// The records built here differ in the HE flag alone, so a difference in their overhead comes from
// that flag.
Record StereoAac(LONG he) {
    Record r{};
    r.llDuration = kTenSeconds;
    r.lAudioTracks = 1;
    r.AUDIO[0] = {.bHEAAC = he, .lEncMethod = 2, .lBitrate = 128000, .lChannels = 2, .lSamplesPerSec = 48000};
    return r;
}

TEST(BitrateCalculator, PredictsPayloadAllowancesAndContainerOverhead) {
    auto calculator = test::Create<IBitrateCalculator>(CLSID_BitrateCalculator, IID_IBitrateCalculator);
    ASSERT_TRUE(calculator);

    // Without tracks or duration the container still takes 2126 bytes, and these are the whole
    // total.
    Record empty{};
    ASSERT_EQ(S_OK, calculator->GetOverhead(&empty));
    EXPECT_EQ(0, empty.MP4FILE.llPredictedSize);
    EXPECT_EQ(2126, empty.MP4FILE.llPredictedOverhead);
    EXPECT_EQ(2126, empty.llTotalPredictedSize);

    // 128000 bit/s for 10 s is 160000 bytes of payload; 100000 for the track and 12216 for the
    // container bring the total to 272216.
    Record lc = StereoAac(0);
    ASSERT_EQ(S_OK, calculator->GetOverhead(&lc));
    EXPECT_EQ(160000, lc.AUDIO[0].llPredictedSize);
    EXPECT_EQ(100000, lc.AUDIO[0].llPredictedOverhead);
    EXPECT_EQ(12216, lc.MP4FILE.llPredictedOverhead);
    EXPECT_EQ(272216, lc.llTotalPredictedSize);

    // HE-AAC halves the part of 9375 bytes, rounded down to 4687, which leaves 7528.
    Record he = StereoAac(1);
    ASSERT_EQ(S_OK, calculator->GetOverhead(&he));
    EXPECT_EQ(12216 - 9375 + 4687, he.MP4FILE.llPredictedOverhead);

    // A video method without a rule keeps the caller's allowance, which enters the total.
    Record video{};
    video.llDuration = kTenSeconds;
    video.lVideoTracks = 1;
    // 800000 bit/s over 10 s is 1000000 bytes; 400000 units per frame are 40 ms, so there are 250
    // frames.
    video.VIDEO[0] = {.lEncMethod = 7, .lBitrate = 800000, .AvgTimePerFrame = 400000, .llPredictedOverhead = 555};
    ASSERT_EQ(S_OK, calculator->GetOverhead(&video));
    EXPECT_EQ(555, video.VIDEO[0].llPredictedOverhead);
    EXPECT_EQ(1000000, video.VIDEO[0].llPredictedSize);
    // 1024 + 787 + 5000 + 2000 + 10 + 402 + 28 + 700
    EXPECT_EQ(9951, video.MP4FILE.llPredictedOverhead);
    EXPECT_EQ(1000000 + 555 + 9951, video.llTotalPredictedSize);
}

TEST(BitrateCalculator, RefusesRecordsOutsideItsLimitsAndLeavesThemAlone) {
    auto calculator = test::Create<IBitrateCalculator>(CLSID_BitrateCalculator, IID_IBitrateCalculator);
    EXPECT_EQ(E_POINTER, calculator->GetOverhead(nullptr));

    Record tracks = StereoAac(0);
    tracks.lAudioTracks = 33;
    Record frame{};
    frame.llDuration = kTenSeconds;
    frame.lVideoTracks = 1;
    frame.VIDEO[0].AvgTimePerFrame = 0;
    // Duration times sample rate, about 2^63 times 2^31, does not fit in 64 bits and has to be
    // refused, not wrapped.
    Record huge = StereoAac(0);
    huge.llDuration = 0x7FFFFFFFFFFFFFFF;
    huge.AUDIO[0].lSamplesPerSec = 0x7FFFFFFF;
    for (Record* record : {&tracks, &frame, &huge}) {
        // The copy taken before the call would show a refusal that had already written part of an
        // answer.
        const std::vector<uint8_t> before = record_bytes(*record);
        EXPECT_EQ(E_INVALIDARG, calculator->GetOverhead(record));
        EXPECT_EQ(before, record_bytes(*record));
    }
}

}  // namespace
