// VideoProfilesPage: the encoder filter's "Video Profiles" property page. It lists a private collection of
// profiles, hosts the profile editor for the chosen one, copies ("New") and deletes ("Del") profiles, asks before a
// switch drops edits, and hands the edited profile to the filter when the frame applies the page.
#pragma once

#include <windows.h>

#include "platform/connection_point.h"
#include "platform/control_host.h"
#include "platform/property_page.h"
#include "resources/type_library.h"

class CVideoProfilesPage final : public platform::PropertyPage<CVideoProfilesPage> {
public:
    CVideoProfilesPage();
    ~CVideoProfilesPage() override;

    STDMETHODIMP Apply() override;

private:
    HRESULT FinalConstruct() override;
    bool ProcessWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;

    void OnInitDialog();
    void OnDestroy();
    void OnSelChangeProfile();
    void OnNew();
    void OnDelete();
    void OnProfileChanged();

    void FillProfileCombo();
    void SelectProfileByIndex(LONG index);
    void SelectMatchingProfile(IUnknown* object);
    LONG FindProfileIndex(IUnknown* object);
    // The description box shows the description of the entry at `index`.
    void ShowDescription(LONG index);
    // The first object from the frame as the filter's profile interface, or null.
    platform::ComPtr<IUnknown> EncoderProfile() const;
    int Message(UINT text, UINT caption, UINT style);

    platform::ComPtr<IEnumProfiles> m_spProfiles;
    platform::ComPtr<IProfilePage> m_spEditor;
    HWND m_combo = nullptr;
    BOOL m_bChanged = FALSE;
    platform::ComPtr<platform::ControlHost> m_host;
    platform::DispatchEventSink m_events;
};
