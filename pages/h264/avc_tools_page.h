// The H.264 coding tools that the device limits permit, and the options of the deblocking filter: automatic
// strengths or a fixed one. A read-only profile still allows every edit.
#pragma once

#include "pages/profile_sub_page.h"
#include "resources/resource.h"

class CAvcToolsPage : public CProfileSubPage<CAvcToolsPage> {
public:
    enum { IDD = IDD_AVC_TOOLS };
    using CProfileSubPage::CProfileSubPage;

private:
    PageAnswer OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
    void Load() override;
    void Store() override;
    void UpdateControls() const;
    void ShowStrength() const;
};
