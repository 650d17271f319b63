// The about page: the family's picture, the maker's lines and the version of the user-interface pages. It edits
// nothing, and its texts stay as they are in every language.
#pragma once

#include <windows.h>

#include "platform/property_page.h"

class CVexaDigitalAboutPage final : public platform::PropertyPage<CVexaDigitalAboutPage> {
public:
    CVexaDigitalAboutPage();
    ~CVexaDigitalAboutPage() override;

    static constexpr char kVersion[] = "2.6.4.101";

private:
    void ReleasePicture();
    bool ProcessWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
};
