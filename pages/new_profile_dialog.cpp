/*
 * Asks for the name, the description and the source of a new profile, and leaves the answers in
 * the public members. The caller sets m_spProfiles and, if wanted, m_nCopyFrom before the dialog
 * opens, because OnInitDialog reads them to fill the list. Only OK copies the controls back; after
 * Cancel the members are as they were.
 */
#include "pages/new_profile_dialog.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "localisation/localized_string.h"
#include "pages/labels.h"
#include "platform/bstr.h"
#include "platform/wide_text.h"
#include "resources/resource.h"

namespace {

constexpr int kNameLength = 62;
constexpr int kDescriptionLength = 254;

constexpr Label kLabels[] = {
    {IDC_NEW_NAME_LABEL, IDS_NAME},
    {IDC_NEW_DESCRIPTION_LABEL, IDS_DESCRIPTION},
    {IDC_COPY_FROM_LABEL, IDS_COPY_FROM},
};

// Centres over the owner, or within the desktop's work area when there is none. Over an owner 1000
// pixels wide, a dialog of 400 starts 300 from its left edge; a dialog wider than the owner sticks
// out equally on both sides.
void CentreOnOwner(HWND dialog) {
    HWND owner = GetWindow(dialog, GW_OWNER);
    RECT outer{}, own{};
    if (owner) {
        GetWindowRect(owner, &outer);
    } else {
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &outer, 0);
    }
    GetWindowRect(dialog, &own);
    int width = own.right - own.left, height = own.bottom - own.top;
    SetWindowPos(dialog, nullptr, outer.left + (outer.right - outer.left - width) / 2,
                 outer.top + (outer.bottom - outer.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

}  // namespace

CNewProfileDlg::CNewProfileDlg() : Dialog(IDD_NEW_PROFILE) {
    std::snprintf(m_szName, sizeof(m_szName), "%s", CLocalizedString(IDS_NEW_NAME).c_str());
}

bool CNewProfileDlg::ProcessWindowMessage(UINT message, WPARAM wparam, LPARAM, LRESULT& result) {
    switch (message) {
        case WM_INITDIALOG:
            OnInitDialog();
            result = TRUE;
            return true;
        case WM_COMMAND:
            if (LOWORD(wparam) == IDOK) {
                OnOK();
                return true;
            }
            if (LOWORD(wparam) == IDCANCEL) {
                EndDialog(IDCANCEL);
                return true;
            }
            return false;
        default: return false;
    }
}

void CNewProfileDlg::OnInitDialog() {
    CentreOnOwner(m_hWnd);
    m_combo = Item(IDC_COPY_FROM);
    // The count stays 0 without a collection, which leaves the list empty.
    LONG count = 0;
    if (m_spProfiles) m_spProfiles->get_count(&count);
    for (LONG index = 0; index < count; ++index) {
        platform::ComPtr<IProfile> profile;
        platform::Bstr name;
        // A profile that cannot be fetched still gets a row, so that list positions match
        // collection indices; m_nCopyFrom depends on that match.
        if (SUCCEEDED(m_spProfiles->get_Profile(index, profile.GetAddressOf())) && profile)
            profile->get_name(name.Receive());
        // The whole name, as the chooser's own list shows it, however long.
        const std::string text = platform::Narrow(name.Get(), CP_ACP);
        SendMessageA(m_combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    SendMessageW(m_combo, CB_SETCURSEL, m_nCopyFrom < 0 ? 0 : m_nCopyFrom, 0);
    SetDlgItemTextA(m_hWnd, IDC_NEW_NAME, m_szName);
    SetDlgItemTextA(m_hWnd, IDC_NEW_DESCRIPTION, m_szDescription);
    SetLabels(m_hWnd, kLabels);
}

void CNewProfileDlg::OnOK() {
    LRESULT selected = SendMessageW(m_combo, CB_GETCURSEL, 0, 0);
    // An empty list has no selection and answers CB_ERR, which becomes -1 here.
    m_nCopyFrom = selected < 0 ? -1 : static_cast<LONG>(selected);
    platform::GetItemText(m_hWnd, IDC_NEW_NAME, m_szName, kNameLength + 1);
    platform::GetItemText(m_hWnd, IDC_NEW_DESCRIPTION, m_szDescription, kDescriptionLength + 1);
    EndDialog(IDOK);
}
