/*
 * Switches custom quantiser matrices on or off and moves both matrices between the property data
 * and a .qmatrix file. Load and Store handle just the check box. Import and export run at the
 * click of their buttons and work directly on the shared matrices, without waiting for Store.
 */
#include "pages/matrices/matrices_page.h"

#include <cstring>

#include "localisation/localized_string.h"
#include "pages/labels.h"
#include "pages/matrices/qmatrix_file.h"
#include "platform/file_dialog.h"

namespace {

constexpr Label kLabels[] = {
    {IDC_CUSTOM_MATRICES, IDS_USE_CUSTOM_MATRICES},
    {IDC_CUSTOM_MATRICES_NOTE, IDS_MATRICES_FORCE_MPEG_QUANTIZATION},
    {IDC_IMPORT_MATRICES, IDS_IMPORT},
    {IDC_EXPORT_MATRICES, IDS_EXPORT},
};

// Pairs of a visible name and a pattern, each ended by a null character. The literal's own
// terminator supplies the second null that closes the list.
constexpr wchar_t kFilter[] = L"Custom matrices(*.qmatrix)\0*.qmatrix\0All Files (*.*)\0*.*\0";
// The file dialog adds the default extension without its dot.
constexpr wchar_t kDefaultExtension[] = L"qmatrix";

// Asks for a .qmatrix file to read or to write; false on cancel.
bool ChooseFile(wchar_t (&path)[MAX_PATH], bool for_saving) {
    // Just saving passes the default extension; opening takes the path without one.
    if (for_saving) return platform::ChooseFile(platform::FileDialog::Save, kFilter, path, kDefaultExtension);
    return platform::ChooseFile(platform::FileDialog::Open, kFilter, path);
}

}  // namespace

PageAnswer CMatricesPage::OnPageMessage(UINT message, WPARAM wparam, LPARAM, LRESULT&) {
    switch (message) {
        case WM_INITDIALOG: SetLabels(m_hWnd, kLabels); return PageAnswer::PassedOn;
        case WM_COMMAND:
            if (HIWORD(wparam) != BN_CLICKED) return PageAnswer::PassedOn;
            if (LOWORD(wparam) == IDC_IMPORT_MATRICES) {
                ImportMatrices();
                return PageAnswer::Answered;
            }
            if (LOWORD(wparam) == IDC_EXPORT_MATRICES) {
                ExportMatrices();
                return PageAnswer::Answered;
            }
            return PageAnswer::PassedOn;
        default: return PageAnswer::PassedOn;
    }
}

void CMatricesPage::Load() {
    CBasePropertyPage& data = Data();
    SetChecked(IDC_CUSTOM_MATRICES, data.m_bCustomMatrices != FALSE);
    UpdateControls();
}

void CMatricesPage::Store() { Data().m_bCustomMatrices = IsChecked(IDC_CUSTOM_MATRICES) ? TRUE : FALSE; }

void CMatricesPage::UpdateControls() const {
    const CBasePropertyPage& data = Data();
    // Custom matrices need both an editable profile and a device that permits MPEG quantisation;
    // otherwise the box is disabled and the file buttons are hidden.
    bool allowed = data.m_vbReadOnly == VARIANT_FALSE && data.m_constraints.video.bMPEGQuantization;
    EnableWindow(Item(IDC_CUSTOM_MATRICES), allowed);
    ShowWindow(Item(IDC_IMPORT_MATRICES), allowed ? SW_SHOW : SW_HIDE);
    ShowWindow(Item(IDC_EXPORT_MATRICES), allowed ? SW_SHOW : SW_HIDE);
}

void CMatricesPage::ImportMatrices() {
    wchar_t path[MAX_PATH];
    if (!ChooseFile(path, false)) return;
    // Reading goes into a local copy, so a file that fails to load leaves both current matrices
    // untouched.
    QMatrixFile matrices{};
    if (ReadQMatrixFile(path, matrices) != QMatrixRead::Ok) {
        ShowError(IDS_CANNOT_LOAD_MATRICES);
        return;
    }
    CBasePropertyPage& data = Data();
    // Import replaces both matrices together but leaves the check box and m_bCustomMatrices as
    // they were.
    std::memcpy(data.m_intraMatrix, matrices.intra, kMatrixSize);
    std::memcpy(data.m_interMatrix, matrices.inter, kMatrixSize);
}

void CMatricesPage::ExportMatrices() {
    // The grid pages stored their edits when the user left them.
    QMatrixFile matrices{};
    // The copy is taken before the dialog opens, so the file receives the matrices as they stood
    // at the click.
    std::memcpy(matrices.intra, Data().m_intraMatrix, kMatrixSize);
    std::memcpy(matrices.inter, Data().m_interMatrix, kMatrixSize);
    wchar_t path[MAX_PATH];
    if (!ChooseFile(path, true)) return;
    if (!WriteQMatrixFile(path, matrices)) ShowError(IDS_CANNOT_WRITE_MATRICES);
}

void CMatricesPage::ShowError(UINT text) const {
    // Both temporary strings live until MessageBoxA returns, that is, until the user closes the
    // box.
    MessageBoxA(m_hWnd, CLocalizedString(text), CLocalizedString(IDS_ERROR), MB_ICONERROR | MB_OK);
}
