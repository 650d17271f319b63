// The one-line test after a COM call: a failure is reported to the log component with the caller's position.
#pragma once

#include <windows.h>

// True for a failure code, which is then reported at level 5; false, and nothing reported, for a success code.
// `file` names the calling source file (".\EnumProfiles.cpp"), `line` a fixed position in it.
bool CheckHResult(const char* file, int line, HRESULT code);
