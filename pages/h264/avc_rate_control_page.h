// The H.264 rate-control page: a list of modes and, below it, the mode page of the chosen one. The list is one of
// three, chosen by the editor's mode-list bits.
#pragma once

#include <array>

#include "pages/h264/avc_rate_mode_pages.h"
#include "pages/profile_sub_page.h"
#include "resources/resource.h"

class CAvcRateControlPage : public CProfileSubPage<CAvcRateControlPage> {
public:
    enum { IDD = IDD_AVC_RATE_CONTROL };
    explicit CAvcRateControlPage(CBasePropertyPage* data);

    // The mode-list bits 31 and 30 of the editor's pages mask (only zero or not matters): refills the list, without
    // a selection, and shows the statistics-file rows unless bit 31 stands alone.
    void SetCodecFlags(DWORD bit31, DWORD bit30) override;
    // Shows the mode page of a RateMode, storing the one shown before; none for a mode without a page.
    void ShowModePage(LONG mode);

private:
    PageAnswer OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
    void OnInitDialog();
    void OnModeSelected();
    void Load() override;
    void Store() override;

    CAvcQuantizerModePage m_quantizer;
    CAvcAverageBitrateModePage m_average;
    CAvcFirstPassModePage m_firstPass;
    CAvcAnalysisPassModePage m_analysisPass;
    CAvcSecondPassModePage m_secondPass;
    // In the order of their windows' creation.
    const std::array<CAvcRateModePage*, 5> m_modePages;
    HWND m_shown = nullptr;
};
