// The inter (non-intra) quantiser matrix.
#pragma once

#include "pages/matrices/matrix_grid_page.h"

// Binds the shared matrix grid page to the inter matrix's layout and its own dialog template.
extern const MatrixGridLayout kInterMatrixGrid;

class CInterMatrixPage : public CMatrixGridPage {
public:
    enum { IDD = IDD_INTER_MATRIX };
    explicit CInterMatrixPage(CBasePropertyPage* data) : CMatrixGridPage(kInterMatrixGrid, data) {}
};
