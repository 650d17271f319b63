#include "profiles/enum_profiles.h"

#include "module/log/check_hresult.h"
#include "profiles/profile_interfaces.h"
#include "profiles/template_list.h"

namespace {

constexpr char kSourceFile[] = ".\\EnumProfiles.cpp";
constexpr int kConstructLine = 468;
constexpr int kOpenLine = 737;
constexpr wchar_t kProfileTag[] = L"Video";
constexpr LONG kAppend = -1;
const BSTR kNoFile = reinterpret_cast<BSTR>(INT_PTR(-1));

platform::ComPtr<IProfile> NewProfile() {
    platform::ComPtr<IProfile> profile;
    CoCreateInstance(CLSID_Profile, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_IProfile,
                     reinterpret_cast<void**>(profile.GetAddressOf()));
    return profile;
}

}  // namespace

HRESULT CEnumProfiles::FinalConstruct() {
    HRESULT result = Reload(std::nullopt);
    CheckHResult(kSourceFile, kConstructLine, result);
    return result;
}

void CEnumProfiles::FillFromTemplates() {
    CTemplateList templates;
    for (int i = 0; i < templates.Count(); ++i) {
        platform::ComPtr<IProfile> profile = NewProfile();
        if (!profile) continue;
        CreateProfileFromTemplate(templates, i, profile.Get());
        m_profiles.push_back(profile);
    }
}

// A loaded profile takes the limits of the template of its type, or of the first template when none has it.
HRESULT CEnumProfiles::Reload(const std::optional<std::wstring>& path) {
    m_profiles.clear();
    HRESULT loaded = E_FAIL;
    HRESULT raised = S_OK;
    if (path) {
        try {
            loaded = LoadProfilesFromFile(*path, kProfileTag);
        } catch (...) {
            raised = loaded = platform::CurrentExceptionResult();
        }
    }
    CheckHResult(kSourceFile, kOpenLine, loaded);
    if (FAILED(loaded) || m_profiles.empty()) {
        m_profiles.clear();
        FillFromTemplates();
        return raised;
    }
    CTemplateList templates;
    for (const CProfileHolder& profile : m_profiles) {
        LONG type = 0;
        profile->get_type(&type);
        int chosen = 0;
        for (int i = 0; i < templates.Count(); ++i) {
            if (templates[i].type == type) {
                chosen = i;
                break;
            }
        }
        platform::ComPtr<IProfileConstraints> constraints;
        profile->QueryInterface(IID_IProfileConstraints, reinterpret_cast<void**>(constraints.GetAddressOf()));
        if (constraints && templates.Count() > 0) constraints->PutConstraints(&templates[chosen].constraints);
    }
    return S_OK;
}

STDMETHODIMP CEnumProfiles::get_count(LONG* count) {
    if (!count) return E_POINTER;
    *count = LONG(m_profiles.size());
    return S_OK;
}

STDMETHODIMP CEnumProfiles::get_Profile(LONG index, IProfile** profile) {
    if (!profile) return E_POINTER;
    if (!IsIndex(index)) return E_INVALIDARG;
    *profile = m_profiles[size_t(index)].Get();
    (*profile)->AddRef();
    return S_OK;
}

STDMETHODIMP CEnumProfiles::put_Profile(LONG index, IProfile* profile) {
    if (!profile) return E_POINTER;
    if (!IsIndex(index)) return E_INVALIDARG;
    m_profiles[size_t(index)] = profile;
    return S_OK;
}

STDMETHODIMP CEnumProfiles::Insert(IProfile* profile, LONG index) {
    if (!profile) return E_POINTER;
    if (index != kAppend && (index < 0 || index > LONG(m_profiles.size()))) return E_INVALIDARG;
    return platform::Guard([&] {
        auto position = index == kAppend ? m_profiles.end() : m_profiles.begin() + index;
        m_profiles.insert(position, CProfileHolder(profile));
        return S_OK;
    });
}

STDMETHODIMP CEnumProfiles::Remove(LONG index) {
    if (!IsIndex(index)) return E_INVALIDARG;
    m_profiles.erase(m_profiles.begin() + index);
    return S_OK;
}

// Entry 0 is the answer when no later entry fits; it is never tested itself. Every entry is measured by its MPEG-4
// limits, with exclusive lower bounds.
STDMETHODIMP CEnumProfiles::GetBestMatch(LONG width, LONG height, float, IUnknown** profile) {
    if (!profile) return E_POINTER;
    *profile = nullptr;
    if (m_profiles.empty()) return E_FAIL;
    IProfile* answer = m_profiles.front().Get();
    for (size_t i = 1; i < m_profiles.size(); ++i) {
        platform::ComPtr<IProfileConstraints> constraints;
        m_profiles[i]->QueryInterface(IID_IProfileConstraints, reinterpret_cast<void**>(constraints.GetAddressOf()));
        ConstraintsBlock limits;
        if (!constraints || FAILED(constraints->GetConstraints(&limits))) continue;
        const VideoConstraints& video = limits.video;
        if (video.lMinWidth < width && width <= video.lMaxWidth && video.lMinHeight < height &&
            height <= video.lMaxHeight) {
            answer = m_profiles[i].Get();
            break;
        }
    }
    return answer->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(profile));
}

// The caller's path goes to the document as it stands.
STDMETHODIMP CEnumProfiles::Save(BSTR path) {
    return platform::Guard([&] {
        std::wstring store = GetDefaultStorePath();
        if (path) store.assign(path, SysStringLen(path));
        return SaveProfilesToFile(store, kProfileTag);
    });
}

// A missing or unreadable file gives the templates and S_OK; a value that its field cannot take fails. The value
// -1 in place of a path names no file at all.
STDMETHODIMP CEnumProfiles::Open(BSTR path) {
    return platform::Guard([&] {
        if (path == kNoFile) return Reload(std::nullopt);
        std::wstring store = path ? std::wstring(path, SysStringLen(path)) : GetDefaultStorePath();
        return Reload(store);
    });
}
