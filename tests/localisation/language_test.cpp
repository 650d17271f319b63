/*
 * Checks the language table's lookups, ordering and code pages against fixed cases, comparing
 * languages by row number with -1 for no match, so reordering the table's rows breaks the expected
 * values.
 */
#include "localisation/language.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct CodeCase {
    const char* text;
    int row;
};

TEST(LanguageTable, ResolvesThreeLetterCodesInAnyCase) {
    // A code must match as a whole: DEU is row 7, yet DE and DEUT find nothing, and a list such as
    // DEU,FRA is not split.
    constexpr CodeCase kCases[] = {
        {"ENG", 0},  {"eng", 0},  {"Eng", 0},   {"ENU", 2}, {"deu", 7}, {"ESP", 8},  {"CHT", 15},
        {"esl", 30}, {"HEB", 67}, {"DEUT", -1}, {"DE", -1}, {"", -1},   {"XYZ", -1}, {"DEU,FRA", -1},
    };
    for (const CodeCase& c : kCases) EXPECT_EQ(LanguageFromCode(c.text).row, c.row) << c.text;
}

TEST(LanguageTable, ResolvesIdentifiersExactlyThenByPrimaryLanguage) {
    struct IdCase {
        LANGID id;
        int row;
    };
    // 0x0816 finds its own row 12 although 0x0416, with the same primary language 0x16, is row 24.
    // 0x0C09 and 0x0409 share row 0 through primary language 0x09.
    constexpr IdCase kCases[] = {
        {0x0409, 0},  {0x040A, 8},  {0x1009, 3},  {0x0C09, 0},  {0x0C04, 15}, {0x080A, 41}, {0x0807, 7},
        {0x0416, 24}, {0x0816, 12}, {0x0C0A, 32}, {0x0404, 15}, {0x040D, 67}, {0x0425, -1},  // Estonian, whose primary
                                                                                             // language is in no row
    };
    for (const IdCase& c : kCases) EXPECT_EQ(LanguageFromLangId(c.id).row, c.row) << std::hex << c.id;
}

TEST(LanguageTable, NoLanguageHasNoCodeIdentifierOrCodePage) {
    const Language none;
    EXPECT_FALSE(IsValid(none));
    EXPECT_STREQ(GetCode(none), "");
    EXPECT_EQ(GetLangId(none), 0);
    EXPECT_EQ(GetAnsiCodePage(none), 0);
}

TEST(LanguageTable, OrdersLanguagesByCodeWithoutRegardToCase) {
    // The order follows the codes, not the rows: ESL in row 30 comes before ESP in row 8. Rows 0
    // and 1 are equivalent, as neither precedes the other.
    const Language english{0}, british{1}, latinAmerican{30}, spanish{8};
    EXPECT_FALSE(CompareLanguages(english, british));
    EXPECT_FALSE(CompareLanguages(british, english));
    EXPECT_TRUE(CompareLanguages(latinAmerican, spanish));
    EXPECT_FALSE(CompareLanguages(spanish, latinAmerican));
}

// The dictionary's build stores each language's texts in these code pages; the lookup converts from what the
// system's locale data says. The two must agree.
TEST(LanguageTable, GivesEachDictionaryLanguageTheCodePageItsTextsAreStoredIn) {
    struct CodePageCase {
        const char* code;
        int codePage;
    };
    // CHS and CHT are both Chinese, so a code page chosen by primary language alone would fail one
    // of them.
    constexpr CodePageCase kCases[] = {
        {"CHS", 936},  {"CHT", 950},  {"CSY", 1250}, {"DAN", 1252}, {"DEU", 1252}, {"ELL", 1253}, {"ESL", 1252},
        {"ESP", 1252}, {"FIN", 1252}, {"FRA", 1252}, {"HUN", 1250}, {"ITA", 1252}, {"JPN", 932},  {"KOR", 949},
        {"NLD", 1252}, {"NOR", 1252}, {"PLK", 1250}, {"PTB", 1252}, {"PTG", 1252}, {"RUS", 1251}, {"SKY", 1250},
        {"SLV", 1250}, {"SVE", 1252}, {"THA", 874},  {"TRK", 1254},
    };
    for (const CodePageCase& c : kCases) EXPECT_EQ(GetAnsiCodePage(LanguageFromCode(c.code)), c.codePage) << c.code;
}

}  // namespace
