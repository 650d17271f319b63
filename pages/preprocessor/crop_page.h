// Cropping: a switch and the four margins, drawn around a picture of a cut photograph.
#pragma once

#include "pages/preprocessor/page_picture.h"
#include "pages/profile_sub_page.h"
#include "resources/resource.h"

class CCropPage : public CProfileSubPage<CCropPage> {
public:
    enum { IDD = IDD_CROP };
    explicit CCropPage(CBasePropertyPage* data);

private:
    PageAnswer OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
    void Load() override;
    void Store() override;
    void ValidateEdits(int storing, int control) override;
    void UpdateControls(bool fields_on) const;

    PagePicture m_picture;
};
