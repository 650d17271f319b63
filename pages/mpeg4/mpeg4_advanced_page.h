// The MPEG-4 coding tools of dwEncFlag: quantisation, pixel precision and the tool switches, each offered as far as
// the device allows, with a switch that holds the stream to the Simple profile.
#pragma once

#include "pages/profile_sub_page.h"
#include "resources/resource.h"

class CMpeg4AdvancedPage : public CProfileSubPage<CMpeg4AdvancedPage> {
public:
    enum { IDD = IDD_MPEG4_ADVANCED };
    using CProfileSubPage::CProfileSubPage;

private:
    PageAnswer OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
    void Load() override;
    void Store() override;

    void ShowEncFlags(uint32_t flags);
    uint32_t ReadEncFlags() const;
    // Applies the Simple profile while its switch is on, then enables what the device and the switch allow.
    void UpdateControls();

    HWND m_quantization = nullptr, m_precision = nullptr;
};
