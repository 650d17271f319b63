// The modal "New Profile" dialog: a name, a description and the profile of the collection to copy.
#pragma once

#include <windows.h>

#include "platform/com_ptr.h"
#include "platform/dialog.h"
#include "resources/type_library.h"

class CNewProfileDlg final : public platform::Dialog {
public:
    CNewProfileDlg();

    char m_szName[64] = {};
    char m_szDescription[256] = {};
    // In: the position to preselect, -1 for none (the first is then preselected). Out: the chosen one, or -1.
    LONG m_nCopyFrom = 0;
    platform::ComPtr<IEnumProfiles> m_spProfiles;

private:
    bool ProcessWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
    void OnInitDialog();
    void OnOK();

    HWND m_combo = nullptr;
};
