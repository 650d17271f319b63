// BitrateCalculator: predicts the size of an MP4 file from its duration and its tracks' bit rates, with the
// allowance of each track and the container's overhead.
#pragma once

#include <windows.h>

#include <cstddef>

#include "platform/com_object.h"
#include "resources/type_library.h"

using BitrateRecord = _tagBITRATE_CALCULATOR;

inline constexpr LONG kMaxBitrateTracks = 32;

// Fills the predictions of `record`. E_INVALIDARG, with the record untouched, for more than 32 tracks of a kind, a
// video track without a positive frame duration, or values whose products leave 64 bits.
HRESULT PredictFileSize(BitrateRecord& record);

class CBitrateCalculator final : public platform::ComObject<CBitrateCalculator, IBitrateCalculator> {
public:
    STDMETHODIMP GetOverhead(BitrateRecord* record) override;
};

static_assert(sizeof(_tagBITRATE_CALCULATOR::_tagBITRATE_AUDIO) == 40 &&
              sizeof(_tagBITRATE_CALCULATOR::_tagBITRATE_VIDEO) == 32);
static_assert(offsetof(BitrateRecord, AUDIO) == 16 && offsetof(BitrateRecord, lVideoTracks) == 1296 &&
              offsetof(BitrateRecord, VIDEO) == 1304 && offsetof(BitrateRecord, MP4FILE) == 2328 &&
              offsetof(BitrateRecord, llTotalPredictedSize) == 2344 && sizeof(BitrateRecord) == 2352);
static_assert(offsetof(_tagBITRATE_CALCULATOR::_tagBITRATE_AUDIO, llPredictedSize) == 24 &&
              offsetof(_tagBITRATE_CALCULATOR::_tagBITRATE_VIDEO, llPredictedOverhead) == 24);
