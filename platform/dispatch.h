// IDispatch of a dual interface, answered by the type information in the image's type library, so that
// automation clients reach the same methods as the interface's own table.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace platform {

// The type information of an interface in the image's type library, cached until ReleaseTypeInfoCache.
HRESULT GetInterfaceTypeInfo(REFIID iid, ITypeInfo** info);
void ReleaseTypeInfoCache();

HRESULT GetIdsOfNames(REFIID interface_id, REFIID iid, LPOLESTR* names, UINT count, DISPID* ids);
HRESULT InvokeThroughTypeInfo(REFIID interface_id, void* object, DISPID member, REFIID iid, WORD flags,
                              DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception, UINT* argument_error);

template <class Dual>
class TypeLibraryDispatch : public Dual {
public:
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        if (!info) return E_POINTER;
        *info = nullptr;
        if (index != 0) return DISP_E_BADINDEX;
        return GetInterfaceTypeInfo(__uuidof(Dual), info);
    }
    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        return GetIdsOfNames(__uuidof(Dual), iid, names, count, ids);
    }
    STDMETHODIMP Invoke(DISPID member, REFIID iid, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                        EXCEPINFO* exception, UINT* argument_error) override {
        return InvokeThroughTypeInfo(__uuidof(Dual), static_cast<Dual*>(this), member, iid, flags, parameters, result,
                                     exception, argument_error);
    }
};

}  // namespace platform
