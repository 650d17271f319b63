// A page of 64 edits, one for each entry of an 8 x 8 quantiser matrix in raster order, with a button that restores
// the default matrix of ISO/IEC 14496-2. The entries are editable while the profile uses custom matrices.
#pragma once

#include <cstdint>

#include "pages/profile_sub_page.h"
#include "profiles/quant_matrices.h"
#include "resources/resource.h"

// What tells the intra page from the inter page.
struct MatrixGridLayout {
    UINT dialog;
    int label;
    UINT label_text;
    BYTE (CBasePropertyPage::*matrix)[kMatrixSize];  // the page data's matrix
    const uint8_t* defaults;
    bool fixed_dc;  // the entry at row 0, column 0 stays read-only
};

class CMatrixGridPage : public CProfileSubPageBase {
public:
    CMatrixGridPage(const MatrixGridLayout& layout, CBasePropertyPage* data)
        : CProfileSubPageBase(layout.dialog, data), m_layout(layout) {}

private:
    PageAnswer OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
    void Load() override;
    void Store() override;
    void ValidateEdits(int storing, int control) override;
    void UpdateControls() const;
    BYTE* Matrix() const;

    const MatrixGridLayout& m_layout;
};
