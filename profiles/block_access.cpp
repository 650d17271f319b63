// IProfileConstraints, IProfileEncoderParams and IProfileAutoResize: whole blocks in and out, and the size estimate
// on the profile's limits.
#include <cstring>

#include "profiles/output_size.h"
#include "profiles/profile_parts.h"

STDMETHODIMP ProfileConstraints::PutConstraints(const ConstraintsBlock* limits) {
    if (!limits) return E_POINTER;
    Data().m_constrains = *limits;
    return S_OK;
}

STDMETHODIMP ProfileConstraints::GetConstraints(ConstraintsBlock* limits) {
    if (!limits) return E_POINTER;
    *limits = Data().m_constrains;
    return S_OK;
}

// The gate shared by both accessors, tested in this order: a null pointer, an index above the last
// parameter, then a negative index or a profile that is not H.264. So -1 gives E_NOTIMPL, while
// ENCODER_PARAM_EXTRA + 1 gives E_INVALIDARG whatever the codec is.
HRESULT ProfileEncoderParams::Check(LONG index, const void* value) {
    if (!value) return E_POINTER;
    if (index > ENCODER_PARAM_EXTRA) return E_INVALIDARG;
    if (index < 0 || Data().Codec() != ProfileCodec::h264) return E_NOTIMPL;
    return S_OK;
}

// The index decides how many bytes go out. The caller's buffer must hold an orbu_params, a LONG or
// an OrbuExtraParams to match, since no size is passed.
STDMETHODIMP ProfileEncoderParams::GetEncoderParam(LONG index, void* value) {
    if (HRESULT result = Check(index, value); FAILED(result)) return result;
    switch (index) {
        case ENCODER_PARAM_BLOCK: std::memcpy(value, &Data().avc, sizeof(orbu_params)); break;
        case ENCODER_PARAM_BITRATE: *static_cast<LONG*>(value) = Data().avc.nBitRate; break;
        case ENCODER_PARAM_RATE_MODE: *static_cast<LONG*>(value) = Data().avc.RateMode; break;
        // Check has bounded the index, so whatever is left here is served as the extra block.
        default: std::memcpy(value, &Data().avcExtra, sizeof(OrbuExtraParams)); break;
    }
    return S_OK;
}

STDMETHODIMP ProfileEncoderParams::SetEncoderParam(LONG index, const void* value) {
    if (HRESULT result = Check(index, value); FAILED(result)) return result;
    switch (index) {
        case ENCODER_PARAM_BLOCK:
            // The size member must match before anything is copied, so a block of another layout
            // leaves the profile as it was.
            if (static_cast<const orbu_params*>(value)->nSize != int32_t(sizeof(orbu_params))) return E_INVALIDARG;
            std::memcpy(&Data().avc, value, sizeof(orbu_params));
            return S_OK;
        case ENCODER_PARAM_BITRATE: Data().avc.nBitRate = *static_cast<const LONG*>(value); return S_OK;
        case ENCODER_PARAM_RATE_MODE: {
            // Values beyond the block's modes fall back to the average bit rate; negative ones, taken unsigned, too.
            const LONG mode = *static_cast<const LONG*>(value);
            if (DWORD(mode) > DWORD(ORBU_RATE_TWO_PASS)) {
                Data().avc.RateMode = ORBU_RATE_AVERAGE_BIT_RATE;
                // S_FALSE still passes SUCCEEDED; a caller learns of the replaced mode only by
                // comparing the exact code.
                return S_FALSE;
            }
            Data().avc.RateMode = mode;
            return S_OK;
        }
        default: std::memcpy(&Data().avcExtra, value, sizeof(OrbuExtraParams)); return S_OK;
    }
}

STDMETHODIMP ProfileAutoResize::GetAutoResizeRecord(AutoResizeRecord source, AutoResizeRecord* target) {
    return FitPicture(source, target);
}

// Picks the width limit and the bits per pixel of the codec that the constraints name, then leaves
// the arithmetic to EstimateFrame.
STDMETHODIMP ProfileAutoResize::EstimateOutputSize(LONG bitrate, double frame_rate, AutoResizeRecord source,
                                                   AutoResizeRecord* result) {
    if (!result) return E_POINTER;
    const ConstraintsBlock& limits = Data().m_constrains;
    const bool h264 = NamesH264(limits);
    const LONG max_width = h264 ? limits.avc.lMaxWidth : limits.video.lMaxWidth;
    double bits_per_pixel = h264 ? limits.avc.dBitsPerSamplesRatio : limits.video.dBitsPerSamplesRatio;
    // A configured ratio wins only when it is positive; zero or less keeps the profile's own.
    if (double configured = BitsPerPixelOverride(h264); configured > 0) bits_per_pixel = configured;
    return EstimateFrame(source, bitrate, frame_rate, max_width, bits_per_pixel, h264, result);
}
