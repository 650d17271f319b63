// An owned BSTR: freed by its owner, handed out with Detach or copied with Copy.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <utility>

#include "platform/guard.h"

namespace platform {

class Bstr {
public:
    Bstr() = default;
    // Copies the text; throws E_OUTOFMEMORY when it cannot.
    explicit Bstr(const wchar_t* text) : m_text(Duplicate(text)) {}
    Bstr(const Bstr& other) : m_text(Duplicate(other.m_text)) {}
    Bstr(Bstr&& other) noexcept : m_text(std::exchange(other.m_text, nullptr)) {}
    Bstr& operator=(Bstr other) noexcept {
        std::swap(m_text, other.m_text);
        return *this;
    }
    ~Bstr() { SysFreeString(m_text); }

    // Takes over a BSTR that the caller owned.
    static Bstr Attach(BSTR text) {
        Bstr owned;
        owned.m_text = text;
        return owned;
    }

    BSTR Get() const { return m_text; }
    // Null stays null, as an empty text does in automation.
    BSTR Copy() const { return Duplicate(m_text); }
    BSTR Detach() { return std::exchange(m_text, nullptr); }
    // For out-arguments: frees the held text and gives the slot to fill.
    BSTR* Receive() {
        SysFreeString(std::exchange(m_text, nullptr));
        return &m_text;
    }
    UINT Length() const { return SysStringLen(m_text); }
    explicit operator bool() const { return m_text != nullptr; }

private:
    static BSTR Duplicate(const wchar_t* text) {
        if (!text) return nullptr;
        BSTR copy = SysAllocString(text);
        if (!copy) throw ComError(E_OUTOFMEMORY);
        return copy;
    }
    // A BSTR may hold NULs, so a copy of one keeps its length.
    static BSTR Duplicate(BSTR text) {
        if (!text) return nullptr;
        BSTR copy = SysAllocStringLen(text, SysStringLen(text));
        if (!copy) throw ComError(E_OUTOFMEMORY);
        return copy;
    }

    BSTR m_text = nullptr;
};

}  // namespace platform
