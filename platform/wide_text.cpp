/*
 * Converts text between a code page and UTF-16 with two private workers, which ask the system for
 * the size first and then convert into a string of that size. The pointer overloads pass -1 and go
 * up to the NUL; the view overloads pass an exact count. A worker reports failure as nullopt,
 * which TryWiden and TryNarrow hand on and Widen and Narrow turn into an empty string.
 */
#include "platform/wide_text.h"

namespace platform {

namespace {

// A length of -1 converts up to the NUL and the NUL with it, which the result then drops.
constexpr int kUpToNul = -1;

std::optional<std::wstring> ToWide(const char* text, int length, UINT code_page) {
    const int size = MultiByteToWideChar(code_page, 0, text, length, nullptr, 0);
    if (size <= 0) return std::nullopt;
    std::wstring wide(size_t(size), L'\0');
    if (MultiByteToWideChar(code_page, 0, text, length, wide.data(), size) == 0) return std::nullopt;
    // "abc" converts to 4 units with its NUL; dropping that one leaves a size of 3.
    if (length == kUpToNul) wide.pop_back();
    return wide;
}

std::optional<std::string> ToNarrow(const wchar_t* text, int length, UINT code_page) {
    const int size = WideCharToMultiByte(code_page, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::nullopt;
    std::string narrow(size_t(size), '\0');
    if (WideCharToMultiByte(code_page, 0, text, length, narrow.data(), size, nullptr, nullptr) == 0)
        return std::nullopt;
    if (length == kUpToNul) narrow.pop_back();
    return narrow;
}

}  // namespace

std::optional<std::wstring> TryWiden(const char* text, UINT code_page) {
    if (!text) return std::nullopt;
    return ToWide(text, kUpToNul, code_page);
}

std::optional<std::string> TryNarrow(const wchar_t* text, UINT code_page) {
    if (!text) return std::nullopt;
    return ToNarrow(text, kUpToNul, code_page);
}

std::wstring Widen(const char* text, UINT code_page) { return TryWiden(text, code_page).value_or(std::wstring()); }

std::string Narrow(const wchar_t* text, UINT code_page) { return TryNarrow(text, code_page).value_or(std::string()); }

std::wstring Widen(std::string_view text, UINT code_page) {
    // The system call rejects a length of 0, so an empty view is answered here.
    if (text.empty()) return {};
    return ToWide(text.data(), int(text.size()), code_page).value_or(std::wstring());
}

std::string Narrow(std::wstring_view text, UINT code_page) {
    if (text.empty()) return {};
    return ToNarrow(text.data(), int(text.size()), code_page).value_or(std::string());
}

}  // namespace platform
