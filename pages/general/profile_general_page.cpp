#include "pages/general/profile_general_page.h"

#include <oleauto.h>

#include <iterator>
#include <vector>

#include "localisation/localized_string.h"
#include "pages/labels.h"
#include "platform/bstr.h"
#include "platform/wide_text.h"
#include "profiles/profile_type.h"

namespace {

constexpr Label kLabels[] = {
    {IDC_NAME_LABEL, IDS_NAME},     {IDC_DESCRIPTION_LABEL, IDS_DESCRIPTION},
    {IDC_READ_ONLY, IDS_READ_ONLY}, {IDC_PROFILE_TYPE_LABEL, IDS_PROFILE_TYPE},
    {IDC_DEFAULT, IDS_DEFAULT},
};

// The longest name or description that the page writes back, in 8-bit characters.
constexpr int kTextLimit = 254;

// The translated texts of the MPEG-4 types, by type from PROFILE_TYPE_CUSTOM on: the portable type shows "Unknown",
// the standard type "Portable".
constexpr UINT kMpeg4TypeTexts[] = {IDS_TYPE_CUSTOM,   IDS_TYPE_HANDHELD,     IDS_UNKNOWN,
                                    IDS_TYPE_PORTABLE, IDS_TYPE_HOME_THEATER, IDS_TYPE_HIGH_DEFINITION_TV,
                                    IDS_TYPE_SONY_HMP};
static_assert(std::size(kMpeg4TypeTexts) == PROFILE_TYPE_SONY_HMP - PROFILE_TYPE_CUSTOM + 1);
// The names of the H.264 types, by type from PROFILE_TYPE_MAXIMUM_DEFINITION_AVC on; never translated.
constexpr const char* kAvcTypeNames[] = {"Maximum definition AVC", "Mobile AVC", "Portable AVC",
                                         "Standard AVC",           "Cinema AVC", "HDTV AVC"};
static_assert(std::size(kAvcTypeNames) == PROFILE_TYPE_HDTV_AVC - PROFILE_TYPE_MAXIMUM_DEFINITION_AVC + 1);

// Every other type, the memory-stick and iPod ones among them, shows "Unknown".
void SetProfileTypeText(HWND text, LONG type) {
    if (type >= PROFILE_TYPE_CUSTOM && type <= PROFILE_TYPE_SONY_HMP) {
        SetWindowTextA(text, CLocalizedString(kMpeg4TypeTexts[type - PROFILE_TYPE_CUSTOM]));
    } else if (type >= PROFILE_TYPE_MAXIMUM_DEFINITION_AVC && type <= PROFILE_TYPE_HDTV_AVC) {
        SetWindowTextA(text, kAvcTypeNames[type - PROFILE_TYPE_MAXIMUM_DEFINITION_AVC]);
    } else {
        SetWindowTextA(text, CLocalizedString(IDS_UNKNOWN));
    }
}

std::string ToAnsi(BSTR text) { return platform::Narrow(text, CP_ACP); }

// The whole text of an edit.
std::string EditText(HWND edit) {
    std::vector<char> text(GetWindowTextLengthA(edit) + 1, '\0');
    GetWindowTextA(edit, text.data(), static_cast<int>(text.size()));
    return text.data();
}

platform::Bstr ToBstr(const std::string& text) { return platform::Bstr(platform::Widen(text.c_str(), CP_ACP).c_str()); }

}  // namespace

PageAnswer CProfileGeneralPage::OnPageMessage(UINT message, WPARAM wparam, LPARAM, LRESULT&) {
    switch (message) {
        case WM_INITDIALOG: SetLabels(m_hWnd, kLabels); return PageAnswer::PassedOn;
        case WM_COMMAND:
            if (HIWORD(wparam) != BN_CLICKED) return PageAnswer::PassedOn;
            if (LOWORD(wparam) == IDC_READ_ONLY) {
                StoreReadOnly();
                EnableTextEdits();
                return PageAnswer::Answered;
            }
            if (LOWORD(wparam) == IDC_DEFAULT) {
                OnDefault();
                return PageAnswer::Answered;
            }
            return PageAnswer::PassedOn;
        default: return PageAnswer::PassedOn;
    }
}

void CProfileGeneralPage::Load() {
    IProfile* profile = Data().m_spProfile.Get();
    m_loadedName.clear();
    m_loadedDescription.clear();
    if (profile) {
        platform::Bstr name, description;
        profile->get_name(name.Receive());
        profile->get_description(description.Receive());
        profile->get_read_only(&Data().m_vbReadOnly);
        m_loadedName = ToAnsi(name.Get());
        m_loadedDescription = ToAnsi(description.Get());
    }
    SetDlgItemTextA(m_hWnd, IDC_GENERAL_NAME, m_loadedName.c_str());
    SetDlgItemTextA(m_hWnd, IDC_GENERAL_DESCRIPTION, m_loadedDescription.c_str());
    // The edits may have changed what they were given (line ends, a length limit): compare against their text.
    m_loadedName = EditText(Item(IDC_GENERAL_NAME));
    m_loadedDescription = EditText(Item(IDC_GENERAL_DESCRIPTION));
    SetChecked(IDC_READ_ONLY, Data().m_vbReadOnly == VARIANT_TRUE);
    EnableWindow(Item(IDC_DEFAULT), TRUE);
    SetProfileTypeText(Item(IDC_PROFILE_TYPE), Data().m_lType);
    EnableTextEdits();
}

void CProfileGeneralPage::Store() {
    IProfile* profile = Data().m_spProfile.Get();
    if (profile) {
        // Only an edited text goes back: 8-bit text would turn a name outside the code page into question marks.
        std::string name = EditText(Item(IDC_GENERAL_NAME));
        if (name != m_loadedName) {
            name.resize(std::min<size_t>(name.size(), kTextLimit));
            profile->put_name(ToBstr(name).Get());
            m_loadedName = name;
        }
        std::string description = EditText(Item(IDC_GENERAL_DESCRIPTION));
        if (description != m_loadedDescription) {
            description.resize(std::min<size_t>(description.size(), kTextLimit));
            profile->put_description(ToBstr(description).Get());
            m_loadedDescription = description;
        }
    }
    StoreReadOnly();
}

void CProfileGeneralPage::StoreReadOnly() {
    Data().m_vbReadOnly = IsChecked(IDC_READ_ONLY) ? VARIANT_TRUE : VARIANT_FALSE;
    if (IProfile* profile = Data().m_spProfile.Get()) profile->put_read_only(Data().m_vbReadOnly);
}

void CProfileGeneralPage::OnDefault() {
    if (IProfile* profile = Data().m_spProfile.Get()) profile->Default();
    Data().LoadFromProfile();
    // Until the next load: the page's own controls still show what they showed.
    EnableWindow(Item(IDC_DEFAULT), FALSE);
}

void CProfileGeneralPage::EnableTextEdits() const {
    BOOL editable = Data().m_vbReadOnly == VARIANT_FALSE;
    EnableWindow(Item(IDC_GENERAL_NAME), editable);
    EnableWindow(Item(IDC_GENERAL_DESCRIPTION), editable);
}
