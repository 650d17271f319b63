#include "localisation/language.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

struct LanguageRow {
    LANGID id;
    const char* languageSymbol;
    const char* sublanguageSymbol;
    int marker1;  // this and marker2: small descriptive numbers, 1 to 3
    const char* code;
    char country[4];  // two letters and two NULs
    const char* iso639Bibliographic;
    const char* iso639Terminology;
    const char* displayName;      // or null
    const char* alternativeName;  // or null
    int marker2;
    LANGID symbolsId;  // what the two symbols make, to hold the identifier to them
};

// The identifier is also made from the two symbols, so that the compiler can hold the one to the others.
#define ROW(id, language, sublanguage, ...) \
    { id, #language, #sublanguage, __VA_ARGS__, MAKELANGID(language, sublanguage) }

// Searches take the first match, so the order decides among rows with the same code or primary language. Only the
// identifier and the code are read; the other fields describe the row.
constexpr LanguageRow LanguageTable[] = {
    ROW(0x0409, LANG_ENGLISH, SUBLANG_ENGLISH_US, 1, "ENG", "US", "eng", "eng", "English", nullptr, 3),
    ROW(0x0809, LANG_ENGLISH, SUBLANG_ENGLISH_UK, 1, "ENG", "UK", "eng", "eng", nullptr, nullptr, 3),
    ROW(0x0409, LANG_ENGLISH, SUBLANG_ENGLISH_US, 1, "ENU", "US", "eng", "eng", "English (U.S.)", nullptr, 3),
    ROW(0x1009, LANG_ENGLISH, SUBLANG_ENGLISH_CAN, 1, "ENU", "US", "eng", "eng", "English (U.S.)", nullptr, 3),
    ROW(0x0422, LANG_UKRAINIAN, SUBLANG_UKRAINIAN_UKRAINE, 1, "UKR", "UA", "ukr", "ukr", "Ukrainian", nullptr, 3),
    ROW(0x0411, LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN, 1, "JPN", "JP", "jpn", "jpn", "Japanese", nullptr, 3),
    ROW(0x0419, LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA, 1, "RUS", "RU", "rus", "rus", "Russian", nullptr, 3),
    ROW(0x0407, LANG_GERMAN, SUBLANG_GERMAN, 2, "DEU", "DE", "ger", "deu", "German", nullptr, 1),
    ROW(0x040A, LANG_SPANISH, SUBLANG_SPANISH, 1, "ESP", "ES", "spa", "spa", "Spanish", nullptr, 3),
    ROW(0x040C, LANG_FRENCH, SUBLANG_FRENCH, 1, "FRA", "FR", "fre", "fra", "French", nullptr, 3),
    ROW(0x0C0C, LANG_FRENCH, SUBLANG_FRENCH_CANADIAN, 1, "FRA", "FR", "fre", "fra", "French", nullptr, 3),
    ROW(0x0410, LANG_ITALIAN, SUBLANG_ITALIAN, 1, "ITA", "IT", "ita", "ita", "Italian", nullptr, 3),
    ROW(0x0816, LANG_PORTUGUESE, SUBLANG_PORTUGUESE, 1, "PTG", "PT", "por", "por", "Portuguese", nullptr, 3),
    ROW(0x0406, LANG_DANISH, SUBLANG_DANISH_DENMARK, 1, "DAN", "DK", "dan", "dan", "Danish", nullptr, 3),
    ROW(0x0413, LANG_DUTCH, SUBLANG_DUTCH, 1, "NLD", "NL", "dut", "nld", "Dutch", nullptr, 3),
    ROW(0x0404, LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL, 2, "CHT", "TW", "chi", "zho", "Chinese (Traditional)",
        "Chinese(Taiwan)", 3),
    ROW(0x0804, LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED, 1, "CHS", "CN", "chi", "zho", "Chinese (Simplified)",
        "Chinese(P.R.C.)", 3),
    ROW(0x040B, LANG_FINNISH, SUBLANG_FINNISH_FINLAND, 1, "FIN", "FI", "fin", "fin", "Finnish", nullptr, 3),
    ROW(0x040E, LANG_HUNGARIAN, SUBLANG_HUNGARIAN_HUNGARY, 1, "HUN", "HU", "hun", "hun", "Hungarian", nullptr, 3),
    ROW(0x0415, LANG_POLISH, SUBLANG_POLISH_POLAND, 1, "PLK", "PL", "pol", "pol", "Polish", nullptr, 3),
    ROW(0x041D, LANG_SWEDISH, SUBLANG_SWEDISH, 1, "SVE", "SE", "swe", "swe", "Swedish", nullptr, 3),
    ROW(0x0414, LANG_NORWEGIAN, SUBLANG_NORWEGIAN_BOKMAL, 1, "NOR", "NO", "nor", "nor", "Norwegian", nullptr, 3),
    ROW(0x0405, LANG_CZECH, SUBLANG_CZECH_CZECH_REPUBLIC, 1, "CSY", "CZ", "cze", "ces", "Czech", nullptr, 3),
    ROW(0x0412, LANG_KOREAN, SUBLANG_KOREAN, 1, "KOR", "KR", "kor", "kor", "Korean", nullptr, 3),
    ROW(0x0416, LANG_PORTUGUESE, SUBLANG_PORTUGUESE_BRAZILIAN, 2, "PTB", "PT", "por", "por", "Portuguese (Brazil)",
        "Portuguese(Brazil)", 1),
    ROW(0x041B, LANG_SLOVAK, SUBLANG_SLOVAK_SLOVAKIA, 1, "SKY", "SK", "slo", "slk", "Slovak", nullptr, 3),
    ROW(0x0424, LANG_SLOVENIAN, SUBLANG_SLOVENIAN_SLOVENIA, 1, "SLV", "SI", "slv", "slv", "Slovenian", nullptr, 3),
    ROW(0x0408, LANG_GREEK, SUBLANG_GREEK_GREECE, 1, "ELL", "GR", "gre", "ell", "Greek", nullptr, 3),
    ROW(0x041F, LANG_TURKISH, SUBLANG_TURKISH_TURKEY, 1, "TRK", "TR", "tur", "tur", "Turkish", nullptr, 3),
    ROW(0x041E, LANG_THAI, SUBLANG_THAI_THAILAND, 1, "THA", "TH", "tha", "tha", "Thai", nullptr, 3),
    ROW(0x340A, LANG_SPANISH, SUBLANG_SPANISH_CHILE, 1, "ESL", "CL", "spa", "spa", "Spanish (Latin America)",
        "Spanish(Chile)", 3),
    ROW(0x040A, LANG_SPANISH, SUBLANG_SPANISH, 1, "ESP", "ES", "spa", "spa", "Spanish (Castilian)", nullptr, 3),
    ROW(0x0C0A, LANG_SPANISH, SUBLANG_SPANISH_MODERN, 1, "ESP", "ES", "spa", "spa", "Spanish (Modern)", nullptr, 3),
    ROW(0x2C0A, LANG_SPANISH, SUBLANG_SPANISH_ARGENTINA, 1, "ESL", "AR", "spa", "spa", nullptr, nullptr, 3),
    ROW(0x400A, LANG_SPANISH, SUBLANG_SPANISH_BOLIVIA, 1, "ESL", "BO", "spa", "spa", nullptr, nullptr, 3),
    ROW(0x240A, LANG_SPANISH, SUBLANG_SPANISH_COLOMBIA, 1, "ESL", "CO", "spa", "spa", nullptr, nullptr, 3),
    ROW(0x140A, LANG_SPANISH, SUBLANG_SPANISH_COSTA_RICA, 1, "ESL", "CR", "spa", "spa", nullptr, nullptr, 3),
    ROW(0x1C0A, LANG_SPANISH, SUBLANG_SPANISH_DOMINICAN_REPUBLIC, 1, "ESL", "DO", "spa", "spa", nullptr, nullptr, 3),
    ROW(0x300A, LANG_SPANISH, SUBLANG_SPANISH_ECUADOR, 1, "ESL", "EC", "spa", "spa", nullptr, nullptr, 3),
    ROW(0x100A, LANG_SPANISH, SUBLANG_SPANISH_GUATEMALA, 1, "ESL", "GT", "spa", "spa", nullptr, nullptr, 3),
    ROW(0x480A, LANG_SPANISH, SUBLANG_SPANISH_HONDURAS, 1, "ESL", "HN", "spa", "spa", nullptr, nullptr, 3),
    ROW(0x080A, LANG_SPANISH, SUBLANG_SPANISH_MEXICAN, 1, "ESL", "MX", "spa", "spa", nullptr, nullptr, 3),
    ROW(0x4C0A, LANG_SPANISH, SUBLANG_SPANISH_NICARAGUA, 1, "ESL", "NI", "spa", "spa", nullptr, nullptr, 3),
    ROW(0x180A, LANG_SPANISH, SUBLANG_SPANISH_PANAMA, 1, "ESL", "PA", "spa", "spa", nullptr, nullptr, 3),
    ROW(0x3C0A, LANG_SPANISH, SUBLANG_SPANISH_PARAGUAY, 1, "ESL", "PY", "spa", "spa", nullptr, nullptr, 3),
    ROW(0x280A, LANG_SPANISH, SUBLANG_SPANISH_PERU, 1, "ESL", "PE", "spa", "spa", nullptr, nullptr, 3),
    ROW(0x500A, LANG_SPANISH, SUBLANG_SPANISH_PUERTO_RICO, 1, "ESL", "PR", "spa", "spa", nullptr, nullptr, 3),
    ROW(0x440A, LANG_SPANISH, SUBLANG_SPANISH_EL_SALVADOR, 1, "ESL", "SV", "spa", "spa", nullptr, nullptr, 3),
    ROW(0x380A, LANG_SPANISH, SUBLANG_SPANISH_URUGUAY, 1, "ESL", "UY", "spa", "spa", nullptr, nullptr, 3),
    ROW(0x200A, LANG_SPANISH, SUBLANG_SPANISH_VENEZUELA, 1, "ESL", "VE", "spa", "spa", nullptr, nullptr, 3),
    ROW(0x041A, LANG_CROATIAN, SUBLANG_CROATIAN_CROATIA, 1, "HRV", "HR", "hrv", "hrv", "Croatian", nullptr, 3),
    ROW(0x0401, LANG_ARABIC, SUBLANG_ARABIC_SAUDI_ARABIA, 1, "ARA", "SA", "ara", "ara", "Arabic", "Arabic(SaudiArabia)",
        3),
    ROW(0x1401, LANG_ARABIC, SUBLANG_ARABIC_ALGERIA, 1, "ARA", "DZ", "ara", "ara", nullptr, nullptr, 3),
    ROW(0x3C01, LANG_ARABIC, SUBLANG_ARABIC_BAHRAIN, 1, "ARA", "BH", "ara", "ara", nullptr, nullptr, 3),
    ROW(0x0C01, LANG_ARABIC, SUBLANG_ARABIC_EGYPT, 1, "ARA", "EG", "ara", "ara", nullptr, nullptr, 3),
    ROW(0x0801, LANG_ARABIC, SUBLANG_ARABIC_IRAQ, 1, "ARA", "IQ", "ara", "ara", nullptr, nullptr, 3),
    ROW(0x2C01, LANG_ARABIC, SUBLANG_ARABIC_JORDAN, 1, "ARA", "JO", "ara", "ara", nullptr, nullptr, 3),
    ROW(0x3401, LANG_ARABIC, SUBLANG_ARABIC_KUWAIT, 1, "ARA", "KW", "ara", "ara", nullptr, nullptr, 3),
    ROW(0x3001, LANG_ARABIC, SUBLANG_ARABIC_LEBANON, 1, "ARA", "LB", "ara", "ara", nullptr, nullptr, 3),
    ROW(0x1001, LANG_ARABIC, SUBLANG_ARABIC_LIBYA, 1, "ARA", "LY", "ara", "ara", nullptr, nullptr, 3),
    ROW(0x1801, LANG_ARABIC, SUBLANG_ARABIC_MOROCCO, 1, "ARA", "MA", "ara", "ara", nullptr, nullptr, 3),
    ROW(0x2001, LANG_ARABIC, SUBLANG_ARABIC_OMAN, 1, "ARA", "OM", "ara", "ara", nullptr, nullptr, 3),
    ROW(0x4001, LANG_ARABIC, SUBLANG_ARABIC_QATAR, 1, "ARA", "QA", "ara", "ara", nullptr, nullptr, 3),
    ROW(0x2801, LANG_ARABIC, SUBLANG_ARABIC_SYRIA, 1, "ARA", "SY", "ara", "ara", nullptr, nullptr, 3),
    ROW(0x1C01, LANG_ARABIC, SUBLANG_ARABIC_TUNISIA, 1, "ARA", "TN", "ara", "ara", nullptr, nullptr, 3),
    ROW(0x3801, LANG_ARABIC, SUBLANG_ARABIC_UAE, 1, "ARA", "AE", "ara", "ara", nullptr, nullptr, 3),
    ROW(0x2401, LANG_ARABIC, SUBLANG_ARABIC_YEMEN, 1, "ARA", "YE", "ara", "ara", nullptr, nullptr, 3),
    ROW(0x040D, LANG_HEBREW, SUBLANG_HEBREW_ISRAEL, 1, "HEB", "IL", "heb", "heb", "Hebrew", nullptr, 3),
};

#undef ROW

static_assert(std::size(LanguageTable) == 68);
static_assert(std::ranges::all_of(LanguageTable, [](const LanguageRow& row) { return row.id == row.symbolsId; }));

constexpr size_t kCodeLength = 3;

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
    // One character more than a code, so that a longer text cannot match.
    char upper[kCodeLength + 2] = {};
    std::strncpy(upper, code, kCodeLength + 1);
    _strupr(upper);
    return FindLanguage([&upper](const LanguageRow& row) { return std::strcmp(row.code, upper) == 0; });
}

Language LanguageFromLangId(LANGID id) {
    const Language exact = FindLanguage([id](const LanguageRow& row) { return row.id == id; });
    if (IsValid(exact)) return exact;
    return FindLanguage([id](const LanguageRow& row) { return PRIMARYLANGID(row.id) == PRIMARYLANGID(id); });
}

Language GetSystemDefaultLanguage() { return LanguageFromLangId(GetSystemDefaultLangID()); }

bool CompareLanguages(Language a, Language b) { return _stricmp(GetCode(a), GetCode(b)) < 0; }

int AnsiCodePageOfLocale(LCID locale) {
    // The locale gives the number as up to six digits.
    constexpr int kDigitsCapacity = 7;
    char digits[kDigitsCapacity];
    return GetLocaleInfoA(locale, LOCALE_IDEFAULTANSICODEPAGE, digits, sizeof digits) ? std::atoi(digits) : 0;
}
