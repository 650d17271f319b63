// The six pages of the MPEG-4 rate-control modes (rcMode 1 to 6) that the encoding-method page holds in its frame:
// a fixed quantiser, constant and average bit rate, the two kinds of first pass and the second pass. Each edits the
// fields that its mode uses; the host loads the page of the chosen mode when it shows it and stores it when it hides
// it or is stored itself.
#pragma once

#include "mpeg4/asp_params.h"
#include "pages/rate_mode_page.h"
#include "resources/resource.h"

extern const RateModeCodec<OLE_IVRA_PARAMS, VideoConstraints> kMpeg4RateModes;
extern const RateModeLayout<OLE_IVRA_PARAMS> kMpeg4QuantizerMode, kMpeg4ConstantBitrateMode, kMpeg4AverageBitrateMode,
    kMpeg4FirstPassMode, kMpeg4AnalysisPassMode, kMpeg4SecondPassMode;

// What the MPEG-4 mode pages share: the fields of OLE_IVRA_PARAMS, the bit-rate row within the MPEG-4 video limits,
// quantisers of 1 to 31 each held there by itself, and the controls that a read-only profile locks.
class CMpeg4ModePage : public CRateModePage<OLE_IVRA_PARAMS, VideoConstraints> {
public:
    CMpeg4ModePage(const Layout& layout, CBasePropertyPage* data) : CRateModePage(kMpeg4RateModes, layout, data) {}
};

// rcMode 1: one fixed quantiser.
class CMpeg4QuantizerModePage : public CMpeg4ModePage {
public:
    explicit CMpeg4QuantizerModePage(CBasePropertyPage* data) : CMpeg4ModePage(kMpeg4QuantizerMode, data) {}
};

// rcMode 2: a bit rate on multiples of 400 bit/s within a quantiser range, with a VBV buffer.
class CMpeg4ConstantBitrateModePage : public CMpeg4ModePage {
public:
    explicit CMpeg4ConstantBitrateModePage(CBasePropertyPage* data) : CMpeg4ModePage(kMpeg4ConstantBitrateMode, data) {}
};

// rcMode 3: an average bit rate within a quantiser range.
class CMpeg4AverageBitrateModePage : public CMpeg4ModePage {
public:
    explicit CMpeg4AverageBitrateModePage(CBasePropertyPage* data) : CMpeg4ModePage(kMpeg4AverageBitrateMode, data) {}
};

// rcMode 4: the first pass, which writes the statistics file.
class CMpeg4FirstPassModePage : public CMpeg4ModePage {
public:
    explicit CMpeg4FirstPassModePage(CBasePropertyPage* data) : CMpeg4ModePage(kMpeg4FirstPassMode, data) {}
};

// rcMode 5: a first pass over samples of the sequence; its page is the first pass's.
class CMpeg4AnalysisPassModePage : public CMpeg4ModePage {
public:
    explicit CMpeg4AnalysisPassModePage(CBasePropertyPage* data) : CMpeg4ModePage(kMpeg4AnalysisPassMode, data) {}
};

// rcMode 6: the second pass, which reads the statistics file.
class CMpeg4SecondPassModePage : public CMpeg4ModePage {
public:
    explicit CMpeg4SecondPassModePage(CBasePropertyPage* data) : CMpeg4ModePage(kMpeg4SecondPassMode, data) {}
};
