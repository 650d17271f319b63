// One row of a module's object map: a creatable class, how to make it and how to register it.
#pragma once

#include <windows.h>

namespace platform {

struct ClassEntry {
    const CLSID* clsid;
    // The coclass's name: the end of its ProgID and the start of its description ("Profile Class").
    const wchar_t* name;
    // The resource of type "REGISTRY" whose script registers the class.
    UINT registry_script;
    // Makes a new object, plain or aggregated in `outer`.
    HRESULT (*create)(IUnknown* outer, REFIID iid, void** object);

    template <class Class>
    static constexpr ClassEntry Of(const CLSID& clsid, const wchar_t* name, UINT registry_script) {
        return {.clsid = &clsid, .name = name, .registry_script = registry_script, .create = &Class::CreateInstance};
    }
};

// Closes an object map.
inline constexpr ClassEntry kEndOfObjectMap{};

}  // namespace platform
