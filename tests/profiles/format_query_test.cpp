// What a filter asks of a profile by codec: the limits of its video and of the audio set it names, the default
// audio format, the peak bit rate and the length of the sequence, worked out by hand from the templates' numbers.
#include <cstring>
#include <functional>

#include "tests/profiles/registered_module.h"

namespace {

using test::As;
using test::ComPtr;

// List indices of a new collection.
constexpr LONG kMobile = 0, kHighDefinition = 4, kMobileAvc = 5, kSonyHmp = 10, kPsp = 11, kMemoryStick = 12,
               kIpodVideo = 13;

using LimitsEdit = std::function<void(ConstraintsBlock&)>;

// An empty edit leaves the template as it is. Otherwise the whole block is read, changed and put
// back, so fields that the edit does not touch keep the template's numbers.
ComPtr<IProfile> Edited(LONG index, const LimitsEdit& edit) {
    ComPtr<IProfile> profile = test::TemplateProfile(index);
    if (edit) {
        auto constraints = As<IProfileConstraints>(profile.Get(), IID_IProfileConstraints);
        ConstraintsBlock limits{};
        constraints->GetConstraints(&limits);
        edit(limits);
        constraints->PutConstraints(&limits);
    }
    return profile;
}

// A profile counts as without codec once all three video flags are clear; the audio permissions
// and limits stay in force.
void NoCodec(ConstraintsBlock& limits) {
    limits.permisions.bH264 = limits.permisions.bMPEG4_SP = limits.permisions.bMPEG4_ASP = 0;
}

// Sample-rate masks: 8000..48000 Hz, 8000..32000, 44100..48000, 24000..48000, and none.
constexpr LONG kMask8To48 = 256 | 128 | 64 | 32 | 16 | 8 | 4 | 2, kMask8To32 = 256 | 128 | 64 | 32 | 16 | 8,
               kMask44To48 = 4 | 2, kMask24To48 = 16 | 8 | 4 | 2, kNoRate = 256;

// The request and the answer share one FormatLimits record: the channels and the selector go in
// with it, and on success the call writes over it. `expected` is therefore the whole record as it
// should stand afterwards, with the request still in it when the call fails.
struct LimitsCase {
    const char* what;
    LONG profile;
    LimitsEdit edit;
    LONG channels, selector;  // the request
    HRESULT result;
    FormatLimits expected;
};

TEST(FormatQuery, AnswersTheLimitsOfTheVideoCodecAndOfTheAudioSetAsked) {
    // High Definition TV (MPEG-4): 720..1920 x 576..1080, 512000..30000000 bit/s, 30 fps. LC-AAC: 6 channels,
    // 12000..448000 bit/s and 8000..48000 Hz, six channels 40000..640000 bit/s. HE-AAC: 6 channels, 12000..128000,
    // six channels 96000..256000 bit/s at 44100..48000 Hz; HE-AAC is its default. Mobile - AVC (H.264): 16..176 x
    // 16..144, 12000..256000 bit/s, 15 fps; LC-AAC in two channels 12000..96000 bit/s at 8000..32000 Hz.
    const FormatLimits hd = {512000, 30000000, 720, 1920, 576, 1080, 30.0};
    const FormatLimits mobile_avc = {12000, 256000, 16, 176, 16, 144, 15.0};
    // The video limits come in by value, so each case gets its own copy. Video bit rates stay in
    // bit/s, but the audio ones are given in kbit/s: 448 here stands for 448000.
    auto with_audio = [](FormatLimits video, LONG channels, LONG low, LONG high, LONG flags, LONG mask) {
        video.lChannels = channels;
        video.lMinAudioBitrate = low;
        video.lMaxAudioBitrate = high;
        video.lAudioFlags = flags;
        video.lSampleRateMask = mask;
        return video;
    };
    // A request for 0 channels gets the most the set has, six for High Definition TV and two for
    // Mobile - AVC. Selector 0 asks for LC-AAC, 1 for HE-AAC and 2 for the third set; 7 and -1
    // fall back to the profile's default. The flags are 48, that is 32 + 16, when both AAC kinds
    // are permitted, 32 for HE-AAC alone, and 16 for LC-AAC alone and also for neither.
    const LimitsCase cases[] = {
        {"two channels of LC-AAC", kHighDefinition, nullptr, 2, 0, S_OK, with_audio(hd, 2, 12, 448, 48, kMask8To48)},
        {"six channels asked for", kHighDefinition, nullptr, 6, 0, S_OK, with_audio(hd, 6, 40, 640, 48, kMask8To48)},
        {"HE-AAC in its most channels", kHighDefinition, nullptr, 0, 1, S_OK,
         with_audio(hd, 6, 96, 256, 48, kMask44To48)},
        {"the default set for an unknown selector", kHighDefinition, nullptr, 1, 7, S_OK,
         with_audio(hd, 1, 12, 128, 48, kMask8To48)},
        {"the third set, which is empty", kHighDefinition, nullptr, 2, 2, S_OK, with_audio(hd, 2, 0, 0, 48, kNoRate)},
        {"the third set's channels", kHighDefinition, nullptr, 3, 2, S_OK, with_audio(hd, 0, 0, 0, 48, kNoRate)},
        {"H.264 video limits", kMobileAvc, nullptr, 0, -1, S_OK, with_audio(mobile_avc, 2, 12, 96, 48, kMask8To32)},
        {"bit rates rounded down to kbit/s", kMobileAvc, [](ConstraintsBlock& l) { l.audio.lcAAC.lMinBitrate = 12999; },
         2, 0, S_OK, with_audio(mobile_avc, 2, 12, 96, 48, kMask8To32)},
        {"sample rates of the range's ends", kMobileAvc,
         [](ConstraintsBlock& l) {
             // Both ends belong to the range: 11025 to 22050 Hz gives the bits 128, 64 and 32,
             // without 256 below them or 16, the bit of 24000 Hz, above.
             l.audio.lcAAC.lMinSampleRate = 11025;
             l.audio.lcAAC.lMaxSampleRate = 22050;
         },
         2, 0, S_OK, with_audio(mobile_avc, 2, 12, 96, 48, 128 | 64 | 32)},
        {"the highest rate alone", kMobileAvc,
         [](ConstraintsBlock& l) { l.audio.lcAAC.lMinSampleRate = l.audio.lcAAC.lMaxSampleRate = 96000; }, 2, 0, S_OK,
         with_audio(mobile_avc, 2, 12, 96, 48, 1)},
        {"a range below every rate", kMobileAvc,
         [](ConstraintsBlock& l) {
             // A range that holds no listed rate is not answered with 0 but with 256, the bit that
             // ranges from 8000 Hz up carry as well. A reader of the mask can't tell the two apart
             // by that bit.
             l.audio.lcAAC.lMinSampleRate = -1;
             l.audio.lcAAC.lMaxSampleRate = 7999;
         },
         2, 0, S_OK, with_audio(mobile_avc, 2, 12, 96, 48, kNoRate)},
        {"HE-AAC alone", kMobileAvc, [](ConstraintsBlock& l) { l.permisions.bLC_AAC = 0; }, 2, 0, S_OK,
         with_audio(mobile_avc, 2, 12, 96, 32, kMask8To32)},
        {"neither AAC", kMobileAvc, [](ConstraintsBlock& l) { l.permisions.bLC_AAC = l.permisions.bHE_AAC = 0; }, 2, 0,
         S_OK, with_audio(mobile_avc, 2, 12, 96, 16, kMask8To32)},
        {"LC-AAC alone", kMobile, nullptr, 1, 1, S_OK,
         with_audio({12000, 400000, 16, 176, 16, 144, 15.0}, 1, 0, 0, 16, kNoRate)},
        {"no codec", kHighDefinition, NoCodec, 2, 0, E_FAIL, {-7, -7, -7, -7, -7, -7, -7.0, 2, -7, -7, 0, -7, -7}},
    };
    for (const LimitsCase& c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IProfile> profile = Edited(c.profile, c.edit);
        // -7 is a value that no answer contains, so a field that the call forgot to write shows
        // up. For the profile without codec it works the other way round: every -7 has to survive
        // the failure.
        FormatLimits limits = {-7, -7, -7, -7, -7, -7, -7.0, c.channels, -7, -7, c.selector, -7, -7};
        EXPECT_EQ(c.result, As<IProfileFormatQuery>(profile.Get(), IID_IProfileFormatQuery)->GetFormatLimits(&limits));
        EXPECT_EQ(c.expected.lMinVideoBitrate, limits.lMinVideoBitrate);
        EXPECT_EQ(c.expected.lMaxVideoBitrate, limits.lMaxVideoBitrate);
        EXPECT_EQ(c.expected.lMinWidth, limits.lMinWidth);
        EXPECT_EQ(c.expected.lMaxWidth, limits.lMaxWidth);
        EXPECT_EQ(c.expected.lMinHeight, limits.lMinHeight);
        EXPECT_EQ(c.expected.lMaxHeight, limits.lMaxHeight);
        // Exact comparison of doubles is sound here, because 30.0 and 15.0 have exact binary forms
        // and are passed on without arithmetic.
        EXPECT_EQ(c.expected.dMaxFrameRate, limits.dMaxFrameRate);
        EXPECT_EQ(c.expected.lChannels, limits.lChannels);
        EXPECT_EQ(c.expected.lMinAudioBitrate, limits.lMinAudioBitrate);
        EXPECT_EQ(c.expected.lMaxAudioBitrate, limits.lMaxAudioBitrate);
        EXPECT_EQ(c.expected.lAudioFlags, limits.lAudioFlags);
        EXPECT_EQ(c.expected.lSampleRateMask, limits.lSampleRateMask);
        // Success clears the reserved field to 0, while failure leaves it alone like the others.
        EXPECT_EQ(c.result == S_OK ? 0 : -7, limits.reserved);
    }
    EXPECT_EQ(E_POINTER, As<IProfileFormatQuery>(test::TemplateProfile(kMobile).Get(), IID_IProfileFormatQuery)
                             ->GetFormatLimits(nullptr));
}

// The request is a channel count alone; which audio set answers is decided by the default codec in
// the profile's limits, which is why some edits change lDefaultCodec.
struct FormatCase {
    const char* what;
    LONG profile;
    LimitsEdit edit;
    LONG channels;
    AudioFormatEntry expected;
};

// Two channels are answered as asked, and the requests for 1 and 6 both get the six-channel
// format. Where the profile has none, the call still succeeds, with bit rate and sample rate 0 and
// the mask 256. Unlike GetFormatLimits it needs no video codec, so the profile without one gets
// its usual audio format. The mask covers the rates the set permits, while the sample rate is the
// set's default.
TEST(FormatQuery, AnswersTheDefaultAudioFormatOfTheDefaultSet) {
    // LC-AAC is kind 4, HE-AAC 5, the third set 0. Types 6, 13 and 14 are class 1, every other type class 2.
    const FormatCase cases[] = {
        // High Definition TV (type 5): HE-AAC 96000 bit/s at 48000 Hz, six channels 192000 bit/s at 48000 Hz over
        // 44100..48000 Hz.
        {"two channels of the default HE-AAC", kHighDefinition, nullptr, 2, {5, 96, 0, 2, 2, 48000, kMask8To48, 0}},
        {"six channels for any other request", kHighDefinition, nullptr, 1, {5, 192, 0, 2, 6, 48000, kMask44To48, 0}},
        // Sony HMP series (type 6): LC-AAC 128000 bit/s at 44100 Hz over 24000..48000 Hz; no six-channel set.
        {"LC-AAC of a class 1 type", kSonyHmp, nullptr, 2, {4, 128, 0, 1, 2, 44100, kMask24To48, 0}},
        {"no six-channel format", kPsp, nullptr, 6, {4, 0, 0, 1, 6, 0, kNoRate, 0}},
        {"type 14", kMemoryStick, nullptr, 2, {4, 64, 0, 1, 2, 24000, 16, 0}},
        {"type 15", kIpodVideo, nullptr, 2, {4, 64, 0, 2, 2, 44100, kMask8To48, 0}},
        // Mobile: LC-AAC 40000 bit/s at 22050 Hz over 8000..32000 Hz.
        {"a default bit rate rounded down to kbit/s",
         kMobile,
         [](ConstraintsBlock& l) { l.audio.lcAAC.lDefaultBitrate = 40999; },
         2,
         {4, 40, 0, 2, 2, 22050, kMask8To32, 0}},
        {"the third set as default",
         kMobile,
         [](ConstraintsBlock& l) { l.audio.lDefaultCodec = 2; },
         2,
         {0, 0, 0, 2, 2, 0, kNoRate, 0}},
        {"LC-AAC for an unknown default",
         kMobile,
         [](ConstraintsBlock& l) { l.audio.lDefaultCodec = 3; },
         2,
         {4, 40, 0, 2, 2, 22050, kMask8To32, 0}},
        {"a profile without codec", kMobile, NoCodec, 2, {4, 40, 0, 2, 2, 22050, kMask8To32, 0}},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IProfile> profile = Edited(c.profile, c.edit);
        // The -7 in every field, the two reserved ones included, shows whether the call fills the
        // whole record; on success those two must be 0.
        AudioFormatEntry format = {-7, -7, -7, -7, -7, -7, -7, -7};
        EXPECT_EQ(
            S_OK,
            As<IProfileFormatQuery>(profile.Get(), IID_IProfileFormatQuery)->GetAudioFormatInfo(c.channels, &format));
        EXPECT_EQ(c.expected.lKind, format.lKind);
        // The rate is in whole kbit/s with the rest cut off, so 40999 bit/s reads 40 and not 41.
        EXPECT_EQ(c.expected.lBitrate, format.lBitrate);
        EXPECT_EQ(0, format.reserved1);
        EXPECT_EQ(c.expected.lTypeClass, format.lTypeClass);
        EXPECT_EQ(c.expected.lChannels, format.lChannels);
        EXPECT_EQ(c.expected.lSampleRate, format.lSampleRate);
        EXPECT_EQ(c.expected.lSampleRateMask, format.lSampleRateMask);
        EXPECT_EQ(0, format.reserved2);
    }
    EXPECT_EQ(E_POINTER, As<IProfileFormatQuery>(test::TemplateProfile(kMobile).Get(), IID_IProfileFormatQuery)
                             ->GetAudioFormatInfo(2, nullptr));
}

// Both blocks as they are, whatever the profile's codec.
struct Blocks {
    // Both blocks start zeroed, so if a read below fails, the comparisons see zeros and not
    // whatever was on the stack.
    orbu_params avc{};
    OLE_IVRA_PARAMS mpeg4{};
};

// The H.264 block is read through the encoder parameters while the profile counts as H.264, so the
// flag is set for that one read. Both snapshots of a case take this same way, so what differs
// between them comes from the calls in between.
Blocks BlocksOf(IProfile* profile) {
    Blocks blocks;
    auto constraints = As<IProfileConstraints>(profile, IID_IProfileConstraints);
    ConstraintsBlock limits{};
    constraints->GetConstraints(&limits);
    // The change is made in a copy, because `limits` is needed untouched to restore the profile.
    ConstraintsBlock as_h264 = limits;
    as_h264.permisions.bH264 = 1;
    constraints->PutConstraints(&as_h264);
    As<IProfileEncoderParams>(profile, IID_IProfileEncoderParams)->GetEncoderParam(ENCODER_PARAM_BLOCK, &blocks.avc);
    // The profile must be as it was before the caller goes on. With bH264 left set, the cases for
    // MPEG-4 and for no codec would write to the H.264 block.
    constraints->PutConstraints(&limits);
    LONG* block = nullptr;
    profile->get_params(&block);
    // get_params hands out the block as LONGs in memory that the caller has to free, so the whole
    // structure is copied out first.
    std::memcpy(&blocks.mpeg4, block, sizeof blocks.mpeg4);
    CoTaskMemFree(block);
    return blocks;
}

// The peak bit rate and the sequence's length go into the block of the profile's codec and nowhere else.
TEST(FormatQuery, KeepsThePeakAndTheFrameCountInTheBlockOfTheCodec) {
    // `into_h264` and `into_mpeg4` say which block may change. In the last case neither may, and
    // all the calls with a valid pointer fail.
    const struct {
        const char* what;
        LONG profile;
        LimitsEdit edit;
        HRESULT result;
        LONG peak;  // as the template has it
        bool into_h264, into_mpeg4;
    } cases[] = {
        {"H.264", kMobileAvc, nullptr, S_OK, 256000, true, false},
        {"MPEG-4", kMobile, nullptr, S_OK, 400000, false, true},
        {"no codec", kMobile, NoCodec, E_FAIL, -7, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IProfile> profile = Edited(c.profile, c.edit);
        auto query = As<IProfileFormatQuery>(profile.Get(), IID_IProfileFormatQuery);
        // The start value doubles as the expected peak of the case without codec: a failing call
        // must not write to it.
        LONG peak = -7;
        EXPECT_EQ(c.result, query->GetPeakBitrate(&peak));
        EXPECT_EQ(c.peak, peak);
        // The null pointer is judged first, so even the profile without codec gives E_POINTER here
        // and not E_FAIL.
        EXPECT_EQ(E_POINTER, query->GetPeakBitrate(nullptr));

        const Blocks before = BlocksOf(profile.Get());
        // 1234567 lies above the limits of both templates, 256000 and 400000 bit/s, so the test
        // also shows that the value is stored as given and not clamped.
        EXPECT_EQ(c.result, query->PutPeakBitrate(1234567));
        EXPECT_EQ(c.result, query->PutTotalFrames(4321));
        const Blocks after = BlocksOf(profile.Get());
        // Each line checks both directions: the codec's own block has the new number, and the
        // other block still has the one from the first snapshot.
        EXPECT_EQ(c.into_h264 ? 1234567 : before.avc.nMaxBitRate, after.avc.nMaxBitRate);
        EXPECT_EQ(c.into_h264 ? 4321 : before.avc.nTotalFrames, after.avc.nTotalFrames);
        EXPECT_EQ(c.into_mpeg4 ? 1234567 : before.mpeg4.dwPeakBitRate, after.mpeg4.dwPeakBitRate);
        EXPECT_EQ(c.into_mpeg4 ? 4321u : before.mpeg4.dwTotalFrameNb, after.mpeg4.dwTotalFrameNb);
        // Reading back makes sense only where the write succeeded; elsewhere the getter fails and
        // `read` would stay 0.
        if (c.result == S_OK) {
            LONG read = 0;
            query->GetPeakBitrate(&read);
            EXPECT_EQ(1234567, read);
        }
    }
}

}  // namespace
