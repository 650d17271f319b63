/*
 * Turns string-table identifiers into text in the user's language. The first string made settles
 * the language through InitTranslation, which tries its candidates in turn; the flags kept here
 * then send each later string either to the translating loader or to plain LoadStringA.
 */
#include "localisation/localized_string.h"

#include <optional>
#include <string>
#include <string_view>

#include "localisation/translation.h"
#include "platform/module_instance.h"
#include "resources/resource.h"

namespace {

constexpr std::string_view kDefaultCode = "ENG";

// Bytes of the user's language setting that are read, the NUL included.
constexpr DWORD kLanguageValueCapacity = 256;

bool g_translating = false;
bool g_choiceMade = false;
std::wstring g_currentCode(kDefaultCode.begin(), kDefaultCode.end());

// The registry value is a list such as "DEU,FRA", of which only the first item counts.
std::optional<std::string> UsersLanguageCode() {
    char value[kLanguageValueCapacity];
    DWORD size = sizeof value;
    const LSTATUS status =
        RegGetValueA(HKEY_CURRENT_USER, "Software\\Tarve\\Shared", "Language", RRF_RT_REG_SZ, nullptr, value, &size);
    // A value too long for the buffer fails as well, and then counts as no setting.
    if (status != ERROR_SUCCESS) return std::nullopt;
    const std::string_view list = value;
    // Without a comma, find returns npos and substr keeps the whole value; "DEU,FRA" gives "DEU".
    return std::string(list.substr(0, list.find(',')));
}

bool TryLanguage(Language language, std::string_view reportedCode) {
    // The dictionary has to be loaded before SelectLanguage, which extracts from it. Loading again
    // for a later candidate leaves the entries already there as they are.
    if (!IsValid(language) || !LoadDictionaryResource(platform::ModuleInstance(), IDR_DICTIONARY) ||
        !SelectLanguage(language)) {
        return false;
    }
    g_translating = true;
    g_currentCode.assign(reportedCode.begin(), reportedCode.end());
    return true;
}

bool TryCode(const char* code) { return TryLanguage(LanguageFromCode(code), code); }

}  // namespace

CLocalizedString::CLocalizedString(UINT id) {
    if (!g_choiceMade) InitTranslation(nullptr);
    if (g_translating) {
        LoadTranslatedString(platform::ModuleInstance(), id, m_text, sizeof m_text);
    } else {
        LoadStringA(platform::ModuleInstance(), id, m_text, sizeof m_text);
    }
}

void InitTranslation(const char* code) {
    // Set before any candidate is tried, so that a choice that finds no language is not repeated
    // for each string.
    g_choiceMade = true;
    g_translating = false;
    if (code && TryCode(code)) return;
    if (const auto usersCode = UsersLanguageCode(); usersCode && TryCode(usersCode->c_str())) return;
    TryLanguage(GetSystemDefaultLanguage(), kDefaultCode);
}

const wchar_t* CurrentLanguageCode() { return g_currentCode.c_str(); }

void ResetLanguageChoice() { g_choiceMade = false; }
