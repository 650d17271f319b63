#include "profiles/bitrate_calculator.h"

#include <cmath>

namespace {

using int64 = LONGLONG;

constexpr double kSecondsPerUnit = 1e-7;  // durations count 100 ns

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
        if (!(std::fabs(bits) < 9.2e18)) {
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
    const int64 whole_seconds = std::fabs(seconds) < 9.2e18 ? int64(seconds) : (c.overflow = true, 0);
    const int64 duration = record.llDuration;

    int64 payload = 0, allowances = 0;
    int64 container = 1024;
    for (LONG i = 0; i < record.lAudioTracks; ++i) {
        auto& track = out.AUDIO[i];
        track.llPredictedOverhead = AudioAllowance(track.lEncMethod, track.lChannels);
        track.llPredictedSize = c.Payload(track.lBitrate, seconds);
        int64 samples = c.Mul(c.Mul(track.lSamplesPerSec, whole_seconds), 20) / 1024;
        if (track.bHEAAC) samples /= 2;
        container = c.Add(c.Add(container, 687), samples);
        payload = c.Add(payload, track.llPredictedSize);
        allowances = c.Add(allowances, track.llPredictedOverhead);
    }
    for (LONG i = 0; i < record.lVideoTracks; ++i) {
        auto& track = out.VIDEO[i];
        VideoAllowance(track.lEncMethod, track.llPredictedOverhead);
        track.llPredictedSize = c.Payload(track.lBitrate, seconds);
        const int64 frame = track.AvgTimePerFrame;
        container = c.Add(container, 787);
        container = c.Add(container, c.Div(c.Mul(duration, 20), frame));
        container = c.Add(container, c.Div(c.Mul(duration, 8), frame));
        container = c.Add(container, c.Div(c.Mul(duration, 4), c.Mul(frame, 100)));
        payload = c.Add(payload, track.llPredictedSize);
        allowances = c.Add(allowances, track.llPredictedOverhead);
    }
    container = c.Add(container, 402);
    container = c.Add(container, c.Mul(whole_seconds, 20) / 7);
    container = c.Add(container, 700);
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
