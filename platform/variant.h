// An owned VARIANT: cleared by its owner, so that a BSTR or an interface inside is freed exactly once.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "platform/guard.h"

namespace platform {

class Variant {
public:
    Variant() { VariantInit(&m_value); }
    Variant(const Variant& other) : Variant() { ThrowIfFailed(VariantCopy(&m_value, &other.m_value)); }
    Variant& operator=(const Variant& other) {
        if (this != &other) ThrowIfFailed(VariantCopy(&m_value, &other.m_value));
        return *this;
    }
    ~Variant() { VariantClear(&m_value); }

    // Copies a VARIANT that the caller keeps.
    static Variant CopyOf(const VARIANT& value) {
        Variant copy;
        ThrowIfFailed(VariantCopy(&copy.m_value, &value));
        return copy;
    }

    const VARIANT& Get() const { return m_value; }
    // For out-arguments: clears the held value and gives the slot to fill.
    VARIANT* Receive() {
        VariantClear(&m_value);
        return &m_value;
    }
    // Converts in place with the system's rules; the value is unchanged when it fails.
    HRESULT ChangeType(VARTYPE type) { return VariantChangeType(&m_value, &m_value, 0, type); }
    // Hands the value to a caller's out-argument, which must not hold anything that needs freeing.
    void Detach(VARIANT* out) {
        *out = m_value;
        VariantInit(&m_value);
    }

private:
    VARIANT m_value;
};

}  // namespace platform
