// The executable image that this code is linked into: the DLL in the product, the test program in a test.
#pragma once

#include <windows.h>

#include <string>

namespace platform {

HINSTANCE ModuleInstance();

// The image's full path, for the registry and for loading its type library.
std::wstring ModulePath();

}  // namespace platform
