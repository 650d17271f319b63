// Registration scripts: the registry keys of a class written as text in the image's resources, applied to register
// the class and undone to unregister it.
//
//     HKCR
//     {
//         NoRemove CLSID
//         {
//             ForceRemove %CLSID% = s '%DESCRIPTION%'
//             {
//                 InprocServer32 = s '%MODULE%'
//                 {
//                     val ThreadingModel = s '%THREADING%'
//                 }
//             }
//         }
//     }
//
// A key is a name, optionally "= s 'default value'", optionally a block of subkeys and "val name = s 'text'" or
// "val name = d number" values. Roots: HKCR, HKCU, HKLM and their long names. On unregistration a plain key is
// removed once its scripted subkeys are gone and no other subkey is left; "NoRemove" keeps a key, "ForceRemove"
// clears a key with everything below it before writing it and removes it whole; "Delete" removes a key on
// registration. Words and quoted texts may carry %NAME% references to the replacements (%% is a percent sign);
// replaced text is never read as script.
#pragma once

#include <windows.h>

#include <span>
#include <string>
#include <string_view>

namespace platform {

struct ScriptReplacement {
    std::wstring_view name;
    std::wstring value;
};

// A malformed script or an unknown reference gives E_INVALIDARG before any key is written.
HRESULT ApplyRegistryScript(std::wstring_view script, std::span<const ScriptReplacement> replacements,
                            bool registering);

// The script is the resource of type "REGISTRY", UTF-8 text.
HRESULT RunRegistryScript(HMODULE module, UINT id, std::span<const ScriptReplacement> replacements, bool registering);

}  // namespace platform
