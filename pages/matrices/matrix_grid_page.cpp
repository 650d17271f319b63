/*
 * Fills, reads back and locks the 64 edits of one quantiser matrix. The two layout objects choose
 * the dialog, the label, the defaults and the matrix member of the page data, so the same methods
 * serve both matrices. Load copies the bytes into the edits and Store copies the edits back, while
 * the reset button changes the edits alone.
 */
#include "pages/matrices/matrix_grid_page.h"

#include "pages/labels.h"
#include "pages/matrices/inter_matrix_page.h"
#include "pages/matrices/intra_matrix_page.h"

namespace {

// Entries of 0 and 1 are refused: 0 ends the matrix in the stream (ISO/IEC 14496-2), and the quantiser
// divides by the entry.
constexpr int kLowestEntry = 2;
constexpr int kHighestEntry = 255;

// Needs the 64 control ids to run on from IDC_MATRIX_FIRST in raster order: index 10 is row 1,
// column 2.
constexpr int EntryControl(int index) { return IDC_MATRIX_FIRST + index; }

}  // namespace

const MatrixGridLayout kIntraMatrixGrid = {.dialog = IDD_INTRA_MATRIX,
                                           .label = IDC_INTRA_MATRIX_LABEL,
                                           .label_text = IDS_INTRA_MATRIX,
                                           .matrix = &CBasePropertyPage::m_intraMatrix,
                                           .defaults = kDefaultIntraMatrix,
                                           .fixed_dc = true};
const MatrixGridLayout kInterMatrixGrid = {.dialog = IDD_INTER_MATRIX,
                                           .label = IDC_INTER_MATRIX_LABEL,
                                           .label_text = IDS_INTER_MATRIX,
                                           .matrix = &CBasePropertyPage::m_interMatrix,
                                           .defaults = kDefaultInterMatrix,
                                           .fixed_dc = false};

// Points into the page data itself, so a write through the result changes the matrix there at
// once.
BYTE* CMatrixGridPage::Matrix() const { return &(Data().*m_layout.matrix)[0]; }

PageAnswer CMatrixGridPage::OnPageMessage(UINT message, WPARAM wparam, LPARAM, LRESULT&) {
    switch (message) {
        case WM_INITDIALOG: {
            const Label labels[] = {{m_layout.label, m_layout.label_text}, {IDC_MATRIX_RESET, IDS_RESET}};
            SetLabels(m_hWnd, labels);
            return PageAnswer::PassedOn;
        }
        case WM_COMMAND:
            if (LOWORD(wparam) == IDC_MATRIX_RESET && HIWORD(wparam) == BN_CLICKED) {
                // The page data follows at the next store.
                for (int i = 0; i < kMatrixSize; ++i) SetEditInt(EntryControl(i), m_layout.defaults[i], false);
                return PageAnswer::Answered;
            }
            return PageAnswer::PassedOn;
        default: return PageAnswer::PassedOn;
    }
}

void CMatrixGridPage::Load() {
    UpdateControls();
    for (int i = 0; i < kMatrixSize; ++i) SetEditInt(EntryControl(i), Matrix()[i], false);
}

void CMatrixGridPage::Store() {
    // The cast keeps only the low eight bits, so 256 would become 0; the range in ValidateEdits is
    // what makes an entry fit a byte.
    for (int i = 0; i < kMatrixSize; ++i) Matrix()[i] = static_cast<BYTE>(EditInt(EntryControl(i), false));
}

// Both arguments are ignored: the whole grid is clamped on each call, the locked first entry
// included.
void CMatrixGridPage::ValidateEdits(int, int) {
    for (int i = 0; i < kMatrixSize; ++i) ClampEditValue(EntryControl(i), FALSE, kLowestEntry, kHighestEntry, 1);
}

void CMatrixGridPage::UpdateControls() const {
    const CBasePropertyPage& data = Data();
    bool editable = data.m_vbReadOnly == VARIANT_FALSE && data.m_bCustomMatrices;
    EnableWindow(Item(IDC_MATRIX_RESET), editable);
    // A disabled edit can still be set by the program, so a load and a reset also write the fixed
    // entry.
    for (int i = 0; i < kMatrixSize; ++i)
        EnableWindow(Item(EntryControl(i)), editable && !(m_layout.fixed_dc && i == 0));
}
