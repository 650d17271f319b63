// The root page of the expert tree: the profile's name, description, read-only switch and type, and a button that
// resets the profile to the settings of its built-in template. Unlike the other sub-pages it writes name,
// description and read-only switch into the profile itself.
#pragma once

#include <string>

#include "pages/profile_sub_page.h"
#include "resources/resource.h"

class CProfileGeneralPage : public CProfileSubPage<CProfileGeneralPage> {
public:
    enum { IDD = IDD_PROFILE_GENERAL };
    using CProfileSubPage::CProfileSubPage;

private:
    PageAnswer OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;

    void Load() override;
    void Store() override;
    void StoreReadOnly();
    void OnDefault();
    void EnableTextEdits() const;

    // Name and description as the page put them into its edits. The edits hold 8-bit text, which cannot carry
    // every name; what the user did not change goes back to the profile untouched.
    std::string m_loadedName;
    std::string m_loadedDescription;
};
