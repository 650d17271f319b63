// The profile's FourCC, which only an AVI multiplexer downstream of the encoder lets the user change on a read-only
// profile. The editor's tree never offers this page.
#pragma once

#include "pages/profile_sub_page.h"
#include "resources/resource.h"

class CCompatibilityPage : public CProfileSubPage<CCompatibilityPage> {
public:
    enum { IDD = IDD_COMPATIBILITY };
    using CProfileSubPage::CProfileSubPage;

private:
    PageAnswer OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
    // Selects the profile's FourCC. The list is editable on a writable profile, or whenever the encoder's output
    // pin feeds the platform's AVI multiplexer.
    void Load() override;
    void Store() override;

    HWND m_fourCC = nullptr;
};
