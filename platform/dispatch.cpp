// IDispatch through ITypeInfo, with each interface's type information loaded once.
#include "platform/dispatch.h"

#include <oleauto.h>

#include "platform/com_ptr.h"
#include "platform/type_library.h"

namespace platform {

namespace {

struct CachedTypeInfo {
    IID iid;
    ITypeInfo* info;
};

// A server has a handful of dual interfaces; a fixed table needs no allocation under the lock.
constexpr int kMaxCachedInterfaces = 16;
CachedTypeInfo g_cache[kMaxCachedInterfaces];
int g_cached = 0;
SRWLOCK g_cache_lock = SRWLOCK_INIT;

}  // namespace

HRESULT GetInterfaceTypeInfo(REFIID iid, ITypeInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    AcquireSRWLockExclusive(&g_cache_lock);
    HRESULT result = S_OK;
    int index = 0;
    while (index < g_cached && g_cache[index].iid != iid) ++index;
    if (index == g_cached) {
        ComPtr<ITypeLib> library;
        ComPtr<ITypeInfo> found;
        result = LoadModuleTypeLibrary(library);
        if (SUCCEEDED(result)) result = library->GetTypeInfoOfGuid(iid, &found);
        if (SUCCEEDED(result) && g_cached == kMaxCachedInterfaces) result = E_OUTOFMEMORY;
        if (SUCCEEDED(result)) g_cache[g_cached++] = {iid, found.Detach()};
    }
    if (SUCCEEDED(result)) {
        *info = g_cache[index].info;
        (*info)->AddRef();
    }
    ReleaseSRWLockExclusive(&g_cache_lock);
    return result;
}

void ReleaseTypeInfoCache() {
    AcquireSRWLockExclusive(&g_cache_lock);
    for (int i = 0; i < g_cached; ++i) g_cache[i].info->Release();
    g_cached = 0;
    ReleaseSRWLockExclusive(&g_cache_lock);
}

HRESULT GetIdsOfNames(REFIID interface_id, REFIID iid, LPOLESTR* names, UINT count, DISPID* ids) {
    if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    ComPtr<ITypeInfo> info;
    HRESULT result = GetInterfaceTypeInfo(interface_id, &info);
    if (FAILED(result)) return result;
    return info->GetIDsOfNames(names, count, ids);
}

HRESULT InvokeThroughTypeInfo(REFIID interface_id, void* object, DISPID member, REFIID iid, WORD flags,
                              DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception, UINT* argument_error) {
    if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    ComPtr<ITypeInfo> info;
    HRESULT loaded = GetInterfaceTypeInfo(interface_id, &info);
    if (FAILED(loaded)) return loaded;
    return info->Invoke(object, member, flags, parameters, result, exception, argument_error);
}

}  // namespace platform
