// The base of every sub-page of the profile editor: a modeless child dialog that edits the shared page data.
//
// The framework, before the page's own message map, paints the page with the editor's background, gives every
// control the default GUI font, validates the page's numeric edits, and posts WM_PAGE_CHANGED to the editor after a
// click, a list selection, a lost edit focus or a finished track-bar move. A sub-page supplies its template, its
// labels, its exchange and its control handlers:
//
//     class CCropPage : public CProfileSubPage<CCropPage> {
//     public:
//         enum { IDD = IDD_CROP };
//         using CProfileSubPage::CProfileSubPage;
//
//     private:
//         static constexpr Label kLabels[] = {{IDC_CROP_TOP_LABEL, IDS_CROP_TOP}, {IDC_CROP_LEFT_LABEL,
//         IDS_CROP_LEFT}};
//
//         PageAnswer OnPageMessage(UINT message, WPARAM, LPARAM, LRESULT&) override {
//             if (message == WM_INITDIALOG) SetLabels(Window(), kLabels);
//             return PageAnswer::PassedOn;
//         }
//         void Load() override { SetEditInt(IDC_CROP_TOP, Data().m_preproc.lCropUp); }
//         void Store() override { Data().m_preproc.lCropUp = EditInt(IDC_CROP_TOP); }
//         // A validating page clamps its fields when one loses the focus and before every exchange.
//         void ValidateEdits(int, int) override { ClampEditValue(IDC_CROP_TOP, TRUE, 0, 2048, 2); }
//     };
//
// A page that must see a message before the framework overrides ProcessWindowMessage and calls FrameworkMessage
// itself.
#pragma once

#include <windows.h>

#include "pages/base_property_page.h"
#include "pages/labels.h"
#include "pages/page_messages.h"
#include "platform/dialog.h"

// What a handler of the sub-page's messages did with one.
enum class PageAnswer {
    // The message is answered with `result`: no later handler and not the dialog manager sees it.
    Answered,
    // Seen, and perhaps acted on, but the next handler and in the end the dialog manager see it too.
    PassedOn,
};

class CProfileSubPageBase : public platform::Dialog {
public:
    CProfileSubPageBase(UINT template_id, CBasePropertyPage* data) : Dialog(template_id), m_pData(data) {}

    // Posts WM_PAGE_CHANGED to the editor, when there is one.
    void NotifyChanged();
    // Clamps one numeric edit: the text read as a signed or an unsigned 32-bit integer (0 when it is no number),
    // moved toward zero to a multiple of `step`, then raised to `minimum` and lowered to `maximum` in signed
    // comparison, and written back. Answers 1.
    int ClampEditValue(int control, BOOL is_signed, int minimum, int maximum, int step);

    // A numeric edit as a 32-bit integer (0 when it holds no number), and the reverse.
    LONG EditInt(int control, bool is_signed = true) const;
    void SetEditInt(int control, LONG value, bool is_signed = true) const;
    bool IsChecked(int control) const { return IsDlgButtonChecked(m_hWnd, control) == BST_CHECKED; }
    void SetChecked(int control, bool checked) const { CheckDlgButton(m_hWnd, control, checked ? 1 : 0); }

    // The mode-list bits 31 and 30 of the editor's pages mask (only zero or not matters). The pages that list
    // rate-control modes choose their lists by them, and the editor hands the bits to each of these as it puts it
    // into its tree; every other page keeps this default, which ignores them.
    virtual void SetCodecFlags(DWORD /*bit31*/, DWORD /*bit30*/) {}

protected:
    CBasePropertyPage& Data() const { return *m_pData; }

    // The page's own message map, after the framework. WM_PAGE_EXCHANGE never reaches it.
    virtual PageAnswer OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) = 0;
    // The exchange with the page data, the framework's answer to WM_PAGE_EXCHANGE once the edits are validated: Load
    // fills the controls from the data (PAGE_LOAD, or any value but PAGE_STORE), Store writes them back to it.
    virtual void Load() {}
    virtual void Store() {}
    // A validating page clamps its numeric edits here: all of them when `control` is -1, else only that one.
    // `storing` is 1 after a lost focus and on a store, 0 on a load.
    virtual void ValidateEdits(int storing, int control);

    // The framework's handling, before the page's own.
    PageAnswer FrameworkMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);
    bool ProcessWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;

private:
    CBasePropertyPage* const m_pData;
    // A track bar moved by the keyboard since its last finished move.
    bool m_keyboardTrack = false;
};

template <class Page>
class CProfileSubPage : public CProfileSubPageBase {
public:
    explicit CProfileSubPage(CBasePropertyPage* data) : CProfileSubPageBase(Page::IDD, data) {}
};
