// A page of one line that introduces the H.264 settings. The editor creates it but never puts it into its tree.
#pragma once

#include "pages/profile_sub_page.h"
#include "resources/resource.h"

class CAvcIntroPage : public CProfileSubPage<CAvcIntroPage> {
public:
    enum { IDD = IDD_AVC_INTRO };
    using CProfileSubPage::CProfileSubPage;

private:
    PageAnswer OnPageMessage(UINT message, WPARAM, LPARAM, LRESULT& result) override {
        if (message != WM_INITDIALOG) return PageAnswer::PassedOn;
        result = 0;
        return PageAnswer::Answered;
    }
};
