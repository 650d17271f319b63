#include "localisation/language.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

struct LanguageRow {
    LANGID id;
    const char* code;
};

// Searches take the first match, so the order decides among rows with the same code or primary language.
constexpr LanguageRow LanguageTable[] = {
    {0x0409, "ENG"},  // English
    {0x0809, "ENG"},  // English (United Kingdom)
    {0x0409, "ENU"},  // English (U.S.)
    {0x1009, "ENU"},  // English (Canada)
    {0x0422, "UKR"},  // Ukrainian
    {0x0411, "JPN"},  // Japanese
    {0x0419, "RUS"},  // Russian
    {0x0407, "DEU"},  // German
    {0x040A, "ESP"},  // Spanish
    {0x040C, "FRA"},  // French
    {0x0C0C, "FRA"},  // French (Canada)
    {0x0410, "ITA"},  // Italian
    {0x0816, "PTG"},  // Portuguese
    {0x0406, "DAN"},  // Danish
    {0x0413, "NLD"},  // Dutch
    {0x0404, "CHT"},  // Chinese (Traditional)
    {0x0804, "CHS"},  // Chinese (Simplified)
    {0x040B, "FIN"},  // Finnish
    {0x040E, "HUN"},  // Hungarian
    {0x0415, "PLK"},  // Polish
    {0x041D, "SVE"},  // Swedish
    {0x0414, "NOR"},  // Norwegian
    {0x0405, "CSY"},  // Czech
    {0x0412, "KOR"},  // Korean
    {0x0416, "PTB"},  // Portuguese (Brazil)
    {0x041B, "SKY"},  // Slovak
    {0x0424, "SLV"},  // Slovenian
    {0x0408, "ELL"},  // Greek
    {0x041F, "TRK"},  // Turkish
    {0x041E, "THA"},  // Thai
    {0x340A, "ESL"},  // Spanish (Latin America)
    {0x040A, "ESP"},  // Spanish (Castilian)
    {0x0C0A, "ESP"},  // Spanish (Modern)
    {0x2C0A, "ESL"},  // Spanish (Argentina)
    {0x400A, "ESL"},  // Spanish (Bolivia)
    {0x240A, "ESL"},  // Spanish (Colombia)
    {0x140A, "ESL"},  // Spanish (Costa Rica)
    {0x1C0A, "ESL"},  // Spanish (Dominican Republic)
    {0x300A, "ESL"},  // Spanish (Ecuador)
    {0x100A, "ESL"},  // Spanish (Guatemala)
    {0x480A, "ESL"},  // Spanish (Honduras)
    {0x080A, "ESL"},  // Spanish (Mexico)
    {0x4C0A, "ESL"},  // Spanish (Nicaragua)
    {0x180A, "ESL"},  // Spanish (Panama)
    {0x3C0A, "ESL"},  // Spanish (Paraguay)
    {0x280A, "ESL"},  // Spanish (Peru)
    {0x500A, "ESL"},  // Spanish (Puerto Rico)
    {0x440A, "ESL"},  // Spanish (El Salvador)
    {0x380A, "ESL"},  // Spanish (Uruguay)
    {0x200A, "ESL"},  // Spanish (Venezuela)
    {0x041A, "HRV"},  // Croatian
    {0x0401, "ARA"},  // Arabic
    {0x1401, "ARA"},  // Arabic (Algeria)
    {0x3C01, "ARA"},  // Arabic (Bahrain)
    {0x0C01, "ARA"},  // Arabic (Egypt)
    {0x0801, "ARA"},  // Arabic (Iraq)
    {0x2C01, "ARA"},  // Arabic (Jordan)
    {0x3401, "ARA"},  // Arabic (Kuwait)
    {0x3001, "ARA"},  // Arabic (Lebanon)
    {0x1001, "ARA"},  // Arabic (Libya)
    {0x1801, "ARA"},  // Arabic (Morocco)
    {0x2001, "ARA"},  // Arabic (Oman)
    {0x4001, "ARA"},  // Arabic (Qatar)
    {0x2801, "ARA"},  // Arabic (Syria)
    {0x1C01, "ARA"},  // Arabic (Tunisia)
    {0x3801, "ARA"},  // Arabic (United Arab Emirates)
    {0x2401, "ARA"},  // Arabic (Yemen)
    {0x040D, "HEB"},  // Hebrew
};

template <typename Predicate>
Language FindLanguage(Predicate matches) {
    const LanguageRow* found = std::ranges::find_if(LanguageTable, matches);
    return found == std::end(LanguageTable) ? Language{} : Language{static_cast<int>(found - LanguageTable)};
}

}  // namespace

bool IsValid(Language language) { return language.row != Language::kNone; }

const char* GetCode(Language language) { return IsValid(language) ? LanguageTable[language.row].code : ""; }

LANGID GetLangId(Language language) { return IsValid(language) ? LanguageTable[language.row].id : 0; }

int GetAnsiCodePage(Language language) {
    return IsValid(language) ? AnsiCodePageOfLocale(MAKELCID(GetLangId(language), SORT_DEFAULT)) : 0;
}

Language LanguageFromCode(const char* code) {
    return FindLanguage([code](const LanguageRow& row) { return _stricmp(row.code, code) == 0; });
}

Language LanguageFromLangId(LANGID id) {
    const Language exact = FindLanguage([id](const LanguageRow& row) { return row.id == id; });
    if (IsValid(exact)) return exact;
    return FindLanguage([id](const LanguageRow& row) { return PRIMARYLANGID(row.id) == PRIMARYLANGID(id); });
}

Language GetSystemDefaultLanguage() { return LanguageFromLangId(GetSystemDefaultLangID()); }

bool CompareLanguages(Language a, Language b) { return _stricmp(GetCode(a), GetCode(b)) < 0; }

int AnsiCodePageOfLocale(LCID locale) {
    char digits[7];
    return GetLocaleInfoA(locale, LOCALE_IDEFAULTANSICODEPAGE, digits, sizeof digits) ? std::atoi(digits) : 0;
}
