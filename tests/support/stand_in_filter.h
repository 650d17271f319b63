// A stand-in for the encoder filter that the property pages serve: it answers the filter's profile interface and
// the interface that marks it as the editor's filter, records every profile it is handed, and can refuse them.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <functional>
#include <vector>

#include "pages/encoder_profile.h"
#include "platform/com_ptr.h"

namespace test {

class StandInFilter final : public IEncoderProfile {
public:
    // One reference for the creator.
    static platform::ComPtr<StandInFilter> Create();

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP Reserved3() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved4() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved5() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved6() override { return E_NOTIMPL; }
    STDMETHODIMP PutProfile(IUnknown* profile) override;
    STDMETHODIMP GetProfile(IUnknown** profile) override;

    // What PutProfile answers; S_OK takes the profile as the current one.
    HRESULT put_answer = S_OK;
    // The current profile that GetProfile hands out; none gives S_FALSE.
    platform::ComPtr<IUnknown> current;
    // Every profile handed to PutProfile, in order, whatever the answer.
    std::vector<platform::ComPtr<IUnknown>> received;
    // Called with each profile as it is handed over.
    std::function<void(IUnknown*)> on_put;

private:
    StandInFilter() = default;
    ~StandInFilter() = default;

    // The marker that the editor's Filter property asks for: an interface without entries of its own.
    class Marker final : public IUnknown {
    public:
        explicit Marker(StandInFilter& owner) : m_owner(owner) {}
        STDMETHODIMP QueryInterface(REFIID iid, void** object) override { return m_owner.QueryInterface(iid, object); }
        STDMETHODIMP_(ULONG) AddRef() override { return m_owner.AddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return m_owner.Release(); }

    private:
        StandInFilter& m_owner;
    };

    Marker m_marker{*this};
    LONG m_references = 0;
};

}  // namespace test
