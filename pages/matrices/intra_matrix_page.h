// The intra quantiser matrix. Its DC entry is not offered for editing: intra DC coefficients are quantised with
// the DC scaler of ISO/IEC 14496-2, not with the matrix.
#pragma once

#include "pages/matrices/matrix_grid_page.h"

extern const MatrixGridLayout kIntraMatrixGrid;

class CIntraMatrixPage : public CMatrixGridPage {
public:
    enum { IDD = IDD_INTRA_MATRIX };
    explicit CIntraMatrixPage(CBasePropertyPage* data) : CMatrixGridPage(kIntraMatrixGrid, data) {}
};
