// ProfilePage: the profile editor control. A tree of sections on the left, the sub-page of the chosen section on
// the right, and an "Expert mode" switch between the full tree and the single simple page. The host hands it a
// profile, reads it back with the edits written in, chooses the sections with a bit mask and hears of every edit
// through OnChanged.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <span>

#include "pages/base_property_page.h"
#include "pages/sub_page_table.h"
#include "platform/active_control.h"
#include "resources/type_library.h"

// Bits of the pages mask.
enum : LONG {
    PAGES_EXPERT = 1 << 0,  // replaced by the expert switch
    PAGES_PREPROCESSOR = 1 << 1,
    PAGES_DEINTERLACE = 1 << 2,
    PAGES_CROP = 1 << 3,
    PAGES_RESIZE = 1 << 4,
    PAGES_ASPECT_RATIO = 1 << 5,
    PAGES_FRAME_RATE = 1 << 6,
    PAGES_ENCODER = 1 << 7,
    PAGES_ENCODING_METHOD = 1 << 8,
    PAGES_QUALITY_SPEED = 1 << 9,
    PAGES_ADVANCED = 1 << 10,
    PAGES_RESERVED = 1 << 11,  // never set
    PAGES_KEYFRAMES = 1 << 12,
    PAGES_MATRICES = 1 << 13,
    PAGES_ERROR_RESILIENCE = 1 << 14,
    PAGES_AVC_ENCODER = 1 << 20,
    PAGES_AVC_RATE_CONTROL = 1 << 21,
    PAGES_AVC_GENERAL = 1 << 22,
    PAGES_AVC_TOOLS = 1 << 23,
    PAGES_AVC_VISUAL = 1 << 24,
};
// The two bits that choose the rate-control mode lists.
inline constexpr DWORD kModeListBit31 = 0x80000000u;
inline constexpr DWORD kModeListBit30 = 0x40000000u;
inline constexpr LONG kDefaultPages = 0x3FFFF7FF;

class CProfilePage final : public platform::CompositeControl<CProfilePage, IProfilePage, IProfilePageLanguage> {
public:
    CProfilePage();
    ~CProfilePage() override;

    // IProfilePage
    STDMETHODIMP get_Profile(IUnknown** profile) override;
    STDMETHODIMP put_Profile(IUnknown* profile) override;
    STDMETHODIMP get_Pages(LONG* pages) override;
    STDMETHODIMP put_Pages(LONG pages) override;
    STDMETHODIMP get_ShowBitrate(VARIANT_BOOL* show) override;
    STDMETHODIMP put_ShowBitrate(VARIANT_BOOL show) override;
    STDMETHODIMP get_Filter(IUnknown** filter) override;
    STDMETHODIMP put_Filter(IUnknown* filter) override;

    // IProfilePageLanguage
    STDMETHODIMP SetCurrentLanguage(BSTR language) override;
    STDMETHODIMP GetCurrentLanguage(BSTR* language) override;

private:
    bool OnWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
    void OnBackgroundChanged() override;
    void OnInitDialog();
    void OnDestroy();
    void OnSelChanged(const NMTREEVIEWW& change);
    void OnExpertMode();

    // A page of the tree that shows when the mask holds its bit.
    struct TreeLeaf {
        LONG bit;
        UINT text;
        SubPageIndex page;
    };

    // Rebuilds the tree for the page mask: the expert tree of every branch the mask holds, or the one encoder page
    // of the simple view. Selects and shows the top page and opens the branches.
    void BuildTree(LONG mask);
    HTREEITEM InsertItem(HTREEITEM parent, UINT text, SubPageIndex page);
    void InsertLeaves(HTREEITEM parent, std::span<const TreeLeaf> leaves, LONG mask);
    // An encoder's branch: its own page, then its rate-control mode page when the mask holds that page's bit, then
    // the leaves the mask holds.
    struct EncoderBranch {
        UINT text;
        SubPageIndex page;
        TreeLeaf modePage;
        std::span<const TreeLeaf> leaves;
    };
    HTREEITEM InsertEncoderBranch(HTREEITEM root, const EncoderBranch& branch, LONG mask);
    // A page that lists rate-control modes: the mask's two mode-list bits choose its lists.
    HTREEITEM InsertModePage(HTREEITEM parent, UINT text, SubPageIndex page, LONG mask);
    // Each branch of the expert tree, or null when the mask or the profile's codec leaves it out.
    HTREEITEM InsertPreprocessorBranch(HTREEITEM root, LONG mask);
    HTREEITEM InsertMpeg4Branch(HTREEITEM root, LONG mask);
    HTREEITEM InsertAvcBranch(HTREEITEM root, LONG mask);
    void ShowSelected(HTREEITEM selected);
    HWND PageWindow(SubPageIndex page) const;
    // Stores the shown page, then shows `page` (null for none) loaded from the page data.
    void ShowPage(HWND page);
    // Stores the shown page and hides it: nothing is shown afterwards.
    void StoreAndHideCurrent();
    // A sub-page reported an edit (WM_PAGE_CHANGED): the event goes out at once; the answer is 0.
    LRESULT OnPageChanged();
    // IProfilePageEvents::OnChanged to every connected sink.
    void Fire_OnChanged() { FireEvent(kOnChangedDispId); }
    static constexpr DISPID kOnChangedDispId = 1;

    HWND m_tree = nullptr;
    HWND m_hwndFrame = nullptr;
    CBasePropertyPage m_data;
    SubPages m_pages;
    HWND m_hwndCurrent = nullptr;
    LONG m_lPages = kDefaultPages;
    VARIANT_BOOL m_vbShowBitrate = VARIANT_TRUE;
    BOOL m_bExpert = FALSE;
    // Deleting tree items moves the selection: those changes are not the user's.
    bool m_rebuilding = false;
};
