// An object that aggregates another, for the tests of aggregation.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "platform/com_ptr.h"

namespace test {

// A minimal aggregating object: it counts its own references and hands everything else to the inner object.
class Outer : public IUnknown {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown) {
            *object = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return inner->QueryInterface(iid, object);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    STDMETHODIMP_(ULONG) Release() override { return --references; }

    ULONG references = 1;
    platform::ComPtr<IUnknown> inner;
};

}  // namespace test
