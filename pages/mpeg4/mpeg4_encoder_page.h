// The root page of the MPEG-4 section: the encoder thread's priority, in a list that the template keeps hidden.
#pragma once

#include "pages/priority_list.h"
#include "pages/profile_sub_page.h"
#include "resources/resource.h"

class CMpeg4EncoderPage : public CProfileSubPage<CMpeg4EncoderPage> {
public:
    enum { IDD = IDD_MPEG4_ENCODER };
    using CProfileSubPage::CProfileSubPage;

private:
    PageAnswer OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
    void Load() override { m_priority.Load(Data()); }
    void Store() override { m_priority.Store(Data()); }

    PriorityList m_priority;
};
