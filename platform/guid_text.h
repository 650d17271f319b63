// An identifier in its registry form, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", as registration scripts and stored
// profiles write it.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <string>

namespace platform {

// The registry form with its NUL.
inline constexpr int kGuidTextCapacity = sizeof("{00000000-0000-0000-0000-000000000000}");

inline std::wstring GuidText(const GUID& id) {
    wchar_t text[kGuidTextCapacity] = {};
    StringFromGUID2(id, text, kGuidTextCapacity);
    return text;
}

}  // namespace platform
