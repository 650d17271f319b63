// The owning pointer for COM references: one Release per reference, done by the destructor.
#pragma once

#include <wrl/client.h>

namespace platform {

using Microsoft::WRL::ComPtr;

// Takes over a reference that a call handed out (a PIN_INFO's filter, say). MinGW's ComPtr::Attach adds a reference of
// its own, which would leak the one handed over.
template <class Interface>
ComPtr<Interface> Adopt(Interface* reference) {
    ComPtr<Interface> owner;
    *owner.GetAddressOf() = reference;
    return owner;
}

}  // namespace platform
