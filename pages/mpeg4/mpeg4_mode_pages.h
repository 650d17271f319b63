// The six pages of the MPEG-4 rate-control modes (rcMode 1 to 6) that the encoding-method page holds in its frame:
// a fixed quantiser, constant and average bit rate, the two kinds of first pass and the second pass. Each edits the
// fields that its mode uses; the host loads the page of the chosen mode when it shows it and stores it when it hides
// it or is stored itself.
#pragma once

#include <span>

#include "mpeg4/asp_params.h"
#include "pages/bitrate_row.h"
#include "pages/labels.h"
#include "pages/profile_sub_page.h"
#include "pages/stats_file_row.h"
#include "resources/resource.h"

// A numeric edit and the field of the MPEG-4 block that it shows. Quantiser edits are held to 1..31.
struct Mpeg4FieldEdit {
    int control;
    int32_t OLE_IVRA_PARAMS::*field;
    bool quantiser;
};

// What tells one mode page from another.
struct Mpeg4ModeLayout {
    UINT dialog;
    uint32_t mode;  // rcMode
    std::span<const Label> labels;
    std::span<const Mpeg4FieldEdit> edits;
    bool bitrate_row;
    uint32_t bitrate_step = 1;           // the bit rate is held to multiples of this
    const StatsFileRow* file = nullptr;  // the statistics-file row, on the two-pass pages
    std::span<const int> locked;         // the controls that a read-only profile disables
};

class CMpeg4ModePage : public CProfileSubPageBase {
public:
    CMpeg4ModePage(const Mpeg4ModeLayout& layout, CBasePropertyPage* data)
        : CProfileSubPageBase(layout.dialog, data), m_layout(layout) {}

    uint32_t Mode() const { return m_layout.mode; }
    // Shows or hides the statistics-file row of the two-pass pages; nothing on the others or without a window.
    void ShowFileRow(bool show) const;
    // The bit rate that a store writes, in bit/s.
    uint32_t CurrentBitrate() const { return m_bitrate.Value(); }

private:
    PageAnswer OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
    void ValidateEdits(int storing, int control) override;

    void Load() override;
    void Store() override;
    void ShowBitrateControls() const;
    void UpdateControls() const;

    const Mpeg4ModeLayout& m_layout;
    BitrateRow m_bitrate;
};

extern const Mpeg4ModeLayout kMpeg4QuantizerMode, kMpeg4ConstantBitrateMode, kMpeg4AverageBitrateMode,
    kMpeg4FirstPassMode, kMpeg4AnalysisPassMode, kMpeg4SecondPassMode;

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
