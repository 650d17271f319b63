// Loading and registering the image's own type library.
#include "platform/type_library.h"

#include <oleauto.h>

#include <string>

#include "platform/module_instance.h"

namespace platform {

// The load on its own changes nothing in the registry: REGKIND_NONE asks for no registration, so
// UnregisterModuleTypeLibrary can call this as well as RegisterModuleTypeLibrary.
HRESULT LoadModuleTypeLibrary(ComPtr<ITypeLib>& library) {
    std::wstring path = ModulePath();
    if (path.empty()) return HRESULT_FROM_WIN32(GetLastError());
    return LoadTypeLibEx(path.c_str(), REGKIND_NONE, library.ReleaseAndGetAddressOf());
}

HRESULT RegisterModuleTypeLibrary() {
    ComPtr<ITypeLib> library;
    HRESULT result = LoadModuleTypeLibrary(library);
    if (FAILED(result)) return result;
    std::wstring path = ModulePath();
    // data() gives the non-const pointer that RegisterTypeLib's signature asks for; the null third
    // argument names no help directory.
    return RegisterTypeLib(library.Get(), path.data(), nullptr);
}

HRESULT UnregisterModuleTypeLibrary() {
    ComPtr<ITypeLib> library;
    HRESULT result = LoadModuleTypeLibrary(library);
    if (FAILED(result)) return result;
    TLIBATTR* attributes = nullptr;
    result = library->GetLibAttr(&attributes);
    if (FAILED(result)) return result;
    // Copied because ReleaseTLibAttr frees the structure, while its GUID, version, locale and
    // system kind are still needed for the call after it.
    TLIBATTR copy = *attributes;
    library->ReleaseTLibAttr(attributes);
    return UnRegisterTypeLib(copy.guid, copy.wMajorVerNum, copy.wMinorVerNum, copy.lcid, copy.syskind);
}

}  // namespace platform
