// The type library that the image carries as its resource "TYPELIB" 1.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "platform/com_ptr.h"

namespace platform {

HRESULT LoadModuleTypeLibrary(ComPtr<ITypeLib>& library);
HRESULT RegisterModuleTypeLibrary();
HRESULT UnregisterModuleTypeLibrary();

}  // namespace platform
