// The custom quantiser-matrix switch, and the import and export of both matrices as a .qmatrix file.
#pragma once

#include "pages/profile_sub_page.h"
#include "resources/resource.h"

class CMatricesPage : public CProfileSubPage<CMatricesPage> {
public:
    enum { IDD = IDD_MATRICES };
    using CProfileSubPage::CProfileSubPage;

private:
    PageAnswer OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
    void Load() override;
    void Store() override;
    void UpdateControls() const;
    // Both read the file at once into the page data, or write the page data's matrices; a failure shows a message.
    void ImportMatrices();
    void ExportMatrices();
    void ShowError(UINT text) const;
};
