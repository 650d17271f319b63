// Resizing: a switch, the method, and the new width and height within the device limits of the codec.
#pragma once

#include "pages/preprocessor/page_picture.h"
#include "pages/profile_sub_page.h"
#include "resources/resource.h"

class CResizePage : public CProfileSubPage<CResizePage> {
public:
    enum { IDD = IDD_RESIZE };
    explicit CResizePage(CBasePropertyPage* data);

private:
    PageAnswer OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
    void Load() override;
    void Store() override;
    void ValidateEdits(int storing, int control) override;
    void InitResizeLimits();
    void UpdateControls(bool fields_on) const;

    LONG m_minWidth = 16, m_maxWidth = 8176;
    LONG m_minHeight = 16, m_maxHeight = 8176;
    PagePicture m_picture;
};
