// EnumProfiles: the ordered collection of profiles, filled from the built-in templates and loaded from or saved to
// the XML store on request.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform/com_object.h"
#include "profiles/xml_store.h"
#include "resources/type_library.h"

class CEnumProfiles final : public platform::ComObject<CEnumProfiles, IEnumProfiles>, public CProfileXmlExchanger {
public:
    STDMETHODIMP get_count(LONG* count) override;
    STDMETHODIMP get_Profile(LONG index, IProfile** profile) override;
    STDMETHODIMP put_Profile(LONG index, IProfile* profile) override;
    STDMETHODIMP Insert(IProfile* profile, LONG index) override;
    STDMETHODIMP Remove(LONG index) override;
    STDMETHODIMP GetBestMatch(LONG width, LONG height, float fps, IUnknown** profile) override;
    STDMETHODIMP Save(BSTR path) override;
    STDMETHODIMP Open(BSTR path) override;

private:
    HRESULT FinalConstruct() override;
    // Rebuilds the collection from `path`, or from the templates alone when there is no path.
    HRESULT Reload(const std::optional<std::wstring>& path);
    void FillFromTemplates();
    bool IsIndex(LONG index) const { return index >= 0 && index < LONG(m_profiles.size()); }
};
