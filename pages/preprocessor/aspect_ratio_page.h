// The aspect ratio, of the whole picture (display) or of one pixel, or neither.
#pragma once

#include "pages/profile_sub_page.h"
#include "resources/resource.h"

class CAspectRatioPage : public CProfileSubPage<CAspectRatioPage> {
public:
    enum { IDD = IDD_ASPECT_RATIO };
    using CProfileSubPage::CProfileSubPage;

private:
    PageAnswer OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
    void ValidateEdits(int storing, int control) override;
    void Load() override;
    void Store() override;
    // Enables each row's radio by the page's rule and its edits when, besides, the row is the chosen one.
    void EnableRows(bool display_chosen, bool pixel_chosen) const;
};
