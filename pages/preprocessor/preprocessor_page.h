// The root of the preprocessor section: the switch that lets the encoder choose every preprocessor setting itself.
#pragma once

#include "pages/profile_sub_page.h"
#include "resources/resource.h"

class CPreprocessorPage : public CProfileSubPage<CPreprocessorPage> {
public:
    enum { IDD = IDD_PREPROCESSOR };
    using CProfileSubPage::CProfileSubPage;

private:
    PageAnswer OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
    void Load() override;
    void Store() override;
};
