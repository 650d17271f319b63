// Small helpers for code that works on a profile through its interfaces, as the templates, Clone and the XML store
// do.
#pragma once

#include <windows.h>

#include "platform/com_ptr.h"
#include "profiles/preprocessor_caps.h"
#include "resources/type_library.h"

// The interface, or null when the object does not answer it.
template <class Interface>
platform::ComPtr<Interface> Query(IUnknown* object, REFIID iid) {
    platform::ComPtr<Interface> result;
    if (object) object->QueryInterface(iid, reinterpret_cast<void**>(result.GetAddressOf()));
    return result;
}

// Every caps field of `image`, the automatic switch first; the answers are not looked at.
inline void PutAllCaps(IProfile* profile, const PreprocessorImage& image) {
    for (tagPREPROC_CAPS index : kCapsOrder) profile->put_caps(index, CapsValue(image, index));
}
