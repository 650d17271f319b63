// The H.264 visual enhancements: chroma optimisation for the source material and the psycho-visual level.
#pragma once

#include "pages/profile_sub_page.h"
#include "resources/resource.h"

class CAvcVisualPage : public CProfileSubPage<CAvcVisualPage> {
public:
    enum { IDD = IDD_AVC_VISUAL };
    using CProfileSubPage::CProfileSubPage;

private:
    PageAnswer OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
    void Load() override;
    void Store() override;
};
