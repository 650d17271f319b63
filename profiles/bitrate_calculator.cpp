#include "profiles/bitrate_calculator.h"

#include <cmath>

namespace {

using int64 = LONGLONG;

constexpr double kSecondsPerUnit = 1e-7;  // durations count 100 ns
// Doubles below this convert to a 64-bit integer without leaving its range.
constexpr double kInt64Reach = 9.2e18;

// The container's own bytes: fixed headers, and index entries that grow with the frames and the seconds. Each
// entry kind is divided out on its own, so that each truncates as it always has.
constexpr int64 kFileHeaderBytes = 1024, kMovieHeaderBytes = 402, kFileTrailerBytes = 700;
constexpr int64 kAudioTrackBytes = 687, kVideoTrackBytes = 787;
constexpr int64 kSamplesPerAudioFrame = 1024;  // HE-AAC counts half as many frames
constexpr int64 kAudioFrameEntryBytes = 20;
constexpr int64 kVideoFrameEntryBytes = 20, kVideoTimingEntryBytes = 8;
constexpr int64 kKeyFrameEntryBytes = 4, kFramesPerKeyFrameEntry = 100;
constexpr int64 kInterleaveEntryBytes = 20, kSecondsPerInterleaveEntry = 7;

// Audio encoding methods with an allowance of their own, and the allowance of each channel layout.
constexpr LONG kAudioWithoutAllowance = 0, kAudioByChannels = 2;
constexpr int64 kAudioAllowance = 100000;

int64 AudioAllowance(LONG method, LONG channels) {
    if (method == kAudioWithoutAllowance) return 0;
    if (method != kAudioByChannels) return kAudioAllowance;
    switch (channels) {
        case 1: return 50000;
        case 2: return 100000;
        case 6: return 200000;
        default: return 0;
    }
}

// The allowance of a video encoding method; false for a method without a rule, whose caller's value stays.
bool VideoAllowance(LONG method, int64& allowance) {
    switch (method) {
        case 0: allowance = 64000; return true;
        case 1: allowance = 0; return true;
        case 2:
        case 3: allowance = 120000; return true;
        case 4: allowance = 64000; return true;
        default: return false;
    }
}

// 64-bit arithmetic that reports leaving the range instead of wrapping.
struct Checked {
    bool overflow = false;
    int64 Mul(int64 a, int64 b) {
        int64 r;
        overflow |= __builtin_mul_overflow(a, b, &r);
        return r;
    }
    int64 Add(int64 a, int64 b) {
        int64 r;
        overflow |= __builtin_add_overflow(a, b, &r);
        return r;
    }
    int64 Div(int64 a, int64 b) {
        if (b <= 0) {
            overflow = true;
            return 0;
        }
        return a / b;
    }
    // The payload of a rate over the duration, in bytes.
    int64 Payload(LONG bitrate, double seconds) {
        const double bits = double(bitrate) * seconds;
        if (!(std::fabs(bits) < kInt64Reach)) {
            overflow = true;
            return 0;
        }
        return int64(bits) / 8;
    }
};

}  // namespace

HRESULT PredictFileSize(BitrateRecord& record) {
    if (record.lAudioTracks > kMaxBitrateTracks || record.lVideoTracks > kMaxBitrateTracks) return E_INVALIDARG;
    for (LONG i = 0; i < record.lVideoTracks; ++i)
        if (record.VIDEO[i].AvgTimePerFrame <= 0) return E_INVALIDARG;

    BitrateRecord out = record;
    Checked c;
    const double seconds = double(record.llDuration) * kSecondsPerUnit;
    const int64 whole_seconds = std::fabs(seconds) < kInt64Reach ? int64(seconds) : (c.overflow = true, 0);
    const int64 duration = record.llDuration;

    int64 payload = 0, allowances = 0;
    int64 container = kFileHeaderBytes;
    for (LONG i = 0; i < record.lAudioTracks; ++i) {
        auto& track = out.AUDIO[i];
        track.llPredictedOverhead = AudioAllowance(track.lEncMethod, track.lChannels);
        track.llPredictedSize = c.Payload(track.lBitrate, seconds);
        int64 index = c.Mul(c.Mul(track.lSamplesPerSec, whole_seconds), kAudioFrameEntryBytes) / kSamplesPerAudioFrame;
        if (track.bHEAAC) index /= 2;
        container = c.Add(c.Add(container, kAudioTrackBytes), index);
        payload = c.Add(payload, track.llPredictedSize);
        allowances = c.Add(allowances, track.llPredictedOverhead);
    }
    for (LONG i = 0; i < record.lVideoTracks; ++i) {
        auto& track = out.VIDEO[i];
        VideoAllowance(track.lEncMethod, track.llPredictedOverhead);
        track.llPredictedSize = c.Payload(track.lBitrate, seconds);
        const int64 frame = track.AvgTimePerFrame;
        container = c.Add(container, kVideoTrackBytes);
        container = c.Add(container, c.Div(c.Mul(duration, kVideoFrameEntryBytes), frame));
        container = c.Add(container, c.Div(c.Mul(duration, kVideoTimingEntryBytes), frame));
        container =
            c.Add(container, c.Div(c.Mul(duration, kKeyFrameEntryBytes), c.Mul(frame, kFramesPerKeyFrameEntry)));
        payload = c.Add(payload, track.llPredictedSize);
        allowances = c.Add(allowances, track.llPredictedOverhead);
    }
    container = c.Add(container, kMovieHeaderBytes);
    container = c.Add(container, c.Mul(whole_seconds, kInterleaveEntryBytes) / kSecondsPerInterleaveEntry);
    container = c.Add(container, kFileTrailerBytes);
    out.MP4FILE.llPredictedSize = payload;
    out.MP4FILE.llPredictedOverhead = container;
    out.llTotalPredictedSize = c.Add(c.Add(payload, allowances), container);
    if (c.overflow) return E_INVALIDARG;
    record = out;
    return S_OK;
}

STDMETHODIMP CBitrateCalculator::GetOverhead(BitrateRecord* record) {
    if (!record) return E_POINTER;
    return PredictFileSize(*record);
}
