// The root of the H.264 section. It carries only the encoder thread's priority, in controls that stay hidden.
#pragma once

#include "pages/priority_list.h"
#include "pages/profile_sub_page.h"
#include "resources/resource.h"

class CAvcEncoderPage : public CProfileSubPage<CAvcEncoderPage> {
public:
    enum { IDD = IDD_AVC_ENCODER };
    using CProfileSubPage::CProfileSubPage;

private:
    PageAnswer OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
    void Load() override { m_priority.Load(Data()); }
    void Store() override { m_priority.Store(Data()); }

    PriorityList m_priority;
};
