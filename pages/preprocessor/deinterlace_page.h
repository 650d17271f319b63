// Deinterlacing: a switch, and a method list that stays hidden.
#pragma once

#include "pages/profile_sub_page.h"
#include "resources/resource.h"

class CDeinterlacePage : public CProfileSubPage<CDeinterlacePage> {
public:
    enum { IDD = IDD_DEINTERLACE };
    using CProfileSubPage::CProfileSubPage;

private:
    PageAnswer OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
    void Load() override;
    void Store() override;
    void UpdateControls() const;

    // The method list is hidden: a method it does not hold is kept as it is.
    bool m_methodListed = false;
};
