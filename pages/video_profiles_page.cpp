/*
 * Keeps a combo box, a description field and a hosted editor control in step with a profile
 * collection the page creates for itself in FinalConstruct. Choosing an entry passes it to the
 * editor, whose change event comes back through m_events and sets m_bChanged; a later switch asks
 * about those edits. Apply reads the profile from the editor, not from the collection, and puts it
 * to the filter. m_bChanged stands for edits in the editor, while the dirty flag tells whether
 * Apply has work, so a mere change of selection sets only the latter.
 */
#include "pages/video_profiles_page.h"

#include <objbase.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "localisation/localized_string.h"
#include "module/log/check_hresult.h"
#include "pages/encoder_profile.h"
#include "pages/new_profile_dialog.h"
#include "platform/bstr.h"
#include "platform/wide_text.h"
#include "resources/resource.h"

namespace {

constexpr char kSourceFile[] = ".\\VideoProfilesPage.cpp";
constexpr int kCreateCollectionLine = 44;
constexpr int kSwitchLine = 203;
constexpr int kApplyReadLine = 245;
constexpr int kApplyPutLine = 256;
constexpr int kFillEntryLine = 368;
constexpr int kFillNameLine = 372;

constexpr wchar_t kEditorProgId[] = L"VexaDigitalVideoEncoderUI.Vexa.ProfilePage";
constexpr DISPID kOnChanged = 1;

// Uses the same code page as Wide, so text shown in 8-bit form and text typed by the user are
// converted alike.
std::string Ansi(BSTR text) { return platform::Narrow(text, CP_ACP); }

platform::Bstr Wide(const char* text) { return platform::Bstr(platform::Widen(text, CP_ACP).c_str()); }

// Gives null both for a null object and for one without the interface, so callers need a single
// test.
platform::ComPtr<IProfile> AsProfile(IUnknown* object) {
    platform::ComPtr<IProfile> profile;
    if (object) object->QueryInterface(IID_IProfile, reinterpret_cast<void**>(profile.GetAddressOf()));
    return profile;
}

// A null profile or an id that cannot be read counts as no match.
bool SameId(IProfile* a, const GUID& id) {
    GUID other{};
    return a && SUCCEEDED(a->get_unique_id(&other)) && IsEqualGUID(other, id);
}

}  // namespace

// The sink's handler holds a bare pointer to the page, so the page must outlive the connection.
CVideoProfilesPage::CVideoProfilesPage()
    : PropertyPage(IDD_VIDEO_PROFILES, IDS_VIDEO_PROFILES_TITLE, IDS_VIDEO_PROFILES_HELP_FILE, IDS_VIDEO_PROFILES_DOC),
      m_events(DIID_IProfilePageEvents, [this](DISPID member) {
          if (member == kOnChanged) OnProfileChanged();
      }) {}

// Destroying the window runs OnDestroy, which normally lets go of everything. The lines after it
// cover a page whose window is already gone or was never made.
CVideoProfilesPage::~CVideoProfilesPage() {
    DestroyWindow();
    m_events.Disconnect();
    if (m_host) m_host->Close();
}

// The other methods use m_spProfiles without a null test, so they rely on the failure returned
// here keeping the page out of use.
HRESULT CVideoProfilesPage::FinalConstruct() {
    HRESULT result = CoCreateInstance(CLSID_EnumProfiles, nullptr, CLSCTX_INPROC_SERVER, IID_IEnumProfiles,
                                      reinterpret_cast<void**>(m_spProfiles.GetAddressOf()));
    CheckHResult(kSourceFile, kCreateCollectionLine, result);
    return result;
}

// The pointer is typed as IUnknown but comes from a query for IID_IEncoderProfile. That is what
// lets OnInitDialog and Apply cast it to IEncoderProfile without another query.
platform::ComPtr<IUnknown> CVideoProfilesPage::EncoderProfile() const {
    platform::ComPtr<IUnknown> filter;
    if (!Objects().empty() && Objects().front())
        Objects().front()->QueryInterface(IID_IEncoderProfile, reinterpret_cast<void**>(filter.GetAddressOf()));
    return filter;
}

int CVideoProfilesPage::Message(UINT text, UINT caption, UINT style) {
    return MessageBoxA(m_hWnd, CLocalizedString(text), CLocalizedString(caption), style);
}

bool CVideoProfilesPage::ProcessWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
    switch (message) {
        case WM_INITDIALOG:
            OnInitDialog();
            result = TRUE;
            return true;
        case WM_DESTROY: OnDestroy(); return false;
        case WM_COMMAND: {
            static constexpr platform::CommandHandler<CVideoProfilesPage> kCommands[] = {
                {IDC_PROFILE_LIST, CBN_SELCHANGE, &CVideoProfilesPage::OnSelChangeProfile},
                {IDC_NEW_PROFILE, BN_CLICKED, &CVideoProfilesPage::OnNew},
                {IDC_DELETE_PROFILE, BN_CLICKED, &CVideoProfilesPage::OnDelete},
            };
            // A control or notification that is not in the table stays unhandled.
            if (!platform::DispatchCommand(*this, wparam, kCommands)) return false;
            result = 0;
            return true;
        }
        case WM_STYLECHANGING: result = platform::OnStyleChanging(wparam, lparam); return true;
        default: return false;
    }
}

void CVideoProfilesPage::OnInitDialog() {
    platform::SetDefaultGuiFont(m_hWnd);
    SetDlgItemTextA(m_hWnd, IDC_PROFILE_LABEL, CLocalizedString(IDS_PROFILE_LABEL));

    // Whatever an earlier dialog left behind goes first: events, then the editor interface, then
    // the host that carries the control.
    m_events.Disconnect();
    m_spEditor.Reset();
    if (m_host) m_host->Close();
    m_host.Reset();
    // The control sits in the frame and the frame in the page, so both levels get the style.
    platform::AddControlParentStyle(m_hWnd);

    m_combo = Item(IDC_PROFILE_LIST);
    HWND frame = Item(IDC_EDITOR_FRAME);
    platform::AddControlParentStyle(frame);
    // If the control cannot be made, m_spEditor stays null; the list and descriptions still work,
    // and each later use of the editor tests for it.
    if (SUCCEEDED(platform::ControlHost::Create(frame, kEditorProgId, m_host))) {
        m_host->QueryControl(IID_IProfilePage, reinterpret_cast<void**>(m_spEditor.GetAddressOf()));
        if (m_spEditor) m_events.Connect(m_spEditor.Get());
    }

    FillProfileCombo();
    ShowDescription(0);

    platform::ComPtr<IUnknown> filter = EncoderProfile();
    if (!filter || !m_spEditor) return;
    auto* encoder = static_cast<IEncoderProfile*>(filter.Get());
    // The editor learns of the filter before SelectMatchingProfile gives it a profile.
    m_spEditor->put_Filter(filter.Get());
    platform::ComPtr<IUnknown> current;
    if (encoder->GetProfile(current.GetAddressOf()) != S_OK || !current) return;

    // The filter's own settings replace the collection's fresh entry, so that opening and applying keeps them.
    LONG index = FindProfileIndex(current.Get());
    // When the filter's profile has an id that no entry bears, the list stays on entry 0 with its
    // description.
    if (index < 0) return;
    platform::ComPtr<IUnknown> copy;
    platform::ComPtr<IProfile> clone;
    // The collection receives a clone, so its entry and the filter's own profile remain separate
    // objects.
    if (auto profile = AsProfile(current.Get()); profile && SUCCEEDED(profile->Clone(copy.GetAddressOf())))
        clone = AsProfile(copy.Get());
    if (!clone || FAILED(m_spProfiles->put_Profile(index, clone.Get()))) return;
    // Refilling picks up the replaced entry's name but moves the selection back to 0; the next
    // call moves it to the clone's entry.
    FillProfileCombo();
    SelectMatchingProfile(clone.Get());
}

// Events are cut off first, so none can arrive while the editor is being taken down.
void CVideoProfilesPage::OnDestroy() {
    m_events.Disconnect();
    m_spEditor.Reset();
    if (m_host) m_host->Close();
    m_host.Reset();
}

void CVideoProfilesPage::FillProfileCombo() {
    SendMessageW(m_combo, CB_RESETCONTENT, 0, 0);
    LONG count = 0;
    m_spProfiles->get_count(&count);
    // List position n is collection entry n, so an entry that cannot be read keeps its place with an empty name.
    for (LONG index = 0; index < count; ++index) {
        platform::ComPtr<IProfile> profile;
        platform::Bstr name;
        // The tests run from left to right, so the name is read only from an entry that was really
        // obtained.
        const bool readable =
            !CheckHResult(kSourceFile, kFillEntryLine, m_spProfiles->get_Profile(index, profile.GetAddressOf())) &&
            profile && !CheckHResult(kSourceFile, kFillNameLine, profile->get_name(name.Receive()));
        const std::string text = readable ? Ansi(name.Get()) : std::string();
        SendMessageA(m_combo, CB_INSERTSTRING, index, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // Setting the selection by message raises no CBN_SELCHANGE, so callers update the description
    // and the editor themselves.
    SendMessageW(m_combo, CB_SETCURSEL, 0, 0);
}

// A negative index, such as the combo's -1 for no selection, skips the lookup and leaves the
// description empty.
void CVideoProfilesPage::ShowDescription(LONG index) {
    platform::ComPtr<IProfile> profile;
    platform::Bstr description;
    if (index >= 0 && SUCCEEDED(m_spProfiles->get_Profile(index, profile.GetAddressOf())) && profile)
        profile->get_description(description.Receive());
    SetDlgItemTextA(m_hWnd, IDC_PROFILE_DESCRIPTION, Ansi(description.Get()).c_str());
}

// Matches by unique id, not by pointer, and gives the editor the collection's own entry instead of
// the object passed in.
void CVideoProfilesPage::SelectMatchingProfile(IUnknown* object) {
    auto wanted = AsProfile(object);
    GUID id{};
    if (!wanted || FAILED(wanted->get_unique_id(&id))) return;
    LONG count = 0;
    m_spProfiles->get_count(&count);
    for (LONG index = 0; index < count; ++index) {
        platform::ComPtr<IProfile> entry;
        if (FAILED(m_spProfiles->get_Profile(index, entry.GetAddressOf())) || !SameId(entry.Get(), id)) continue;
        SendMessageW(m_combo, CB_SETCURSEL, index, 0);
        ShowDescription(index);
        if (m_spEditor) m_spEditor->put_Profile(entry.Get());
        // Cleared after put_Profile, so a change event the editor raises during that call is not
        // taken for a user's edit.
        m_bChanged = FALSE;
        // The newly chosen profile has not reached the filter yet, so there is something to apply.
        SetDirty(true);
        return;
    }
    // No entry matches: the description follows the list's selection.
    LRESULT selected = SendMessageW(m_combo, CB_GETCURSEL, 0, 0);
    ShowDescription(static_cast<LONG>(selected));
}

// Selects by position where no id is at hand, as after a deletion; an entry that cannot be read
// leaves everything as it was.
void CVideoProfilesPage::SelectProfileByIndex(LONG index) {
    platform::ComPtr<IProfile> entry;
    if (FAILED(m_spProfiles->get_Profile(index, entry.GetAddressOf())) || !entry) return;
    SendMessageW(m_combo, CB_SETCURSEL, index, 0);
    ShowDescription(index);
    if (m_spEditor) m_spEditor->put_Profile(entry.Get());
    m_bChanged = FALSE;
    SetDirty(true);
}

// Answers the first entry with the same id. The -1 covers a null object, one that is no profile,
// an unreadable id and no match alike.
LONG CVideoProfilesPage::FindProfileIndex(IUnknown* object) {
    auto wanted = AsProfile(object);
    GUID id{};
    if (!wanted || FAILED(wanted->get_unique_id(&id))) return -1;
    LONG count = 0;
    m_spProfiles->get_count(&count);
    for (LONG index = 0; index < count; ++index) {
        platform::ComPtr<IProfile> entry;
        if (SUCCEEDED(m_spProfiles->get_Profile(index, entry.GetAddressOf())) && SameId(entry.Get(), id)) return index;
    }
    return -1;
}

// The combo has already moved when this runs, while the editor still holds the previous profile.
// If entry 0 was edited and the user picks entry 2, selected is 2, a Yes writes the edits back to
// entry 0, and then entry 2 goes to the editor.
void CVideoProfilesPage::OnSelChangeProfile() {
    LRESULT selected = SendMessageW(m_combo, CB_GETCURSEL, 0, 0);
    if (selected < 0) return;
    if (m_bChanged &&
        Message(IDS_APPLY_CHANGES_QUESTION, IDS_PROFILE_CHANGED_CAPTION, MB_YESNO | MB_ICONQUESTION) == IDYES &&
        m_spEditor) {
        platform::ComPtr<IUnknown> edited;
        if (m_spEditor->get_Profile(edited.GetAddressOf()) == S_OK) {
            // The entry is found through the edited profile's id because the combo no longer
            // points at it.
            LONG index = FindProfileIndex(edited.Get());
            if (index != -1) m_spProfiles->put_Profile(index, AsProfile(edited.Get()).Get());
        }
    }
    platform::ComPtr<IProfile> entry;
    if (!CheckHResult(kSourceFile, kSwitchLine,
                      m_spProfiles->get_Profile(static_cast<LONG>(selected), entry.GetAddressOf())))
        SelectMatchingProfile(entry.Get());
}

void CVideoProfilesPage::OnNew() {
    CNewProfileDlg dialog;
    std::snprintf(dialog.m_szName, sizeof(dialog.m_szName), "%s", CLocalizedString(IDS_NEW_PROFILE).c_str());
    // The new profile is copied from the current selection unless the dialog changes the index.
    dialog.m_nCopyFrom = static_cast<LONG>(SendMessageW(m_combo, CB_GETCURSEL, 0, 0));
    dialog.m_spProfiles = m_spProfiles;
    if (dialog.DoModal(GetActiveWindow()) != IDOK) return;

    platform::ComPtr<IProfile> source;
    platform::ComPtr<IUnknown> copied;
    if (FAILED(m_spProfiles->get_Profile(dialog.m_nCopyFrom, source.GetAddressOf())) || !source ||
        FAILED(source->Clone(copied.GetAddressOf())))
        return;
    platform::ComPtr<IProfile> copy = AsProfile(copied.Get());
    if (!copy) return;
    GUID id{};
    // Id lookups stop at the first match, so a copy sharing its source's id could select the
    // source instead.
    CoCreateGuid(&id);
    copy->put_unique_id(id);
    copy->put_name(Wide(dialog.m_szName).Get());
    copy->put_description(Wide(dialog.m_szDescription).Get());
    m_spProfiles->Insert(copy.Get(), -1);
    FillProfileCombo();
    // Selecting by id makes it unimportant at which position Insert placed the copy.
    SelectMatchingProfile(copy.Get());
    SetDirty(true);
}

void CVideoProfilesPage::OnDelete() {
    LRESULT count = SendMessageW(m_combo, CB_GETCOUNT, 0, 0);
    LRESULT selected = SendMessageW(m_combo, CB_GETCURSEL, 0, 0);
    // The last remaining entry cannot be deleted, and an empty list is caught by its selection of
    // -1.
    if (count == 1 || selected < 0) return;
    if (Message(IDS_DELETE_PROFILE_QUESTION, IDS_CONFIRM_DELETE_CAPTION, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    // The list position serves as the collection index, so the refill must follow at once to keep
    // the two aligned.
    m_spProfiles->Remove(static_cast<LONG>(selected));
    FillProfileCombo();
    // At least two entries existed before the removal, so there is still one at position 0.
    SelectProfileByIndex(0);
    SetDirty(true);
}

void CVideoProfilesPage::OnProfileChanged() {
    m_bChanged = TRUE;
    SetDirty(true);
}

// Failures are shown to the user in a message box, and the lambda still answers S_OK with the page
// no longer dirty. On those paths m_bChanged keeps its value, so a later switch of profile still
// asks about the edits.
STDMETHODIMP CVideoProfilesPage::Apply() {
    return platform::Guard([&] {
        platform::ComPtr<IUnknown> filter = EncoderProfile();
        // With nothing to apply, or no filter or editor to apply with, the flag is simply cleared.
        if (!IsDirty() || !filter || !m_spEditor) {
            SetDirty(false);
            return S_OK;
        }
        platform::ComPtr<IUnknown> edited;
        if (CheckHResult(kSourceFile, kApplyReadLine, m_spEditor->get_Profile(edited.GetAddressOf()))) {
            SetDirty(false);
            Message(IDS_CANNOT_SET_PROFILE, IDS_ERROR, MB_OK | MB_ICONERROR);
            return S_OK;
        }
        HRESULT result = static_cast<IEncoderProfile*>(filter.Get())->PutProfile(edited.Get());
        // S_FALSE is a success code that FAILED would let through, so the refusal has to be tested
        // first.
        if (result == S_FALSE) {
            SetDirty(false);
            Message(IDS_PROFILE_REFUSED, IDS_ERROR, MB_OK | MB_ICONERROR);
        } else if (FAILED(result)) {
            CheckHResult(kSourceFile, kApplyPutLine, result);
            SetDirty(false);
            Message(IDS_CANNOT_SET_PROFILE, IDS_ERROR, MB_OK | MB_ICONERROR);
        } else {
            m_bChanged = FALSE;
            SetDirty(false);
        }
        return S_OK;
    });
}
