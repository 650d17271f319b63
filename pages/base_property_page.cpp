/*
 * Keeps a property page's working copies of the settings in a profile object. The constructor
 * fills them with defaults, then tries to create a profile and hands it to SetProfile, which
 * stores it and loads from it at once. SaveToProfile takes the opposite way and returns the
 * profile. Settings behind optional interfaces are exchanged only when the profile answers for
 * those interfaces, so the copies otherwise keep the values they had.
 */
#include "pages/base_property_page.h"

#include <objbase.h>
#include <oleauto.h>

#include <cstring>
#include <string>

#include "module/log/check_hresult.h"
#include "platform/bstr.h"
#include "platform/wide_text.h"
#include "profiles/preprocessor_caps.h"
#include "profiles/template_record.h"

namespace {

// The source position reported to CheckHResult when the profile is created, fixed here instead of
// taken from this file's own name and line.
constexpr char kSourceFile[] = ".\\BasePropertyPage.h";
constexpr int kCreateProfileLine = 78;

// Empty for a null object or an unsupported interface, so callers can test the result directly.
template <class Interface>
platform::ComPtr<Interface> Ask(IUnknown* object, REFIID iid) {
    platform::ComPtr<Interface> answer;
    if (object) object->QueryInterface(iid, reinterpret_cast<void**>(answer.GetAddressOf()));
    return answer;
}

// Wide text in the ANSI code page, cut to the buffer with its terminator.
void ToAnsi(const wchar_t* text, char* buffer, int size) {
    // Terminated first, so that null text gives an empty string. The size must be at least 2,
    // because the cut below looks at buffer[size - 2].
    buffer[0] = '\0';
    if (!text) return;
    const std::string whole = platform::Narrow(text, CP_ACP);
    // Strictly less, to leave room for the terminator: a buffer of 8 takes 7 bytes whole, while 8
    // bytes are cut.
    if (whole.size() < size_t(size)) {
        std::memcpy(buffer, whole.c_str(), whole.size() + 1);
        return;
    }
    // Cut where a whole character ends.
    std::memcpy(buffer, whole.data(), size - 1);
    buffer[size - 1] = '\0';
    if (IsDBCSLeadByte(static_cast<BYTE>(buffer[size - 2]))) buffer[size - 2] = '\0';
}

platform::Bstr FromAnsi(const char* text) { return platform::Bstr(platform::Widen(text, CP_ACP).c_str()); }

}  // namespace

CBasePropertyPage::CBasePropertyPage() {
    m_mpeg4Params = Mpeg4DefaultParams;
    m_constraints = DefaultConstraints;
    m_preproc = DefaultPreprocessorImage;
    // The structure copy also took the default image's string pointer, which this page must not
    // share.
    m_preproc.bstrOption3 = nullptr;
    orbu_get_default_params(0, &m_avcParams);
    m_avcExtra = {1, {0, 0, 0}};
    std::strcpy(m_szStatsFile, "c:\\vexadigital.bin");
    // Equal copies mean that the path is unchanged, so SaveToProfile does not write the default
    // path into a profile.
    std::strcpy(m_loadedStatsFile, m_szStatsFile);
    // A system brush, owned by Windows; the page must not delete it.
    m_hbrFace = GetSysColorBrush(COLOR_BTNFACE);

    platform::ComPtr<IProfile> profile;
    // COM must already be initialised on this thread. If creation fails, the page has no profile
    // and keeps its defaults.
    HRESULT result = CoCreateInstance(CLSID_Profile, nullptr, CLSCTX_INPROC_SERVER, IID_IProfile,
                                      reinterpret_cast<void**>(profile.GetAddressOf()));
    if (!CheckHResult(kSourceFile, kCreateProfileLine, result)) SetProfile(profile.Get());
}

// Loading replaces edits that have not been saved. A null profile leaves the fields as they are,
// and later saves do nothing.
void CBasePropertyPage::SetProfile(IProfile* profile) {
    m_spProfile = profile;
    LoadFromProfile();
}

void CBasePropertyPage::LoadFromProfile() {
    IProfile* profile = m_spProfile.Get();
    if (!profile) return;

    OLE_IVRA_PARAMS_PTR block = nullptr;
    if (SUCCEEDED(profile->get_params(&block)) && block) {
        std::memcpy(&m_mpeg4Params, block, sizeof(m_mpeg4Params));
    }
    // The block comes from the COM task allocator and is the caller's to free. Freeing null is
    // harmless, so this also covers a call that gave no block.
    CoTaskMemFree(block);

    // Of these three, only the priority is written back by SaveToProfile.
    profile->get_read_only(&m_vbReadOnly);
    profile->get_priority(&m_lPriority);
    profile->get_type(&m_lType);

    platform::Bstr path;
    if (SUCCEEDED(profile->get_nth_pass_file(path.Receive()))) {
        ToAnsi(path.Get(), m_szStatsFile, kStatsFileSize);
        std::memcpy(m_loadedStatsFile, m_szStatsFile, kStatsFileSize);
    }

    for (tagPREPROC_CAPS index : kCapsOrder) {
        VARIANT value;
        VariantInit(&value);
        // A value is stored only once it has been converted to its field's type; a missing or
        // unconvertible one leaves the field alone.
        if (SUCCEEDED(profile->get_caps(index, &value)) &&
            SUCCEEDED(VariantChangeType(&value, &value, 0, kCapsFields[index].type)))
            StoreCaps(m_preproc, index, value);
        // Runs after failures too, to release whatever the value still holds before the next
        // round.
        VariantClear(&value);
    }

    if (auto query = Ask<IProfileFormatQuery>(profile, IID_IProfileFormatQuery)) {
        query->GetMatrices(m_intraMatrix, m_interMatrix);
        // Compared with S_OK because S_FALSE is also a success code and would pass SUCCEEDED.
        m_bCustomMatrices = query->HasCustomMatrices() == S_OK;
    }
    if (auto limits = Ask<IProfileConstraints>(profile, IID_IProfileConstraints)) {
        limits->GetConstraints(&m_constraints);
    }
    if (auto encoder = Ask<IProfileEncoderParams>(profile, IID_IProfileEncoderParams)) {
        encoder->GetEncoderParam(ENCODER_PARAM_BLOCK, &m_avcParams);
        encoder->GetEncoderParam(ENCODER_PARAM_EXTRA, &m_avcExtra);
    }
}

platform::ComPtr<IProfile> CBasePropertyPage::SaveToProfile() {
    IProfile* profile = m_spProfile.Get();
    if (!profile) return {};

    profile->put_params(reinterpret_cast<OLE_IVRA_PARAMS_PTR>(&m_mpeg4Params));
    profile->put_priority(m_lPriority);
    // Only a changed path is written. The loaded copy follows only on success, so a failed write
    // is tried again at the next save.
    if (std::strncmp(m_szStatsFile, m_loadedStatsFile, kStatsFileSize) != 0) {
        // The comparison stops at the buffer's size, but the conversion reads up to a terminator.
        m_szStatsFile[kStatsFileSize - 1] = '\0';
        if (SUCCEEDED(profile->put_nth_pass_file(FromAnsi(m_szStatsFile).Get())))
            std::memcpy(m_loadedStatsFile, m_szStatsFile, kStatsFileSize);
    }

    for (tagPREPROC_CAPS index : kCapsOrder) {
        VARIANT value = CapsValue(m_preproc, index);
        profile->put_caps(index, value);
    }

    if (auto query = Ask<IProfileFormatQuery>(profile, IID_IProfileFormatQuery)) {
        query->PutMatrices(m_intraMatrix, m_interMatrix);
        query->PutCustomMatrices(m_bCustomMatrices);
    }
    if (auto limits = Ask<IProfileConstraints>(profile, IID_IProfileConstraints)) {
        limits->GetConstraints(&m_constraints);
    }
    if (auto encoder = Ask<IProfileEncoderParams>(profile, IID_IProfileEncoderParams)) {
        encoder->SetEncoderParam(ENCODER_PARAM_BLOCK, &m_avcParams);
        encoder->SetEncoderParam(ENCODER_PARAM_EXTRA, &m_avcExtra);
    }
    return m_spProfile;
}
