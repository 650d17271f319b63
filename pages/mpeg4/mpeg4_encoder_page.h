// The root page of the MPEG-4 section: the encoder thread's priority, in a list that the template keeps hidden.
#pragma once

#include "pages/priority_list.h"
#include "resources/resource.h"

class CMpeg4EncoderPage : public CPriorityPage {
public:
    enum { IDD = IDD_MPEG4_ENCODER };
    explicit CMpeg4EncoderPage(CBasePropertyPage* data) : CPriorityPage(IDD, data) {}
};
