// The sample server: a DLL made from the platform alone, as the product is, so that the tests can hold the
// platform against the system's COM.
#include <windows.h>
#include <objbase.h>

#include <new>
#include <stdexcept>

#include "platform/com_object.h"
#include "platform/module.h"
#include "tests/platform/sample/sample.h"
#include "tests/platform/sample/sample_resources.h"

namespace {

template <class Self>
class SampleBase : public platform::ComObject<Self, ISample> {
public:
    STDMETHODIMP get_Value(LONG* value) override {
        if (!value) return E_POINTER;
        *value = m_value;
        return S_OK;
    }
    STDMETHODIMP put_Value(LONG value) override {
        m_value = value;
        return S_OK;
    }
    STDMETHODIMP Twice(LONG value, LONG* twice) override {
        if (!twice) return E_POINTER;
        *twice = 2 * value;
        return S_OK;
    }
    STDMETHODIMP Fail(LONG code) override {
        return platform::Guard([&]() -> HRESULT {
            if (code == 0) throw std::bad_alloc();
            if (code == 1) throw std::runtime_error("foreign");
            throw platform::ComError(code);
        });
    }

private:
    LONG m_value = 0;
};

class CSample : public SampleBase<CSample> {};

// Its final construction fails, so no object of it ever reaches a caller.
class CRefusing : public SampleBase<CRefusing> {
    HRESULT FinalConstruct() override { return E_ACCESSDENIED; }
};

const platform::ClassEntry kObjectMap[] = {
    platform::ClassEntry::Of<CSample>(CLSID_Sample, L"Sample", IDR_SAMPLE),
    platform::ClassEntry::Of<CRefusing>(CLSID_Refusing, L"Refusing", IDR_REFUSING),
    platform::kEndOfObjectMap,
};

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        platform::Module().Init(kObjectMap, LIBID_QuovSampleLib, L"QuovSample.Test.");
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
        platform::Module().Term();
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    return platform::Module().GetClassObject(clsid, iid, object);
}
STDAPI DllCanUnloadNow() { return platform::Module().CanUnloadNow(); }
STDAPI DllRegisterServer() { return platform::Module().RegisterServer(); }
STDAPI DllUnregisterServer() { return platform::Module().UnregisterServer(); }
