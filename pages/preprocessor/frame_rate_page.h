// A new frame rate, with its switch.
#pragma once

#include "pages/profile_sub_page.h"
#include "resources/resource.h"

class CFrameRatePage : public CProfileSubPage<CFrameRatePage> {
public:
    enum { IDD = IDD_FRAME_RATE };
    using CProfileSubPage::CProfileSubPage;

private:
    PageAnswer OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
    void Load() override;
    void Store() override;
    void UpdateControls(bool fields_on) const;

    // The text the page last wrote, no longer than the store reads: while it stands, the rate keeps all its digits.
    char m_written[63] = {};
};
