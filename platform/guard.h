// Exceptions end at the interface: every COM method body runs inside Guard, which turns what escapes into a result
// code. Code behind the interface throws ComError for a failed call it cannot go on from.
#pragma once

#include <windows.h>

namespace platform {

class ComError {
public:
    explicit ComError(HRESULT code) : m_code(code) {}
    HRESULT Code() const { return m_code; }

private:
    HRESULT m_code;
};

inline void ThrowIfFailed(HRESULT code) {
    if (FAILED(code)) throw ComError(code);
}

// The result code for the exception being handled: its own code for a ComError, E_OUTOFMEMORY for a failed
// allocation, E_UNEXPECTED for anything else. Call it only inside a catch block.
HRESULT CurrentExceptionResult() noexcept;

// STDMETHODIMP CProfile::get_name(BSTR* name) { return Guard([&] { ...; return S_OK; }); }
template <class Body>
HRESULT Guard(Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return CurrentExceptionResult();
    }
}

}  // namespace platform
