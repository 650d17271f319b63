// The fake log component and the class object registered for it.
#include "tests/module/log/fake_log_component.h"

#include <gtest/gtest.h>

namespace test {

namespace {

class Component final : public ILogComponent {
public:
    Component() { ++FakeLogComponent::alive; }
    ~Component() { --FakeLogComponent::alive; }

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown || iid == kLogComponentInterface) {
            *object = static_cast<ILogComponent*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_references; }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG left = --m_references;
        if (left == 0) delete this;
        return left;
    }
    STDMETHODIMP Unused3() override { return E_NOTIMPL; }
    STDMETHODIMP Unused4() override { return E_NOTIMPL; }
    STDMETHODIMP Unused5() override { return E_NOTIMPL; }
    STDMETHODIMP Unused6() override { return E_NOTIMPL; }
    STDMETHODIMP WriteLog(const wchar_t* message, const wchar_t* file, LONG line, LONG level) override {
        FakeLogComponent::entries.push_back({message, file ? file : L"", file != nullptr, line, level});
        // The module ignores what the component answers.
        return E_FAIL;
    }

private:
    ULONG m_references = 0;
};

class Factory final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (outer) return CLASS_E_NOAGGREGATION;
        ++FakeLogComponent::created;
        Component* component = new Component;
        component->AddRef();
        HRESULT result = component->QueryInterface(iid, object);
        component->Release();
        return result;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

Factory g_factory;

}  // namespace

FakeLogComponent::FakeLogComponent() {
    entries.clear();
    created = 0;
    EXPECT_EQ(S_OK, CoRegisterClassObject(kLogComponentClass, &g_factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                          &m_cookie));
}

FakeLogComponent::~FakeLogComponent() { CoRevokeClassObject(m_cookie); }

}  // namespace test
