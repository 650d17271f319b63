// The error-resilience tools of dwEncFlag and the longest video packet (dwVpLen), for targets that stream.
#pragma once

#include "pages/profile_sub_page.h"
#include "resources/resource.h"

class CErrorResiliencePage : public CProfileSubPage<CErrorResiliencePage> {
public:
    enum { IDD = IDD_ERROR_RESILIENCE };
    using CProfileSubPage::CProfileSubPage;

private:
    PageAnswer OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
    void Load() override;
    void Store() override;
    void UpdateControls() const;
};
