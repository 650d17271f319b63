// The H.264 general settings: decision quality, the largest motion vector, reference frames, GOP size and
// B-frames. The device limits bound the numbers; a read-only profile still allows every edit.
#pragma once

#include "pages/profile_sub_page.h"
#include "resources/resource.h"

class CAvcGeneralPage : public CProfileSubPage<CAvcGeneralPage> {
public:
    enum { IDD = IDD_AVC_GENERAL };
    using CProfileSubPage::CProfileSubPage;

private:
    PageAnswer OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
    void ValidateEdits(int storing, int control) override;
    void Load() override;
    void Store() override;
    void ShowQualityName() const;
};
