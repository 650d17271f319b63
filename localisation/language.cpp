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
#define ROW(language_id, language, sublanguage, ...)                                                    \
    {                                                                                                   \
        .id = language_id, .languageSymbol = #language, .sublanguageSymbol = #sublanguage, __VA_ARGS__, \
        .symbolsId = MAKELANGID(language, sublanguage)                                                  \
    }

// Searches take the first match, so the order decides among rows with the same code or primary language. Only the
// identifier and the code are read; the other fields describe the row.
constexpr LanguageRow LanguageTable[] = {
    ROW(0x0409, LANG_ENGLISH, SUBLANG_ENGLISH_US, .marker1 = 1, .code = "ENG", .country = "US",
        .iso639Bibliographic = "eng", .iso639Terminology = "eng", .displayName = "English", .marker2 = 3),
    ROW(0x0809, LANG_ENGLISH, SUBLANG_ENGLISH_UK, .marker1 = 1, .code = "ENG", .country = "UK",
        .iso639Bibliographic = "eng", .iso639Terminology = "eng", .marker2 = 3),
    ROW(0x0409, LANG_ENGLISH, SUBLANG_ENGLISH_US, .marker1 = 1, .code = "ENU", .country = "US",
        .iso639Bibliographic = "eng", .iso639Terminology = "eng", .displayName = "English (U.S.)", .marker2 = 3),
    ROW(0x1009, LANG_ENGLISH, SUBLANG_ENGLISH_CAN, .marker1 = 1, .code = "ENU", .country = "US",
        .iso639Bibliographic = "eng", .iso639Terminology = "eng", .displayName = "English (U.S.)", .marker2 = 3),
    ROW(0x0422, LANG_UKRAINIAN, SUBLANG_UKRAINIAN_UKRAINE, .marker1 = 1, .code = "UKR", .country = "UA",
        .iso639Bibliographic = "ukr", .iso639Terminology = "ukr", .displayName = "Ukrainian", .marker2 = 3),
    ROW(0x0411, LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN, .marker1 = 1, .code = "JPN", .country = "JP",
        .iso639Bibliographic = "jpn", .iso639Terminology = "jpn", .displayName = "Japanese", .marker2 = 3),
    ROW(0x0419, LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA, .marker1 = 1, .code = "RUS", .country = "RU",
        .iso639Bibliographic = "rus", .iso639Terminology = "rus", .displayName = "Russian", .marker2 = 3),
    ROW(0x0407, LANG_GERMAN, SUBLANG_GERMAN, .marker1 = 2, .code = "DEU", .country = "DE", .iso639Bibliographic = "ger",
        .iso639Terminology = "deu", .displayName = "German", .marker2 = 1),
    ROW(0x040A, LANG_SPANISH, SUBLANG_SPANISH, .marker1 = 1, .code = "ESP", .country = "ES",
        .iso639Bibliographic = "spa", .iso639Terminology = "spa", .displayName = "Spanish", .marker2 = 3),
    ROW(0x040C, LANG_FRENCH, SUBLANG_FRENCH, .marker1 = 1, .code = "FRA", .country = "FR", .iso639Bibliographic = "fre",
        .iso639Terminology = "fra", .displayName = "French", .marker2 = 3),
    ROW(0x0C0C, LANG_FRENCH, SUBLANG_FRENCH_CANADIAN, .marker1 = 1, .code = "FRA", .country = "FR",
        .iso639Bibliographic = "fre", .iso639Terminology = "fra", .displayName = "French", .marker2 = 3),
    ROW(0x0410, LANG_ITALIAN, SUBLANG_ITALIAN, .marker1 = 1, .code = "ITA", .country = "IT",
        .iso639Bibliographic = "ita", .iso639Terminology = "ita", .displayName = "Italian", .marker2 = 3),
    ROW(0x0816, LANG_PORTUGUESE, SUBLANG_PORTUGUESE, .marker1 = 1, .code = "PTG", .country = "PT",
        .iso639Bibliographic = "por", .iso639Terminology = "por", .displayName = "Portuguese", .marker2 = 3),
    ROW(0x0406, LANG_DANISH, SUBLANG_DANISH_DENMARK, .marker1 = 1, .code = "DAN", .country = "DK",
        .iso639Bibliographic = "dan", .iso639Terminology = "dan", .displayName = "Danish", .marker2 = 3),
    ROW(0x0413, LANG_DUTCH, SUBLANG_DUTCH, .marker1 = 1, .code = "NLD", .country = "NL", .iso639Bibliographic = "dut",
        .iso639Terminology = "nld", .displayName = "Dutch", .marker2 = 3),
    ROW(0x0404, LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL, .marker1 = 2, .code = "CHT", .country = "TW",
        .iso639Bibliographic = "chi", .iso639Terminology = "zho", .displayName = "Chinese (Traditional)",
        .alternativeName = "Chinese(Taiwan)", .marker2 = 3),
    ROW(0x0804, LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED, .marker1 = 1, .code = "CHS", .country = "CN",
        .iso639Bibliographic = "chi", .iso639Terminology = "zho", .displayName = "Chinese (Simplified)",
        .alternativeName = "Chinese(P.R.C.)", .marker2 = 3),
    ROW(0x040B, LANG_FINNISH, SUBLANG_FINNISH_FINLAND, .marker1 = 1, .code = "FIN", .country = "FI",
        .iso639Bibliographic = "fin", .iso639Terminology = "fin", .displayName = "Finnish", .marker2 = 3),
    ROW(0x040E, LANG_HUNGARIAN, SUBLANG_HUNGARIAN_HUNGARY, .marker1 = 1, .code = "HUN", .country = "HU",
        .iso639Bibliographic = "hun", .iso639Terminology = "hun", .displayName = "Hungarian", .marker2 = 3),
    ROW(0x0415, LANG_POLISH, SUBLANG_POLISH_POLAND, .marker1 = 1, .code = "PLK", .country = "PL",
        .iso639Bibliographic = "pol", .iso639Terminology = "pol", .displayName = "Polish", .marker2 = 3),
    ROW(0x041D, LANG_SWEDISH, SUBLANG_SWEDISH, .marker1 = 1, .code = "SVE", .country = "SE",
        .iso639Bibliographic = "swe", .iso639Terminology = "swe", .displayName = "Swedish", .marker2 = 3),
    ROW(0x0414, LANG_NORWEGIAN, SUBLANG_NORWEGIAN_BOKMAL, .marker1 = 1, .code = "NOR", .country = "NO",
        .iso639Bibliographic = "nor", .iso639Terminology = "nor", .displayName = "Norwegian", .marker2 = 3),
    ROW(0x0405, LANG_CZECH, SUBLANG_CZECH_CZECH_REPUBLIC, .marker1 = 1, .code = "CSY", .country = "CZ",
        .iso639Bibliographic = "cze", .iso639Terminology = "ces", .displayName = "Czech", .marker2 = 3),
    ROW(0x0412, LANG_KOREAN, SUBLANG_KOREAN, .marker1 = 1, .code = "KOR", .country = "KR", .iso639Bibliographic = "kor",
        .iso639Terminology = "kor", .displayName = "Korean", .marker2 = 3),
    ROW(0x0416, LANG_PORTUGUESE, SUBLANG_PORTUGUESE_BRAZILIAN, .marker1 = 2, .code = "PTB", .country = "PT",
        .iso639Bibliographic = "por", .iso639Terminology = "por", .displayName = "Portuguese (Brazil)",
        .alternativeName = "Portuguese(Brazil)", .marker2 = 1),
    ROW(0x041B, LANG_SLOVAK, SUBLANG_SLOVAK_SLOVAKIA, .marker1 = 1, .code = "SKY", .country = "SK",
        .iso639Bibliographic = "slo", .iso639Terminology = "slk", .displayName = "Slovak", .marker2 = 3),
    ROW(0x0424, LANG_SLOVENIAN, SUBLANG_SLOVENIAN_SLOVENIA, .marker1 = 1, .code = "SLV", .country = "SI",
        .iso639Bibliographic = "slv", .iso639Terminology = "slv", .displayName = "Slovenian", .marker2 = 3),
    ROW(0x0408, LANG_GREEK, SUBLANG_GREEK_GREECE, .marker1 = 1, .code = "ELL", .country = "GR",
        .iso639Bibliographic = "gre", .iso639Terminology = "ell", .displayName = "Greek", .marker2 = 3),
    ROW(0x041F, LANG_TURKISH, SUBLANG_TURKISH_TURKEY, .marker1 = 1, .code = "TRK", .country = "TR",
        .iso639Bibliographic = "tur", .iso639Terminology = "tur", .displayName = "Turkish", .marker2 = 3),
    ROW(0x041E, LANG_THAI, SUBLANG_THAI_THAILAND, .marker1 = 1, .code = "THA", .country = "TH",
        .iso639Bibliographic = "tha", .iso639Terminology = "tha", .displayName = "Thai", .marker2 = 3),
    ROW(0x340A, LANG_SPANISH, SUBLANG_SPANISH_CHILE, .marker1 = 1, .code = "ESL", .country = "CL",
        .iso639Bibliographic = "spa", .iso639Terminology = "spa", .displayName = "Spanish (Latin America)",
        .alternativeName = "Spanish(Chile)", .marker2 = 3),
    ROW(0x040A, LANG_SPANISH, SUBLANG_SPANISH, .marker1 = 1, .code = "ESP", .country = "ES",
        .iso639Bibliographic = "spa", .iso639Terminology = "spa", .displayName = "Spanish (Castilian)", .marker2 = 3),
    ROW(0x0C0A, LANG_SPANISH, SUBLANG_SPANISH_MODERN, .marker1 = 1, .code = "ESP", .country = "ES",
        .iso639Bibliographic = "spa", .iso639Terminology = "spa", .displayName = "Spanish (Modern)", .marker2 = 3),
    ROW(0x2C0A, LANG_SPANISH, SUBLANG_SPANISH_ARGENTINA, .marker1 = 1, .code = "ESL", .country = "AR",
        .iso639Bibliographic = "spa", .iso639Terminology = "spa", .marker2 = 3),
    ROW(0x400A, LANG_SPANISH, SUBLANG_SPANISH_BOLIVIA, .marker1 = 1, .code = "ESL", .country = "BO",
        .iso639Bibliographic = "spa", .iso639Terminology = "spa", .marker2 = 3),
    ROW(0x240A, LANG_SPANISH, SUBLANG_SPANISH_COLOMBIA, .marker1 = 1, .code = "ESL", .country = "CO",
        .iso639Bibliographic = "spa", .iso639Terminology = "spa", .marker2 = 3),
    ROW(0x140A, LANG_SPANISH, SUBLANG_SPANISH_COSTA_RICA, .marker1 = 1, .code = "ESL", .country = "CR",
        .iso639Bibliographic = "spa", .iso639Terminology = "spa", .marker2 = 3),
    ROW(0x1C0A, LANG_SPANISH, SUBLANG_SPANISH_DOMINICAN_REPUBLIC, .marker1 = 1, .code = "ESL", .country = "DO",
        .iso639Bibliographic = "spa", .iso639Terminology = "spa", .marker2 = 3),
    ROW(0x300A, LANG_SPANISH, SUBLANG_SPANISH_ECUADOR, .marker1 = 1, .code = "ESL", .country = "EC",
        .iso639Bibliographic = "spa", .iso639Terminology = "spa", .marker2 = 3),
    ROW(0x100A, LANG_SPANISH, SUBLANG_SPANISH_GUATEMALA, .marker1 = 1, .code = "ESL", .country = "GT",
        .iso639Bibliographic = "spa", .iso639Terminology = "spa", .marker2 = 3),
    ROW(0x480A, LANG_SPANISH, SUBLANG_SPANISH_HONDURAS, .marker1 = 1, .code = "ESL", .country = "HN",
        .iso639Bibliographic = "spa", .iso639Terminology = "spa", .marker2 = 3),
    ROW(0x080A, LANG_SPANISH, SUBLANG_SPANISH_MEXICAN, .marker1 = 1, .code = "ESL", .country = "MX",
        .iso639Bibliographic = "spa", .iso639Terminology = "spa", .marker2 = 3),
    ROW(0x4C0A, LANG_SPANISH, SUBLANG_SPANISH_NICARAGUA, .marker1 = 1, .code = "ESL", .country = "NI",
        .iso639Bibliographic = "spa", .iso639Terminology = "spa", .marker2 = 3),
    ROW(0x180A, LANG_SPANISH, SUBLANG_SPANISH_PANAMA, .marker1 = 1, .code = "ESL", .country = "PA",
        .iso639Bibliographic = "spa", .iso639Terminology = "spa", .marker2 = 3),
    ROW(0x3C0A, LANG_SPANISH, SUBLANG_SPANISH_PARAGUAY, .marker1 = 1, .code = "ESL", .country = "PY",
        .iso639Bibliographic = "spa", .iso639Terminology = "spa", .marker2 = 3),
    ROW(0x280A, LANG_SPANISH, SUBLANG_SPANISH_PERU, .marker1 = 1, .code = "ESL", .country = "PE",
        .iso639Bibliographic = "spa", .iso639Terminology = "spa", .marker2 = 3),
    ROW(0x500A, LANG_SPANISH, SUBLANG_SPANISH_PUERTO_RICO, .marker1 = 1, .code = "ESL", .country = "PR",
        .iso639Bibliographic = "spa", .iso639Terminology = "spa", .marker2 = 3),
    ROW(0x440A, LANG_SPANISH, SUBLANG_SPANISH_EL_SALVADOR, .marker1 = 1, .code = "ESL", .country = "SV",
        .iso639Bibliographic = "spa", .iso639Terminology = "spa", .marker2 = 3),
    ROW(0x380A, LANG_SPANISH, SUBLANG_SPANISH_URUGUAY, .marker1 = 1, .code = "ESL", .country = "UY",
        .iso639Bibliographic = "spa", .iso639Terminology = "spa", .marker2 = 3),
    ROW(0x200A, LANG_SPANISH, SUBLANG_SPANISH_VENEZUELA, .marker1 = 1, .code = "ESL", .country = "VE",
        .iso639Bibliographic = "spa", .iso639Terminology = "spa", .marker2 = 3),
    ROW(0x041A, LANG_CROATIAN, SUBLANG_CROATIAN_CROATIA, .marker1 = 1, .code = "HRV", .country = "HR",
        .iso639Bibliographic = "hrv", .iso639Terminology = "hrv", .displayName = "Croatian", .marker2 = 3),
    ROW(0x0401, LANG_ARABIC, SUBLANG_ARABIC_SAUDI_ARABIA, .marker1 = 1, .code = "ARA", .country = "SA",
        .iso639Bibliographic = "ara", .iso639Terminology = "ara", .displayName = "Arabic",
        .alternativeName = "Arabic(SaudiArabia)", .marker2 = 3),
    ROW(0x1401, LANG_ARABIC, SUBLANG_ARABIC_ALGERIA, .marker1 = 1, .code = "ARA", .country = "DZ",
        .iso639Bibliographic = "ara", .iso639Terminology = "ara", .marker2 = 3),
    ROW(0x3C01, LANG_ARABIC, SUBLANG_ARABIC_BAHRAIN, .marker1 = 1, .code = "ARA", .country = "BH",
        .iso639Bibliographic = "ara", .iso639Terminology = "ara", .marker2 = 3),
    ROW(0x0C01, LANG_ARABIC, SUBLANG_ARABIC_EGYPT, .marker1 = 1, .code = "ARA", .country = "EG",
        .iso639Bibliographic = "ara", .iso639Terminology = "ara", .marker2 = 3),
    ROW(0x0801, LANG_ARABIC, SUBLANG_ARABIC_IRAQ, .marker1 = 1, .code = "ARA", .country = "IQ",
        .iso639Bibliographic = "ara", .iso639Terminology = "ara", .marker2 = 3),
    ROW(0x2C01, LANG_ARABIC, SUBLANG_ARABIC_JORDAN, .marker1 = 1, .code = "ARA", .country = "JO",
        .iso639Bibliographic = "ara", .iso639Terminology = "ara", .marker2 = 3),
    ROW(0x3401, LANG_ARABIC, SUBLANG_ARABIC_KUWAIT, .marker1 = 1, .code = "ARA", .country = "KW",
        .iso639Bibliographic = "ara", .iso639Terminology = "ara", .marker2 = 3),
    ROW(0x3001, LANG_ARABIC, SUBLANG_ARABIC_LEBANON, .marker1 = 1, .code = "ARA", .country = "LB",
        .iso639Bibliographic = "ara", .iso639Terminology = "ara", .marker2 = 3),
    ROW(0x1001, LANG_ARABIC, SUBLANG_ARABIC_LIBYA, .marker1 = 1, .code = "ARA", .country = "LY",
        .iso639Bibliographic = "ara", .iso639Terminology = "ara", .marker2 = 3),
    ROW(0x1801, LANG_ARABIC, SUBLANG_ARABIC_MOROCCO, .marker1 = 1, .code = "ARA", .country = "MA",
        .iso639Bibliographic = "ara", .iso639Terminology = "ara", .marker2 = 3),
    ROW(0x2001, LANG_ARABIC, SUBLANG_ARABIC_OMAN, .marker1 = 1, .code = "ARA", .country = "OM",
        .iso639Bibliographic = "ara", .iso639Terminology = "ara", .marker2 = 3),
    ROW(0x4001, LANG_ARABIC, SUBLANG_ARABIC_QATAR, .marker1 = 1, .code = "ARA", .country = "QA",
        .iso639Bibliographic = "ara", .iso639Terminology = "ara", .marker2 = 3),
    ROW(0x2801, LANG_ARABIC, SUBLANG_ARABIC_SYRIA, .marker1 = 1, .code = "ARA", .country = "SY",
        .iso639Bibliographic = "ara", .iso639Terminology = "ara", .marker2 = 3),
    ROW(0x1C01, LANG_ARABIC, SUBLANG_ARABIC_TUNISIA, .marker1 = 1, .code = "ARA", .country = "TN",
        .iso639Bibliographic = "ara", .iso639Terminology = "ara", .marker2 = 3),
    ROW(0x3801, LANG_ARABIC, SUBLANG_ARABIC_UAE, .marker1 = 1, .code = "ARA", .country = "AE",
        .iso639Bibliographic = "ara", .iso639Terminology = "ara", .marker2 = 3),
    ROW(0x2401, LANG_ARABIC, SUBLANG_ARABIC_YEMEN, .marker1 = 1, .code = "ARA", .country = "YE",
        .iso639Bibliographic = "ara", .iso639Terminology = "ara", .marker2 = 3),
    ROW(0x040D, LANG_HEBREW, SUBLANG_HEBREW_ISRAEL, .marker1 = 1, .code = "HEB", .country = "IL",
        .iso639Bibliographic = "heb", .iso639Terminology = "heb", .displayName = "Hebrew", .marker2 = 3),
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
