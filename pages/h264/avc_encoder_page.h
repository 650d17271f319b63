// The root of the H.264 section. It carries only the encoder thread's priority, in controls that stay hidden.
#pragma once

#include "pages/priority_list.h"
#include "resources/resource.h"

class CAvcEncoderPage : public CPriorityPage {
public:
    enum { IDD = IDD_AVC_ENCODER };
    explicit CAvcEncoderPage(CBasePropertyPage* data) : CPriorityPage(IDD, data) {}
};
