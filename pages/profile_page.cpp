/*
 * Runs the editor window around one shared copy of the profile data, a set of child dialogs that
 * edit it and a tree whose items carry those dialogs' window handles. A selection ends in
 * ShowPage, which stores the old page into the shared data before it loads the new one. put_Pages
 * is the common rebuild path: a new profile, a click on the expert switch and the dialog's
 * creation all go through it. The child windows must exist before the tree is built, and
 * m_hwndCurrent must be null by then, so that the top page is loaded afresh.
 */
#include "pages/profile_page.h"

#include <cstring>
#include <string>

#include "localisation/localized_string.h"
#include "module/log/check_hresult.h"
#include "pages/encoder_profile.h"
#include "pages/page_messages.h"
#include "platform/bstr.h"
#include "platform/wide_text.h"
#include "resources/resource.h"

namespace {

constexpr char kSourceFile[] = ".\\ProfilePage.cpp";
constexpr int kCloneLine = 391;

// The expert switch lives in the system's folder for private settings files.
constexpr char kSettingsFile[] = "VexaDigital.ini";
constexpr char kSettingsSection[] = "VexaDigitalUI";
constexpr char kExpertKey[] = "Expert";

}  // namespace

// m_data is declared before m_pages in the class, so it is already built when its address goes to
// the sub-pages, and it outlives them.
CProfilePage::CProfilePage()
    : CompositeControl(CLSID_ProfilePage, DIID_IProfilePageEvents, IDD_PROFILE_PAGE), m_pages(MakeSubPages(&m_data)) {
    m_data.m_bShowBitrate = TRUE;
}

CProfilePage::~CProfilePage() {
    // The window's sub-pages go before the objects behind them; the connections go last.
    DestroyWindow();
    for (auto page = m_pages.rbegin(); page != m_pages.rend(); ++page) page->reset();
    ClearConnections();
}

HWND CProfilePage::PageWindow(SubPageIndex page) const { return m_pages[page] ? m_pages[page]->Window() : nullptr; }

// IProfilePage

STDMETHODIMP CProfilePage::get_Profile(IUnknown** profile) {
    if (!profile) return E_POINTER;
    *profile = nullptr;
    return platform::Guard([&] {
        if (!m_data.m_spProfile) return E_NOINTERFACE;
        // The shown page keeps its edits in its controls until a store, so they are pulled into
        // m_data before the profile is written.
        if (m_hwndCurrent && ::IsWindow(m_hwndCurrent)) SendMessageW(m_hwndCurrent, WM_PAGE_EXCHANGE, PAGE_STORE, 0);
        platform::ComPtr<IProfile> edited = m_data.SaveToProfile();
        // The host gets a clone, so later edits here do not reach the object it holds.
        HRESULT result = edited->Clone(profile);
        if (CheckHResult(kSourceFile, kCloneLine, result)) {
            *profile = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    });
}

STDMETHODIMP CProfilePage::put_Profile(IUnknown* profile) {
    if (!profile) return E_POINTER;
    return platform::Guard([&] {
        platform::ComPtr<IProfile> edited;
        if (FAILED(profile->QueryInterface(IID_IProfile, reinterpret_cast<void**>(edited.GetAddressOf()))))
            return E_NOINTERFACE;
        m_data.SetProfile(edited.Get());
        // The shown page still holds the previous profile's values: hide it without a store.
        if (m_hwndCurrent) {
            EnableWindow(m_hwndCurrent, FALSE);
            ShowWindow(m_hwndCurrent, SW_HIDE);
            m_hwndCurrent = nullptr;
        }
        // Rebuilding picks the encoder branch for the new profile's codec. With m_hwndCurrent null
        // nothing is stored on the way, so the old controls cannot overwrite the new data.
        put_Pages(m_lPages);
        if (m_hwndFrame && ::IsWindow(m_hwndFrame))
            RedrawWindow(m_hwndFrame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        if (m_hwndCurrent && ::IsWindow(m_hwndCurrent)) SendMessageW(m_hwndCurrent, WM_PAGE_EXCHANGE, PAGE_LOAD, 0);
        Fire_OnChanged();
        return S_OK;
    });
}

STDMETHODIMP CProfilePage::get_Pages(LONG* pages) {
    if (!pages) return E_POINTER;
    *pages = m_lPages;
    return S_OK;
}

STDMETHODIMP CProfilePage::put_Pages(LONG pages) {
    return platform::Guard([&] {
        // Bit 11 is dropped: 0xFFF is kept as 0x7FF. Without a window only the mask is kept, and
        // OnInitDialog builds the tree from it later.
        m_lPages = pages & ~PAGES_RESERVED;
        if (IsWindow()) {
            // The mode lists are refilled while the tree is built: the shown page stores its edits first.
            StoreAndHideCurrent();
            BuildTree(m_lPages);
        }
        return S_OK;
    });
}

STDMETHODIMP CProfilePage::get_ShowBitrate(VARIANT_BOOL* show) {
    if (!show) return E_POINTER;
    *show = m_vbShowBitrate;
    return S_OK;
}

STDMETHODIMP CProfilePage::put_ShowBitrate(VARIANT_BOOL show) {
    m_vbShowBitrate = show;
    // Only VARIANT_TRUE, which is -1, turns the flag on; any other value, 1 included, turns it
    // off. The rate-mode pages read this flag when they are shown or loaded.
    m_data.m_bShowBitrate = show == VARIANT_TRUE;
    if (IsWindow()) ShowWindow(m_hWnd, SW_SHOW);
    return S_OK;
}

STDMETHODIMP CProfilePage::get_Filter(IUnknown** filter) {
    if (!filter) return E_POINTER;
    *filter = nullptr;
    if (!m_data.m_spFilter) return E_NOINTERFACE;
    return m_data.m_spFilter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(filter));
}

STDMETHODIMP CProfilePage::put_Filter(IUnknown* filter) {
    if (!filter) return E_NOINTERFACE;
    // Queried only to test that the object is an encoder filter; the reference is dropped on
    // return.
    platform::ComPtr<IUnknown> marker;
    if (FAILED(filter->QueryInterface(IID_IEncoderFilter, reinterpret_cast<void**>(marker.GetAddressOf()))))
        return E_NOINTERFACE;
    m_data.m_spFilter = filter;
    return S_OK;
}

// IProfilePageLanguage

STDMETHODIMP CProfilePage::SetCurrentLanguage(BSTR language) {
    return platform::Guard([&] {
        const std::string code = platform::Narrow(language, CP_ACP);
        InitTranslation(language ? code.c_str() : nullptr);
        if (IsWindow()) {
            // The sub-pages are made again: what the shown one holds goes into the page data first.
            StoreAndHideCurrent();
            // OnDestroy saves the expert switch to the settings file and OnInitDialog reads it
            // back, so the mode survives. The control's own window stays; only the sub-page
            // windows and the tree items are replaced.
            OnDestroy();
            OnInitDialog();
        }
        return S_OK;
    });
}

STDMETHODIMP CProfilePage::GetCurrentLanguage(BSTR* language) {
    if (!language) return E_POINTER;
    *language = SysAllocString(CurrentLanguageCode());
    return *language ? S_OK : E_OUTOFMEMORY;
}

// The window

bool CProfilePage::OnWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
    switch (message) {
        case WM_INITDIALOG:
            OnInitDialog();
            result = FALSE;  // the container decides where the focus goes
            return true;
        case WM_DESTROY: OnDestroy(); return false;
        case WM_PAGE_CHANGED: result = OnPageChanged(); return true;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lparam);
            // Either form of the notification will do: OnSelChanged reads only the item handle and
            // its lParam, which sit at the same place in the ANSI and wide structures.
            if (header && header->idFrom == IDC_PAGE_TREE &&
                (header->code == TVN_SELCHANGEDW || header->code == TVN_SELCHANGEDA)) {
                OnSelChanged(*reinterpret_cast<const NMTREEVIEWW*>(lparam));
                result = 0;
                return true;
            }
            return false;
        }
        case WM_COMMAND:
            if (LOWORD(wparam) == IDC_EXPERT_MODE && HIWORD(wparam) == BN_CLICKED) {
                OnExpertMode();
                result = 0;
                return true;
            }
            return false;
        case WM_STYLECHANGING: result = platform::OnStyleChanging(wparam, lparam); return true;
        default: return false;
    }
}

LRESULT CProfilePage::OnPageChanged() {
    // The sub-page posted this message, so the edited control's own handlers have run before the
    // host is told.
    Fire_OnChanged();
    return 0;
}

void CProfilePage::OnInitDialog() {
    SetDlgItemTextA(m_hWnd, IDC_EXPERT_MODE, CLocalizedString(IDS_EXPERT_MODE));
    // The sub-pages paint with this brush and post to this window, so both are set before the
    // first of them is created.
    m_data.m_hbrBackground = BackgroundBrush();
    m_data.m_hwndNotify = m_hWnd;
    m_hwndFrame = Item(IDC_PAGE_FRAME);
    platform::AddControlParentStyle(m_hWnd);
    platform::AddControlParentStyle(m_hwndFrame);
    // The windows come before put_Pages because InsertItem copies their handles into the tree
    // items.
    for (auto& page : m_pages) {
        if (!page) continue;
        if (HWND window = page->Create(m_hwndFrame)) platform::AddControlParentStyle(window);
    }
    m_tree = Item(IDC_PAGE_TREE);
    // A missing key reads as 0, the simple view. The switch is read before put_Pages, which builds
    // the tree from it.
    m_bExpert = GetPrivateProfileIntA(kSettingsSection, kExpertKey, 0, kSettingsFile) != 0;
    put_Pages(m_lPages);
    platform::SetDefaultGuiFont(m_hWnd);
}

void CProfilePage::OnBackgroundChanged() {
    // The sub-pages paint with the page data's copy of the brush.
    m_data.m_hbrBackground = BackgroundBrush();
    if (IsWindow()) InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CProfilePage::OnDestroy() {
    // WM_DESTROY reaches a window before its children are destroyed, so the check box can still be
    // read. Edits on the shown page are not stored here, which is why SetCurrentLanguage stores
    // them first.
    m_bExpert = IsDlgButtonChecked(m_hWnd, IDC_EXPERT_MODE) == BST_CHECKED;
    WritePrivateProfileStringA(kSettingsSection, kExpertKey, m_bExpert ? "1" : "0", kSettingsFile);
    // Deleting the items first keeps the tree from announcing selections of pages that are going.
    if (m_tree && ::IsWindow(m_tree)) {
        m_rebuilding = true;
        TreeView_DeleteAllItems(m_tree);
        m_rebuilding = false;
    }
    for (auto& page : m_pages) {
        if (page) page->DestroyWindow();
    }
    m_hwndCurrent = nullptr;
}

// Items are appended, so the order of the calls is the order in the tree. The page's window handle
// travels in lParam, and OnSelChanged and ShowSelected read it back from there.
HTREEITEM CProfilePage::InsertItem(HTREEITEM parent, UINT text, SubPageIndex page) {
    CLocalizedString label(text);
    TVINSERTSTRUCTA insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    // The tree copies the text during the insertion, so the label need live no longer than this
    // call.
    insert.item.pszText = const_cast<char*>(label.c_str());
    insert.item.lParam = reinterpret_cast<LPARAM>(PageWindow(page));
    return reinterpret_cast<HTREEITEM>(SendMessageA(m_tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

HTREEITEM CProfilePage::InsertModePage(HTREEITEM parent, UINT text, SubPageIndex page, LONG mask) {
    const auto bits = static_cast<DWORD>(mask);
    // The flags go in before the page is loaded. The default mask 0x3FFFF7FF has neither bit, so
    // both arguments are zero; 0x80000000 makes only the first nonzero.
    if (m_pages[page]) m_pages[page]->SetCodecFlags(bits & kModeListBit31, bits & kModeListBit30);
    return InsertItem(parent, text, page);
}

HTREEITEM CProfilePage::InsertPreprocessorBranch(HTREEITEM root, LONG mask) {
    // The leaves need their branch's bit: 0x0A (preprocessor and crop) gives a branch with one
    // leaf, while 0x08 alone gives nothing.
    if (!(mask & PAGES_PREPROCESSOR)) return nullptr;
    static constexpr TreeLeaf kLeaves[] = {
        {PAGES_DEINTERLACE, IDS_TREE_DEINTERLACE, PAGE_DEINTERLACE},
        {PAGES_CROP, IDS_TREE_CROP, PAGE_CROP},
        {PAGES_RESIZE, IDS_TREE_RESIZE, PAGE_RESIZE},
        {PAGES_ASPECT_RATIO, IDS_TREE_ASPECT_RATIO, PAGE_ASPECT_RATIO},
        {PAGES_FRAME_RATE, IDS_TREE_FRAME_RATE, PAGE_FRAME_RATE},
    };
    HTREEITEM branch = InsertItem(root, IDS_TREE_PREPROCESSOR, PAGE_PREPROCESSOR);
    InsertLeaves(branch, kLeaves, mask);
    return branch;
}

HTREEITEM CProfilePage::InsertMpeg4Branch(HTREEITEM root, LONG mask) {
    // This test and the one in InsertAvcBranch are opposites on the codec, so a tree holds at most
    // one encoder branch.
    if (!(mask & PAGES_ENCODER) || m_data.IsH264()) return nullptr;
    static constexpr TreeLeaf kLeaves[] = {
        {PAGES_QUALITY_SPEED, IDS_TREE_QUALITY_SPEED, PAGE_QUALITY_SPEED},
        {PAGES_ADVANCED, IDS_TREE_ADVANCED, PAGE_MPEG4_ADVANCED},
        {PAGES_KEYFRAMES, IDS_TREE_KEYFRAMES, PAGE_KEYFRAMES},
        {PAGES_ERROR_RESILIENCE, IDS_TREE_ERROR_RESILIENCE, PAGE_ERROR_RESILIENCE},
    };
    HTREEITEM branch = InsertEncoderBranch(root,
                                           {IDS_TREE_MPEG4_ENCODER,
                                            PAGE_MPEG4_ENCODER,
                                            {PAGES_ENCODING_METHOD, IDS_TREE_ENCODING_METHOD, PAGE_ENCODING_METHOD},
                                            kLeaves},
                                           mask);
    // The two matrix pages have no bits of their own and come with PAGES_MATRICES. BuildTree gets
    // only the branch back to open, so this inner node starts closed.
    if (mask & PAGES_MATRICES) {
        HTREEITEM matrices = InsertItem(branch, IDS_TREE_MATRICES, PAGE_MATRICES);
        InsertItem(matrices, IDS_TREE_INTRA, PAGE_INTRA_MATRIX);
        InsertItem(matrices, IDS_TREE_INTER, PAGE_INTER_MATRIX);
    }
    return branch;
}

HTREEITEM CProfilePage::InsertAvcBranch(HTREEITEM root, LONG mask) {
    // Both bits are needed, 7 and 20: PAGES_AVC_ENCODER without PAGES_ENCODER leaves the branch
    // out.
    if (!(mask & PAGES_ENCODER) || !(mask & PAGES_AVC_ENCODER) || !m_data.IsH264()) return nullptr;
    static constexpr TreeLeaf kLeaves[] = {
        {PAGES_AVC_GENERAL, IDS_TREE_GENERAL_SETTINGS, PAGE_AVC_GENERAL},
        {PAGES_AVC_TOOLS, IDS_TREE_ENCODING_TOOLS, PAGE_AVC_TOOLS},
        {PAGES_AVC_VISUAL, IDS_TREE_VISUAL_ENHANCEMENTS, PAGE_AVC_VISUAL},
    };
    return InsertEncoderBranch(root,
                               {IDS_TREE_AVC_ENCODER,
                                PAGE_AVC_ENCODER,
                                {PAGES_AVC_RATE_CONTROL, IDS_TREE_RATE_CONTROL, PAGE_AVC_RATE_CONTROL},
                                kLeaves},
                               mask);
}

HTREEITEM CProfilePage::InsertEncoderBranch(HTREEITEM root, const EncoderBranch& branch, LONG mask) {
    HTREEITEM item = InsertItem(root, branch.text, branch.page);
    if (mask & branch.modePage.bit) InsertModePage(item, branch.modePage.text, branch.modePage.page, mask);
    InsertLeaves(item, branch.leaves, mask);
    return item;
}

void CProfilePage::InsertLeaves(HTREEITEM parent, std::span<const TreeLeaf> leaves, LONG mask) {
    for (const TreeLeaf& leaf : leaves) {
        if (mask & leaf.bit) InsertItem(parent, leaf.text, leaf.page);
    }
}

void CProfilePage::ShowSelected(HTREEITEM selected) {
    TreeView_SelectItem(m_tree, selected);
    // The selection change shows the page; a tree that announced nothing still shows it.
    TVITEMW item{};
    item.mask = TVIF_PARAM;
    item.hItem = selected;
    TreeView_GetItem(m_tree, &item);
    auto page = reinterpret_cast<HWND>(item.lParam);
    if (page != m_hwndCurrent) ShowPage(page);
    m_hwndCurrent = page;
}

void CProfilePage::BuildTree(LONG mask) {
    m_rebuilding = true;
    TreeView_DeleteAllItems(m_tree);
    m_rebuilding = false;

    // The host's expert bit is replaced by the switch: with the switch off, the default 0x3FFFF7FF
    // becomes 0x3FFFF7FE. Only this local copy changes, so get_Pages still answers the kept mask.
    mask = m_bExpert ? mask | PAGES_EXPERT : mask & ~PAGES_EXPERT;
    const bool expert = (mask & PAGES_EXPERT) != 0;
    // Setting the check from code sends no BN_CLICKED, so OnExpertMode is not entered again.
    CheckDlgButton(m_hWnd, IDC_EXPERT_MODE, expert ? BST_CHECKED : BST_UNCHECKED);
    // The branches open once the selection is shown, in this order.
    HTREEITEM branches[4] = {};
    if (expert) {
        HTREEITEM root = InsertItem(TVI_ROOT, IDS_TREE_PROFILE, PAGE_GENERAL);
        branches[0] = root;
        branches[1] = InsertPreprocessorBranch(root, mask);
        branches[2] = InsertMpeg4Branch(root, mask);
        branches[3] = InsertAvcBranch(root, mask);
    } else {
        branches[0] = InsertModePage(TVI_ROOT, IDS_TREE_ENCODER, PAGE_ENCODER, mask);
    }

    // put_Pages has left m_hwndCurrent null, so the top page is loaded even if it was the one
    // shown before.
    ShowSelected(branches[0]);
    for (HTREEITEM branch : branches) {
        if (branch) TreeView_Expand(m_tree, branch, TVE_EXPAND);
    }
    if (expert) TreeView_EnsureVisible(m_tree, branches[0]);
}

void CProfilePage::OnSelChanged(const NMTREEVIEWW& change) {
    if (m_rebuilding || !change.itemNew.hItem) return;
    auto page = reinterpret_cast<HWND>(change.itemNew.lParam);
    if (page == m_hwndCurrent) return;
    ShowPage(page);
}

// The page must differ from m_hwndCurrent, which both callers check: given the same window, the
// steps below would show it and then hide it.
void CProfilePage::ShowPage(HWND page) {
    HWND previous = m_hwndCurrent;
    // A page switch cannot be refused: the store's answer is not looked at.
    if (previous) SendMessageW(previous, WM_PAGE_EXCHANGE, PAGE_STORE, 0);
    if (page) {
        // Loaded after the store, so the new page sees what the old one has just written to the
        // shared data.
        SendMessageW(page, WM_PAGE_EXCHANGE, PAGE_LOAD, 0);
        EnableWindow(page, TRUE);
        ShowWindow(page, SW_SHOW);
    }
    if (previous) {
        EnableWindow(previous, FALSE);
        ShowWindow(previous, SW_HIDE);
    }
    m_hwndCurrent = page;
}

void CProfilePage::StoreAndHideCurrent() {
    if (!m_hwndCurrent) return;
    HWND shown = m_hwndCurrent;
    if (::IsWindow(shown)) {
        SendMessageW(shown, WM_PAGE_EXCHANGE, PAGE_STORE, 0);
        EnableWindow(shown, FALSE);
        ShowWindow(shown, SW_HIDE);
    }
    m_hwndCurrent = nullptr;
}

void CProfilePage::OnExpertMode() {
    // The member is flipped rather than read from the check box; BuildTree then sets the check box
    // from it, so the two agree. The settings file is written only in OnDestroy.
    m_bExpert = !m_bExpert;
    put_Pages(m_lPages);
}
