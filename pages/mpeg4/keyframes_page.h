// The shortest and the longest interval between MPEG-4 keyframes (dwMinGop, dwMaxGop).
#pragma once

#include "pages/profile_sub_page.h"
#include "resources/resource.h"

class CKeyframesPage : public CProfileSubPage<CKeyframesPage> {
public:
    enum { IDD = IDD_KEYFRAMES };
    using CProfileSubPage::CProfileSubPage;

private:
    PageAnswer OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
    void Load() override;
    void Store() override;
    void ValidateEdits(int storing, int control) override;
    // Raises the edit's unsigned number to `minimum`, then lowers it to `maximum`, and writes it back.
    uint32_t ClampInterval(int control, uint32_t minimum, uint32_t maximum);
};
