// The five H.264 rate-control mode pages that the rate-control page holds in its frame, one for each RateMode:
// constant quantiser, average bit rate, the two kinds of first pass, and the second pass. The rate-control page
// loads a mode page when it shows it and stores it when it hides it or is stored itself.
#pragma once

#include "h264/orbu.h"
#include "pages/rate_mode_page.h"
#include "resources/resource.h"

extern const RateModeCodec<orbu_params, AvcConstraints> kAvcRateModes;
extern const RateModeLayout<orbu_params> kAvcQuantizerMode, kAvcAverageBitrateMode, kAvcFirstPassMode,
    kAvcAnalysisPassMode, kAvcSecondPassMode;

// What the H.264 mode pages share: the fields of orbu_params, the bit-rate row within the H.264 limits, and
// quantisers of 0 to 51 whose range keeps its minimum below its maximum.
class CAvcRateModePage : public CRateModePage<orbu_params, AvcConstraints> {
public:
    CAvcRateModePage(const Layout& layout, CBasePropertyPage* data) : CRateModePage(kAvcRateModes, layout, data) {}
};

// RateMode 1: one constant quantiser.
class CAvcQuantizerModePage : public CAvcRateModePage {
public:
    explicit CAvcQuantizerModePage(CBasePropertyPage* data) : CAvcRateModePage(kAvcQuantizerMode, data) {}
};

// RateMode 3: a target bit rate within a quantiser range. The range's edits are hidden on this page.
class CAvcAverageBitrateModePage : public CAvcRateModePage {
public:
    explicit CAvcAverageBitrateModePage(CBasePropertyPage* data) : CAvcRateModePage(kAvcAverageBitrateMode, data) {}
};

// RateMode 4: the first pass, which writes the statistics file that the second pass reads.
class CAvcFirstPassModePage : public CAvcRateModePage {
public:
    explicit CAvcFirstPassModePage(CBasePropertyPage* data) : CAvcRateModePage(kAvcFirstPassMode, data) {}
};

// RateMode 5: a first pass that codes only samples of a long sequence; its page is the first pass's.
class CAvcAnalysisPassModePage : public CAvcRateModePage {
public:
    explicit CAvcAnalysisPassModePage(CBasePropertyPage* data) : CAvcRateModePage(kAvcAnalysisPassMode, data) {}
};

// RateMode 6: the second pass, which reads the statistics file.
class CAvcSecondPassModePage : public CAvcRateModePage {
public:
    explicit CAvcSecondPassModePage(CBasePropertyPage* data) : CAvcRateModePage(kAvcSecondPassMode, data) {}
};
