// The five H.264 rate-control mode pages that the rate-control page holds in its frame, one for each RateMode:
// constant quantiser, average bit rate, the two kinds of first pass, and the second pass. The rate-control page
// loads a mode page when it shows it and stores it when it hides it or is stored itself.
#pragma once

#include "pages/bitrate_row.h"
#include "pages/profile_sub_page.h"
#include "pages/stats_file_row.h"
#include "resources/resource.h"

// What the mode pages share: the bit-rate row with the H.264 limits, its visibility, and the statistics-file row
// of the two-pass pages.
class CAvcRateModePage : public CProfileSubPageBase {
public:
    CAvcRateModePage(UINT template_id, CBasePropertyPage* data) : CProfileSubPageBase(template_id, data) {}

    // Shows or hides the statistics-file row, on the pages that have one.
    void ShowFileRow(bool show) const;

protected:
    // Load (non-zero) or store the page's own fields, after the row has taken its limits or read its edit.
    virtual void Exchange(int load) = 0;
    virtual void InitLabels() = 0;
    // The page's statistics-file row, or null.
    virtual const StatsFileRow* FileRow() const { return nullptr; }

    BitrateRow m_bitrate;

private:
    PageAnswer OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
    void Load() override;
    void Store() override;
    void InitBitrateRange();
    void ShowBitrateControls() const;
};

class CAvcQuantizerModePage : public CAvcRateModePage {
public:
    enum { IDD = IDD_AVC_QUANTIZER_MODE };
    explicit CAvcQuantizerModePage(CBasePropertyPage* data) : CAvcRateModePage(IDD, data) {}

private:
    void Exchange(int load) override;
    void InitLabels() override;
    void ValidateEdits(int storing, int control) override;
};

// A target bit rate within a quantiser range. The range's edits are hidden on this page.
class CAvcAverageBitrateModePage : public CAvcRateModePage {
public:
    enum { IDD = IDD_AVC_AVERAGE_MODE };
    explicit CAvcAverageBitrateModePage(CBasePropertyPage* data) : CAvcRateModePage(IDD, data) {}

protected:
    CAvcAverageBitrateModePage(UINT template_id, CBasePropertyPage* data) : CAvcRateModePage(template_id, data) {}
    void Exchange(int load) override;
    void InitLabels() override;
    void ValidateEdits(int storing, int control) override;
};

// The first pass writes the statistics file that the second pass reads.
class CAvcFirstPassModePage : public CAvcAverageBitrateModePage {
public:
    enum { IDD = IDD_AVC_FIRST_PASS_MODE };
    explicit CAvcFirstPassModePage(CBasePropertyPage* data) : CAvcAverageBitrateModePage(IDD, data) {}

protected:
    CAvcFirstPassModePage(UINT template_id, CBasePropertyPage* data) : CAvcAverageBitrateModePage(template_id, data) {}
    void Exchange(int load) override;
    void InitLabels() override;
    const StatsFileRow* FileRow() const override;
};

// A first pass that codes only samples of a long sequence; its page is the first pass's.
class CAvcAnalysisPassModePage : public CAvcFirstPassModePage {
public:
    enum { IDD = IDD_AVC_ANALYSIS_MODE };
    explicit CAvcAnalysisPassModePage(CBasePropertyPage* data) : CAvcFirstPassModePage(IDD, data) {}
};

class CAvcSecondPassModePage : public CAvcRateModePage {
public:
    enum { IDD = IDD_AVC_SECOND_PASS_MODE };
    explicit CAvcSecondPassModePage(CBasePropertyPage* data) : CAvcRateModePage(IDD, data) {}

private:
    void Exchange(int load) override;
    void InitLabels() override;
    const StatsFileRow* FileRow() const override;
};
