#include "tests/support/stand_in_filter.h"

namespace test {

platform::ComPtr<StandInFilter> StandInFilter::Create() {
    // The new object counts no reference; the pointer takes the first. (This library's ComPtr::Attach adds one.)
    return platform::ComPtr<StandInFilter>(new StandInFilter());
}

STDMETHODIMP StandInFilter::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IEncoderProfile) {
        *object = static_cast<IEncoderProfile*>(this);
    } else if (iid == IID_IEncoderFilter) {
        *object = &m_marker;
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) StandInFilter::AddRef() { return InterlockedIncrement(&m_references); }

STDMETHODIMP_(ULONG) StandInFilter::Release() {
    ULONG left = InterlockedDecrement(&m_references);
    if (!left) delete this;
    return left;
}

STDMETHODIMP StandInFilter::PutProfile(IUnknown* profile) {
    received.emplace_back(profile);
    if (on_put) on_put(profile);
    if (put_answer == S_OK) current = profile;
    return put_answer;
}

STDMETHODIMP StandInFilter::GetProfile(IUnknown** profile) {
    if (!profile) return E_POINTER;
    *profile = nullptr;
    if (!current) return S_FALSE;
    return current.CopyTo(profile);
}

}  // namespace test
