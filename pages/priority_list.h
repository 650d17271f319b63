// The encoder thread's priority on the root pages of both encoder sections: list IDC_THREAD_PRIORITY with its label
// IDC_THREAD_PRIORITY_LABEL, both hidden in the templates. A priority that the list does not hold stays as it is, since
// nobody can see the list.
#pragma once

#include <windows.h>

#include "pages/profile_sub_page.h"

class PriorityList {
public:
    // Takes the page's IDC_THREAD_PRIORITY list, sets its label and fills it with the platform's seven thread
    // priorities.
    void Attach(HWND page, const CBasePropertyPage& data);
    // Selects the page data's priority; the list is enabled unless the profile is read-only.
    void Load(const CBasePropertyPage& data);
    void Store(CBasePropertyPage& data) const;
    // After the list's selection changed: the chosen priority goes into the page data at once.
    void OnSelectionChange(CBasePropertyPage& data);
    // The message handling of a page that shows nothing but the list: WM_INITDIALOG and the list's selection.
    void OnPageMessage(HWND page, CBasePropertyPage& data, UINT message, WPARAM wparam);

private:
    HWND m_list = nullptr;
    bool m_listed = false;
};

// The root page of an encoder section, which shows nothing but the list. The two sections' root pages differ in
// their dialog alone.
class CPriorityPage : public CProfileSubPageBase {
public:
    CPriorityPage(UINT dialog, CBasePropertyPage* data) : CProfileSubPageBase(dialog, data) {}

private:
    PageAnswer OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
    void Load() override { m_priority.Load(Data()); }
    void Store() override { m_priority.Store(Data()); }

    PriorityList m_priority;
};
