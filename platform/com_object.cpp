// The object root: construction, the inner unknown and its interlocked count.
#include "platform/com_object.h"

#include "platform/module.h"

namespace platform {

ObjectRoot::ObjectRoot() { Module().Lock(); }

ObjectRoot::~ObjectRoot() {
    m_marshaler.Reset();
    Module().Unlock();
}

HRESULT ObjectRoot::Construct(IUnknown* outer, REFIID iid, void** object) {
    if (outer) m_outer = outer;
    // The construction's own reference: whatever final construction adds and releases cannot destroy the object.
    m_inner.AddRef();
    HRESULT result = Guard([&] { return FinalConstruct(); });
    if (SUCCEEDED(result)) result = CoCreateFreeThreadedMarshaler(m_outer, m_marshaler.ReleaseAndGetAddressOf());
    if (SUCCEEDED(result)) result = m_inner.QueryInterface(iid, object);
    m_inner.Release();
    return result;
}

HRESULT ObjectRoot::InnerQueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown) {
        *object = &m_inner;
        m_inner.AddRef();
        return S_OK;
    }
    if (void* found = FindInterface(iid)) {
        *object = found;
        static_cast<IUnknown*>(found)->AddRef();
        return S_OK;
    }
    if (iid == IID_IMarshal && m_marshaler) return m_marshaler->QueryInterface(iid, object);
    return E_NOINTERFACE;
}

STDMETHODIMP ObjectRoot::InnerUnknown::QueryInterface(REFIID iid, void** object) {
    return m_root.InnerQueryInterface(iid, object);
}

STDMETHODIMP_(ULONG) ObjectRoot::InnerUnknown::AddRef() { return InterlockedIncrement(&m_root.m_references); }

STDMETHODIMP_(ULONG) ObjectRoot::InnerUnknown::Release() {
    LONG left = InterlockedDecrement(&m_root.m_references);
    if (left == 0) {
        // A destructor that hands out and releases a reference must not destroy the object a second time.
        m_root.m_references = 1;
        delete &m_root;
    }
    return left;
}

}  // namespace platform
