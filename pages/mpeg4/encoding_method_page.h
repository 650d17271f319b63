// The MPEG-4 rate-control mode (rcMode), chosen from a list, with the page of the chosen mode shown in a frame below
// it. The list is the full one, the one-pass modes or two simple choices, after the editor's pages mask.
#pragma once

#include <array>

#include "pages/mpeg4/mpeg4_mode_pages.h"
#include "pages/profile_sub_page.h"
#include "resources/resource.h"

class CEncodingMethodPage : public CProfileSubPage<CEncodingMethodPage> {
public:
    enum { IDD = IDD_ENCODING_METHOD };
    explicit CEncodingMethodPage(CBasePropertyPage* data);

    // Refills the list for the mode-list bits 31 and 30 of the pages mask (only zero or not matters) and shows or
    // hides the statistics-file rows of the two-pass pages. rcMode and the shown mode page stay; the next load
    // selects by rcMode.
    void SetCodecFlags(DWORD bit31, DWORD bit30) override;

    // The mode page shown now, or null.
    CMpeg4ModePage* ShownModePage() const { return m_shown; }

private:
    PageAnswer OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
    void Load() override;
    void Store() override;

    void OnInitDialog();
    // Shows the page of the selected mode, storing the one shown before.
    void SelectMode();
    CMpeg4ModePage* ModePage(uint32_t mode);

    CMpeg4AverageBitrateModePage m_averageBitrate;
    CMpeg4ConstantBitrateModePage m_constantBitrate;
    CMpeg4QuantizerModePage m_quantizer;
    CMpeg4FirstPassModePage m_firstPass;
    CMpeg4AnalysisPassModePage m_analysisPass;
    CMpeg4SecondPassModePage m_secondPass;
    // In the order of their windows' creation.
    std::array<CMpeg4ModePage*, 6> m_modePages;

    HWND m_method = nullptr;
    CMpeg4ModePage* m_shown = nullptr;
};
