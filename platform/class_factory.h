// The class object of every class in the object map: it creates objects and locks the module on request.
#pragma once

#include <windows.h>
#include <unknwn.h>

namespace platform {

class ClassFactory final : public IClassFactory {
public:
    using Creator = HRESULT (*)(IUnknown* outer, REFIID iid, void** object);
    explicit ClassFactory(Creator create) : m_create(create) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    STDMETHODIMP LockServer(BOOL lock) override;

private:
    ~ClassFactory() = default;

    LONG m_references = 0;
    Creator m_create;
};

}  // namespace platform
