// Texts of a Windows code page in UTF-16, and back. The conversions take no flags, so a character that the target
// lacks becomes the nearest one it has, or else its default character. `code_page` is CP_ACP, CP_THREAD_ACP, CP_UTF8
// or the number of one.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The text up to its first NUL; empty for a null text and for one that the code page cannot convert.
std::wstring Widen(const char* text, UINT code_page);
std::string Narrow(const wchar_t* text, UINT code_page);

// Every unit of `text`, NULs included.
std::wstring Widen(std::string_view text, UINT code_page);
std::string Narrow(std::wstring_view text, UINT code_page);

// As the first two, but nothing where the system cannot convert the text (an unknown code page, say), so that an
// empty text and a failure differ.
std::optional<std::wstring> TryWiden(const char* text, UINT code_page);
std::optional<std::string> TryNarrow(const wchar_t* text, UINT code_page);

}  // namespace platform
