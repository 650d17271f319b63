// IProfileFormatQuery: the profile in the terms of its codec, its audio formats and the picture sizes it suggests.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <span>

#include "platform/com_ptr.h"
#include "profiles/output_size.h"
#include "profiles/profile_parts.h"

namespace {

// The channel layouts that the audio limits describe: one and two channels, and six ("Multi").
constexpr LONG kMono = 1, kStereo = 2, kSixChannels = 6;

// The interface gives audio bit rates in kbit/s, the limits in bit/s.
constexpr LONG kBitsPerKilobit = 1000;

// Sample rates and their bits in a sample-rate mask.
struct SampleRateBit {
    LONG rate;
    LONG bit;
};
constexpr SampleRateBit kSampleRateBits[] = {{8000, 256}, {11025, 128}, {16000, 64}, {22050, 32}, {24000, 16},
                                             {32000, 8},  {44100, 4},   {48000, 2},  {96000, 1}};
constexpr LONG kLowestRateBit = 256;

LONG SampleRateMask(LONG minimum, LONG maximum) {
    LONG mask = 0;
    for (const SampleRateBit& entry : kSampleRateBits)
        if (minimum <= entry.rate && entry.rate <= maximum) mask |= entry.bit;
    return mask ? mask : kLowestRateBit;
}

// One fixed audio format: kbit/s, output rate, the input rates it takes.
struct AudioFormat {
    LONG bitrate, sample_rate, input_mask;
};

struct AudioFormatGroup {
    LONG kind, channels;
    std::span<const AudioFormat> formats;
};

constexpr AudioFormat kLcMono[] = {{8, 8000, 384},  {16, 16000, 224}, {20, 16000, 112}, {24, 22050, 56},
                                   {32, 24000, 28}, {40, 32000, 28},  {56, 32000, 14},  {64, 44100, 14},
                                   {80, 44100, 6},  {96, 48000, 6},   {128, 48000, 6},  {160, 96000, 6}};
constexpr AudioFormat kHeMono[] = {{16, 32000, 8},  {20, 44100, 14}, {24, 44100, 14},
                                   {32, 44100, 14}, {40, 44100, 14}, {48, 48000, 14}};
constexpr AudioFormat kLcStereo[] = {
    {16, 8000, 384},  {24, 11025, 448}, {32, 16000, 224}, {40, 22050, 112}, {48, 22050, 56}, {48, 24000, 56},
    {56, 24000, 56},  {64, 24000, 28},  {64, 32000, 28},  {80, 32000, 14},  {96, 32000, 14}, {112, 32000, 14},
    {128, 44100, 14}, {160, 44100, 6},  {192, 48000, 6},  {256, 48000, 6},  {320, 48000, 6}, {448, 48000, 6}};
constexpr AudioFormat kHeStereo[] = {{16, 24000, 24}, {20, 24000, 24}, {24, 32000, 24},  {32, 44100, 14},
                                     {40, 44100, 14}, {48, 44100, 14}, {56, 44100, 14},  {64, 44100, 14},
                                     {80, 48000, 14}, {96, 48000, 14}, {112, 48000, 14}, {128, 48000, 6}};
constexpr AudioFormat kLcSurround[] = {{192, 32000, 14}, {256, 44100, 14}, {320, 44100, 6}, {384, 48000, 6},
                                       {448, 48000, 6},  {512, 48000, 6},  {576, 48000, 6}, {640, 48000, 6}};
constexpr AudioFormat kHeSurround[] = {{96, 44100, 6},  {128, 44100, 6}, {160, 44100, 6},
                                       {192, 44100, 6}, {225, 48000, 6}, {256, 48000, 6},
                                       {320, 48000, 6}, {384, 48000, 6}, {448, 48000, 6}};

constexpr AudioFormatGroup kAudioFormats[] = {
    {AUDIO_KIND_LC_AAC, kMono, kLcMono},
    {AUDIO_KIND_HE_AAC, kMono, kHeMono},
    {AUDIO_KIND_LC_AAC, kStereo, kLcStereo},
    {AUDIO_KIND_HE_AAC, kStereo, kHeStereo},
    {AUDIO_KIND_LC_AAC, kSixChannels, kLcSurround},
    {AUDIO_KIND_HE_AAC, kSixChannels, kHeSurround},
};

constexpr size_t CountAudioFormats() {
    size_t count = 0;
    for (const AudioFormatGroup& group : kAudioFormats) count += group.formats.size();
    return count;
}
constexpr size_t kAudioFormatCount = CountAudioFormats();
static_assert(kAudioFormatCount == 65);

// The widest picture for a bit rate: the width of the first row whose bound (bit/s) exceeds the rate. Row r (from 1)
// has width 16 r; the bounds grow in steps that widen with the rate.
constexpr size_t kWidthRows = 79;
constexpr std::array<uint32_t, kWidthRows> MakeWidthBounds() {
    std::array<uint32_t, kWidthRows> bounds{};
    size_t row = 0;
    for (uint32_t bound : {0u, 24000u, 32000u, 48000u, 56000u, 64000u, 80000u}) bounds[row++] = bound;
    for (uint32_t bound = 96000; bound <= 416000; bound += 16000) bounds[row++] = bound;
    for (uint32_t bound = 448000; bound <= 1056000; bound += 32000) bounds[row++] = bound;
    for (uint32_t bound = 1120000; bound <= 1696000; bound += 64000) bounds[row++] = bound;
    for (uint32_t bound = 1952000; bound <= 6560000; bound += 256000) bounds[row++] = bound;
    bounds[row++] = 6818000;
    bounds[row++] = 4294967295u;
    return row == kWidthRows ? bounds : throw "the rows of the width table";
}
constexpr std::array<uint32_t, kWidthRows> kWidthBounds = MakeWidthBounds();

uint32_t WidthForBitrate(uint32_t bitrate) {
    for (size_t row = 0; row < kWidthRows; ++row)
        if (kWidthBounds[row] > bitrate) return uint32_t(16 * (row + 1));
    return 0;
}

// The picture limits of the profile's codec, or null for a profile without codec.
struct PictureLimits {
    LONG min_bitrate, max_bitrate, min_width, max_width, min_height, max_height;
    double maximum_fps, default_fps;
};

// The video limits of either codec, which name these fields alike.
template <class VideoLimits>
PictureLimits PictureLimitsOf(const VideoLimits& video) {
    return {.min_bitrate = video.lMinBitrate,
            .max_bitrate = video.lMaxBitrate,
            .min_width = video.lMinWidth,
            .max_width = video.lMaxWidth,
            .min_height = video.lMinHeight,
            .max_height = video.lMaxHeight,
            .maximum_fps = video.dMaximumFPS,
            .default_fps = video.dDefaultFPS};
}

bool LimitsOf(const CProfileData& data, PictureLimits& limits) {
    const ConstraintsBlock& c = data.m_constrains;
    switch (data.Codec()) {
        case ProfileCodec::h264: limits = PictureLimitsOf(c.avc); return true;
        case ProfileCodec::mpeg4: limits = PictureLimitsOf(c.video); return true;
        case ProfileCodec::none: break;
    }
    return false;
}

const AudioLimits& AudioSet(const AudioConstraints& audio, LONG selector) {
    switch (selector) {
        case AUDIO_DEFAULT_HE_AAC: return audio.heAAC;
        case AUDIO_DEFAULT_OTHER: return audio.other;
        default: return audio.lcAAC;
    }
}

// The type class of a profile's audio formats: 1 for the Sony and Memory Stick types, 2 for every other. What the
// classes mean is the encoder filters' business.
LONG TypeClass(LONG type) {
    const bool device =
        type == PROFILE_TYPE_SONY_HMP || type == PROFILE_TYPE_MEMORY_STICK_PSP || type == PROFILE_TYPE_MEMORY_STICK;
    return device ? 1 : 2;
}

bool IsAudioFormatAllowed(const ConstraintsBlock& limits, const AudioFormatEntry& entry) {
    const Permissions& allowed = limits.permisions;
    if (entry.lKind == AUDIO_KIND_LC_AAC   ? !allowed.bLC_AAC
        : entry.lKind == AUDIO_KIND_HE_AAC ? !allowed.bHE_AAC
                                           : true)
        return false;
    const AudioLimits& set = entry.lKind == AUDIO_KIND_LC_AAC ? limits.audio.lcAAC : limits.audio.heAAC;
    LONG min_bitrate, max_bitrate, min_rate, max_rate;
    if (entry.lChannels >= 0 && entry.lChannels <= kStereo) {
        min_bitrate = set.lMinBitrate, max_bitrate = set.lMaxBitrate;
        min_rate = set.lMinSampleRate, max_rate = set.lMaxSampleRate;
    } else if (entry.lChannels == kSixChannels) {
        min_bitrate = set.lMinBitrateMulti, max_bitrate = set.lMaxBitrateMulti;
        min_rate = set.lMinSampleRateMulti, max_rate = set.lMaxSampleRateMulti;
    } else {
        return false;
    }
    const LONGLONG bitrate = LONGLONG(entry.lBitrate) * kBitsPerKilobit;
    if (bitrate < min_bitrate || bitrate > max_bitrate || set.lMaxChannels < entry.lChannels) return false;
    if (entry.lKind == AUDIO_KIND_LC_AAC && (entry.lSampleRate < min_rate || entry.lSampleRate > max_rate))
        return false;
    return (entry.lSampleRateMask & SampleRateMask(min_rate, max_rate)) != 0;
}

// The interface speaks the MPEG-4 numbering of rate modes; the H.264 block has its own. The three two-pass modes have
// the same numbers in both; a mode that the other numbering lacks becomes a first pass.
static_assert(int(ORBU_RATE_FIRST_PASS) == int(ASP_RC_FIRST_PASS) &&
              int(ORBU_RATE_SAMPLED_FIRST_PASS) == int(ASP_RC_ANALYSIS) &&
              int(ORBU_RATE_SECOND_PASS) == int(ASP_RC_SECOND_PASS));

LONG RateModeFromAvc(int32_t mode) {
    if (mode < ORBU_RATE_DEFAULT || mode >= ORBU_RATE_TWO_PASS) return ASP_RC_FIRST_PASS;
    if (mode <= ORBU_RATE_CONSTANT_QP) return ASP_RC_VBR;
    if (mode <= ORBU_RATE_AVERAGE_BIT_RATE) return ASP_RC_CBR;
    return mode;
}

int32_t RateModeToAvc(LONG mode) {
    // Compared as signed numbers, so that a negative mode is below the first.
    constexpr LONG kVbr = ASP_RC_VBR, kAbr = ASP_RC_ABR, kSecondPass = ASP_RC_SECOND_PASS;
    if (mode == kVbr) return ORBU_RATE_CONSTANT_QP;
    if (mode < kVbr || mode > kSecondPass) return ORBU_RATE_FIRST_PASS;
    if (mode <= kAbr) return ORBU_RATE_AVERAGE_BIT_RATE;
    return mode;
}

// Reduces by the greatest common divisor, then halves every term of 3 or more while either is 256 or more.
void ReduceSuggestedAspect(LONG& x, LONG& y) {
    if (x == 0 || y == 0) return;
    LONG divisor = std::gcd(x, y);
    x /= divisor;
    y /= divisor;
    while (x >= 256 || y >= 256) {
        if (x >= 3) x /= 2;
        if (y >= 3) y /= 2;
    }
}

}  // namespace

HRESULT ProfileFormatQuery::Mpeg4Only() {
    switch (Data().Codec()) {
        case ProfileCodec::h264: return S_FALSE;
        case ProfileCodec::none: return E_FAIL;
        case ProfileCodec::mpeg4: break;
    }
    return S_OK;
}

STDMETHODIMP ProfileFormatQuery::ValidateParams(LONG* corrected) {
    if (!corrected) return E_POINTER;
    if (HRESULT result = Mpeg4Only(); result != S_OK) return result;
    *corrected = asp_validate_params(&Data().mpeg4);
    return *corrected == ASP_PARAMS_REFUSED ? S_FALSE : S_OK;
}

STDMETHODIMP ProfileFormatQuery::GetQFlag(DWORD* flags) {
    if (!flags) return E_POINTER;
    if (HRESULT result = Mpeg4Only(); result != S_OK) return result;
    *flags = Data().mpeg4.dwQFlag;
    return S_OK;
}

STDMETHODIMP ProfileFormatQuery::PutQFlag(DWORD flags) {
    if (HRESULT result = Mpeg4Only(); result != S_OK) return result;
    Data().mpeg4.dwQFlag = flags;
    return S_OK;
}

STDMETHODIMP ProfileFormatQuery::GetBitrate(LONG* bitrate) {
    if (!bitrate) return E_POINTER;
    switch (Data().Codec()) {
        case ProfileCodec::h264: *bitrate = Data().avc.nBitRate; return S_OK;
        case ProfileCodec::mpeg4: *bitrate = Data().mpeg4.dwBitRate; return S_OK;
        case ProfileCodec::none: break;
    }
    return E_FAIL;
}

STDMETHODIMP ProfileFormatQuery::PutBitrate(LONG bitrate) {
    switch (Data().Codec()) {
        case ProfileCodec::h264: Data().avc.nBitRate = bitrate; return S_OK;
        case ProfileCodec::mpeg4: Data().mpeg4.dwBitRate = bitrate; return S_OK;
        case ProfileCodec::none: break;
    }
    return E_FAIL;
}

STDMETHODIMP ProfileFormatQuery::GetRateMode(LONG* mode) {
    if (!mode) return E_POINTER;
    switch (Data().Codec()) {
        case ProfileCodec::h264: *mode = RateModeFromAvc(Data().avc.RateMode); return S_OK;
        case ProfileCodec::mpeg4: *mode = LONG(Data().mpeg4.rcMode); return S_OK;
        case ProfileCodec::none: break;
    }
    return E_FAIL;
}

STDMETHODIMP ProfileFormatQuery::PutRateMode(LONG mode) {
    switch (Data().Codec()) {
        case ProfileCodec::h264: Data().avc.RateMode = RateModeToAvc(mode); return S_OK;
        case ProfileCodec::mpeg4: Data().mpeg4.rcMode = uint32_t(mode); return S_OK;
        case ProfileCodec::none: break;
    }
    return E_FAIL;
}

STDMETHODIMP ProfileFormatQuery::GetFormatLimits(FormatLimits* limits) {
    if (!limits) return E_POINTER;
    PictureLimits picture;
    if (!LimitsOf(Data(), picture)) return E_FAIL;
    const LONG requested_channels = limits->lChannels;
    const LONG selector = limits->lAudioFlags;
    const AudioConstraints& audio = Data().m_constrains.audio;

    FormatLimits answer = {
        .lMinVideoBitrate = picture.min_bitrate,
        .lMaxVideoBitrate = picture.max_bitrate,
        .lMinWidth = picture.min_width,
        .lMaxWidth = picture.max_width,
        .lMinHeight = picture.min_height,
        .lMaxHeight = picture.max_height,
        .dMaxFrameRate = picture.maximum_fps,
    };
    const bool names_a_set = selector >= AUDIO_DEFAULT_LC_AAC && selector <= AUDIO_DEFAULT_OTHER;
    const AudioLimits& set = AudioSet(audio, names_a_set ? selector : audio.lDefaultCodec);
    const bool asks_channels = requested_channels == kMono || requested_channels == kStereo;
    const LONG channels = asks_channels ? requested_channels : set.lMaxChannels;
    answer.lChannels = channels;
    if (channels == kSixChannels) {
        answer.lMinAudioBitrate = set.lMinBitrateMulti / kBitsPerKilobit;
        answer.lMaxAudioBitrate = set.lMaxBitrateMulti / kBitsPerKilobit;
        answer.lSampleRateMask = SampleRateMask(set.lMinSampleRateMulti, set.lMaxSampleRateMulti);
    } else {
        answer.lMinAudioBitrate = set.lMinBitrate / kBitsPerKilobit;
        answer.lMaxAudioBitrate = set.lMaxBitrate / kBitsPerKilobit;
        answer.lSampleRateMask = SampleRateMask(set.lMinSampleRate, set.lMaxSampleRate);
    }
    const Permissions& allowed = Data().m_constrains.permisions;
    answer.lAudioFlags =
        (allowed.bLC_AAC ? LONG(AUDIO_FLAG_LC_AAC) : 0) | (allowed.bHE_AAC ? LONG(AUDIO_FLAG_HE_AAC) : 0);
    if (!answer.lAudioFlags) answer.lAudioFlags = AUDIO_FLAG_LC_AAC;
    *limits = answer;
    return S_OK;
}

STDMETHODIMP ProfileFormatQuery::GetAudioFormatInfo(LONG channels, AudioFormatEntry* format) {
    if (!format) return E_POINTER;
    const AudioConstraints& audio = Data().m_constrains.audio;
    AudioFormatEntry entry = {.lKind = AUDIO_KIND_LC_AAC};
    if (audio.lDefaultCodec == AUDIO_DEFAULT_HE_AAC) entry.lKind = AUDIO_KIND_HE_AAC;
    if (audio.lDefaultCodec == AUDIO_DEFAULT_OTHER) entry.lKind = AUDIO_KIND_OTHER;
    const AudioLimits& set = AudioSet(audio, audio.lDefaultCodec);
    entry.lTypeClass = TypeClass(Data().type);
    // Every request but stereo, mono included, is answered for six channels.
    if (channels == kStereo) {
        entry.lChannels = kStereo;
        entry.lBitrate = set.lDefaultBitrate / kBitsPerKilobit;
        entry.lSampleRate = set.lDefaultSampleRate;
        entry.lSampleRateMask = SampleRateMask(set.lMinSampleRate, set.lMaxSampleRate);
    } else {
        entry.lChannels = kSixChannels;
        entry.lBitrate = set.lDefaultBitrateMulti / kBitsPerKilobit;
        entry.lSampleRate = set.lDefaultSampleRateMulti;
        entry.lSampleRateMask = SampleRateMask(set.lMinSampleRateMulti, set.lMaxSampleRateMulti);
    }
    *format = entry;
    return S_OK;
}

STDMETHODIMP ProfileFormatQuery::GetSizeForBitrate(LONG bitrate, LONG width, LONG height, LONG aspect_width,
                                                   LONG aspect_height, LONG crop_top, LONG crop_bottom, LONG crop_left,
                                                   LONG crop_right, SizeSuggestion* size) {
    if (!size) return E_POINTER;
    // Every term is taken unsigned. A size or aspect term of 0, or crops that leave nothing, have no answer.
    const uint64_t w = uint32_t(width), h = uint32_t(height);
    const uint64_t crop_x = uint64_t(uint32_t(crop_left)) + uint32_t(crop_right);
    const uint64_t crop_y = uint64_t(uint32_t(crop_top)) + uint32_t(crop_bottom);
    if (w == 0 || h == 0 || aspect_width == 0 || aspect_height == 0 || crop_x >= w || crop_y >= h) return E_INVALIDARG;
    PictureLimits limits;
    if (!LimitsOf(Data(), limits)) return E_FAIL;

    const double a = double(uint32_t(aspect_width)) * (1 - double(crop_x) / double(w));
    const double b = double(uint32_t(aspect_height)) * (1 - double(crop_y) / double(h));
    uint32_t suggested = uint32_t(std::min<uint64_t>(w - crop_x, WidthForBitrate(uint32_t(bitrate)))) & ~15u;
    suggested = std::min(suggested, uint32_t(limits.max_width));
    const uint32_t suggested_height = uint32_t(uint16_t(std::llround(double(suggested) / a * b))) & ~15u;

    LONG x = LONG(suggested), y = LONG(suggested_height);
    ReduceSuggestedAspect(x, y);
    *size = {.lWidth = LONG(suggested),
             .lHeight = LONG(suggested_height),
             .lAspectX = x,
             .lAspectY = y,
             .dFrameRate = limits.default_fps};
    return S_OK;
}

STDMETHODIMP ProfileFormatQuery::HasCustomMatrices() {
    if (HRESULT result = Mpeg4Only(); result != S_OK) return result;
    return Data().customMatrices ? S_OK : S_FALSE;
}

STDMETHODIMP ProfileFormatQuery::PutCustomMatrices(LONG on) {
    if (HRESULT result = Mpeg4Only(); result != S_OK) return result;
    Data().customMatrices = on;
    return S_OK;
}

STDMETHODIMP ProfileFormatQuery::GetMatrices(BYTE* intra, BYTE* inter) {
    if (!intra || !inter) return E_POINTER;
    if (HRESULT result = Mpeg4Only(); result != S_OK) return result;
    std::memcpy(intra, Data().intraMatrix, kMatrixSize);
    std::memcpy(inter, Data().interMatrix, kMatrixSize);
    return S_OK;
}

STDMETHODIMP ProfileFormatQuery::PutMatrices(const BYTE* intra, const BYTE* inter) {
    if (!intra || !inter) return E_POINTER;
    if (HRESULT result = Mpeg4Only(); result != S_OK) return result;
    std::memcpy(Data().intraMatrix, intra, kMatrixSize);
    std::memcpy(Data().interMatrix, inter, kMatrixSize);
    return S_OK;
}

STDMETHODIMP ProfileFormatQuery::GetPeakBitrate(LONG* bitrate) {
    if (!bitrate) return E_POINTER;
    switch (Data().Codec()) {
        case ProfileCodec::h264: *bitrate = Data().avc.nMaxBitRate; return S_OK;
        case ProfileCodec::mpeg4: *bitrate = Data().mpeg4.dwPeakBitRate; return S_OK;
        case ProfileCodec::none: break;
    }
    return E_FAIL;
}

STDMETHODIMP ProfileFormatQuery::PutPeakBitrate(LONG bitrate) {
    switch (Data().Codec()) {
        case ProfileCodec::h264: Data().avc.nMaxBitRate = bitrate; return S_OK;
        case ProfileCodec::mpeg4: Data().mpeg4.dwPeakBitRate = bitrate; return S_OK;
        case ProfileCodec::none: break;
    }
    return E_FAIL;
}

STDMETHODIMP ProfileFormatQuery::GetAutoResizeSize(LONG bitrate, LONG, double frame_rate, LONG width, LONG height,
                                                   LONG aspect_width, LONG aspect_height, LONG crop_top,
                                                   LONG crop_bottom, LONG crop_left, LONG crop_right,
                                                   SizeSuggestion* size) {
    if (!size) return E_POINTER;
    const AutoResizeRecord source = {.lWidth = width,
                                     .lHeight = height,
                                     .lCropUp = crop_top,
                                     .lCropDown = crop_bottom,
                                     .lCropLeft = crop_left,
                                     .lCropRight = crop_right,
                                     .bDisplayAspect = 1,
                                     .lAspectX = aspect_width,
                                     .lAspectY = aspect_height};
    // A refused picture leaves the records zero, and so the answer.
    AutoResizeRecord target{}, estimate{};
    platform::ComPtr<IProfileAutoResize> resize;
    Host().Outer()->QueryInterface(IID_IProfileAutoResize, reinterpret_cast<void**>(resize.GetAddressOf()));
    if (resize) {
        resize->GetAutoResizeRecord(source, &target);
        resize->EstimateOutputSize(bitrate, frame_rate, target, &estimate);
    }
    size->lWidth = estimate.lWidth;
    size->lHeight = estimate.lHeight;
    size->lAspectX = estimate.lAspectX;
    size->lAspectY = estimate.lAspectY;
    PictureLimits limits;
    if (!LimitsOf(Data(), limits)) return E_FAIL;
    size->dFrameRate = frame_rate > limits.maximum_fps ? limits.maximum_fps : limits.default_fps;
    return S_OK;
}

STDMETHODIMP ProfileFormatQuery::PutTotalFrames(LONG frames) {
    switch (Data().Codec()) {
        case ProfileCodec::h264: Data().avc.nTotalFrames = frames; return S_OK;
        case ProfileCodec::mpeg4: Data().mpeg4.dwTotalFrameNb = uint32_t(frames); return S_OK;
        case ProfileCodec::none: break;
    }
    return E_FAIL;
}

STDMETHODIMP ProfileFormatQuery::GetAudioFormats(LONG* count, AudioFormatEntry** formats) {
    if (!count || !formats) return E_POINTER;
    auto* kept = static_cast<AudioFormatEntry*>(CoTaskMemAlloc(kAudioFormatCount * sizeof(AudioFormatEntry)));
    if (!kept) return E_FAIL;
    std::memset(kept, 0, kAudioFormatCount * sizeof(AudioFormatEntry));
    LONG n = 0;
    for (const AudioFormatGroup& group : kAudioFormats) {
        for (const AudioFormat& format : group.formats) {
            const AudioFormatEntry entry = {.lKind = group.kind,
                                            .lBitrate = format.bitrate,
                                            .lTypeClass = TypeClass(Data().type),
                                            .lChannels = group.channels,
                                            .lSampleRate = format.sample_rate,
                                            .lSampleRateMask = format.input_mask};
            if (IsAudioFormatAllowed(Data().m_constrains, entry)) kept[n++] = entry;
        }
    }
    if (n == 0) {
        CoTaskMemFree(kept);
        kept = nullptr;
    } else if (auto* shrunk = static_cast<AudioFormatEntry*>(CoTaskMemRealloc(kept, n * sizeof(AudioFormatEntry)))) {
        kept = shrunk;
    }
    *count = n;
    *formats = kept;
    return S_OK;
}
