#include "localisation/translation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>

#include "localisation/merged_dictionary.h"
#include "localisation/translation_dictionary.h"
#include "platform/module_instance.h"
#include "resources/resource.h"
#include "tests/localisation/dictionary_streams.h"
#include "tests/localisation/test_resources.h"

namespace {

const HINSTANCE kModule = platform::ModuleInstance();

// Translations in the code page of their language, as a dictionary stores them.
constexpr const char* kRussianNewProfile = "\xCD\xEE\xE2\xFB\xE9 \xEF\xF0\xEE\xF4\xE8\xEB\xFC";
constexpr const char* kJapaneseNewProfile = "\x90\x56\x8B\x4B\x83\x76\x83\x8D\x83\x74\x83\x40\x83\x43\x83\x8B";

class ActiveDictionary : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(GetACP(), 1252u) << "these cases read the texts on a Western system"; }

    static std::string Translated(const TranslationDictionary& dictionary, const std::string& key) {
        std::string text = "unchanged";
        if (!dictionary.Translate(key, text)) {
            EXPECT_EQ(text, "unchanged") << key;
        }
        return text;
    }
};

TEST_F(ActiveDictionary, FindsAKeyAsItIsOrWithoutItsAccelerators) {
    TranslationDictionary german;
    ASSERT_TRUE(german.SetLanguage(LanguageFromCode("DEU")));
    german.AddTranslation("Import", "Importieren");
    german.AddTranslation("&Open", "\xD6&ffnen");
    german.AddTranslation("Import", "Einlesen");  // the first translation stays
    german.AddTranslation("Normal", "Normal");    // no different, so not stored

    struct LookupCase {
        const char* key;
        const char* text;
    };
    constexpr LookupCase kCases[] = {
        {"Import", "Importieren"}, {"&Import", "Importieren"}, {"Im&p&ort", "Importieren"}, {"&Open", "\xD6&ffnen"},
        {"Open", "unchanged"},     {"Normal", "unchanged"},    {"import", "unchanged"},     {"", "unchanged"},
    };
    for (const LookupCase& c : kCases) EXPECT_EQ(Translated(german, c.key), c.text) << c.key;
}

TEST_F(ActiveDictionary, ChangesLanguageOnlyWhileEmpty) {
    TranslationDictionary dictionary;
    ASSERT_TRUE(dictionary.SetLanguage(LanguageFromCode("DEU")));
    dictionary.AddTranslation("Import", "Importieren");
    EXPECT_FALSE(dictionary.SetLanguage(LanguageFromCode("RUS")));
    EXPECT_EQ(Translated(dictionary, "Import"), "Importieren");
    dictionary.Clear();
    EXPECT_TRUE(dictionary.SetLanguage(LanguageFromCode("RUS")));
}

TEST_F(ActiveDictionary, ShowsLettersThatTheSystemCodePageLacksAsItsDefaultCharacter) {
    struct CodePageCase {
        const char* code;
        const char* stored;
        const char* shown;
    };
    const CodePageCase kCases[] = {
        {"DEU", "Gr\xF6\xDF\x65", "Gr\xF6\xDF\x65"},  // the same code page: copied as it is
        {"RUS", kRussianNewProfile, "????? ???????"},
        {"JPN", kJapaneseNewProfile, "????????"},
        {"CSY", "Nov\xFD profil", "Nov\xFD profil"},  // a letter that 1250 and 1252 share
    };
    for (const CodePageCase& c : kCases) {
        TranslationDictionary dictionary;
        dictionary.SetLanguage(LanguageFromCode(c.code));
        dictionary.AddTranslation("New Profile", c.stored);
        EXPECT_EQ(Translated(dictionary, "New Profile"), c.shown) << c.code;
    }
}

// The module's dictionary and the test program's extra one, in the module-wide dictionaries.
class ModuleDictionary : public ActiveDictionary {
protected:
    void SetUp() override {
        ActiveDictionary::SetUp();
        ASSERT_TRUE(LoadDictionaryResource(kModule, IDR_DICTIONARY));
        ASSERT_TRUE(LoadDictionaryResource(kModule, IDR_TEST_EXTRA_DICTIONARY));
    }
    void TearDown() override { SelectLanguage(LanguageFromCode("ENG")); }

    struct Loaded {
        int length;
        std::string text;
    };
    static Loaded Load(UINT id) {
        std::string buffer(256, '#');
        const int length = LoadTranslatedString(kModule, id, buffer.data(), static_cast<int>(buffer.size()));
        return {length, buffer.substr(0, buffer.find('\0'))};
    }
};

TEST_F(ModuleDictionary, TranslatesStringTableTextsIntoTheSelectedLanguage) {
    ASSERT_TRUE(SelectLanguage(LanguageFromCode("deu")));
    const Loaded profile = Load(IDS_NEW_PROFILE);
    EXPECT_EQ(profile.text, "Neues Profil");
    EXPECT_EQ(profile.length, 12);
    EXPECT_EQ(Load(IDS_TEST_ACCELERATOR).text, "Importieren") << "the dictionary holds the text without its '&'";

    const Loaded unit = Load(IDS_KBPS);  // stays English
    EXPECT_EQ(unit.text, "kbps");
    EXPECT_EQ(unit.length, 4);
    EXPECT_EQ(Load(65000).length, 0) << "no such string";

    ASSERT_TRUE(SelectLanguage(LanguageFromCode("RUS")));
    EXPECT_EQ(Load(IDS_NEW_PROFILE).text, "????? ???????");
}

TEST_F(ModuleDictionary, SpeaksEveryLanguageOfTheDictionary) {
    for (const char* code : {"CHS", "CHT", "CSY", "DAN", "DEU", "ELL", "ESL", "ESP", "FIN", "FRA", "HUN", "ITA", "JPN",
                             "KOR", "NLD", "NOR", "PLK", "PTB", "PTG", "RUS", "SKY", "SLV", "SVE", "THA", "TRK"}) {
        EXPECT_TRUE(SelectLanguage(LanguageFromCode(code))) << code;
        EXPECT_NE(Load(IDS_NEW_PROFILE).text, "New Profile") << code;
    }
}

TEST_F(ModuleDictionary, CutsATranslationToTheBuffer) {
    ASSERT_TRUE(SelectLanguage(LanguageFromCode("DEU")));
    const std::string digits = "0123456789";
    std::string whole;
    for (int i = 0; i < 30; ++i) whole += digits;

    const Loaded cut = Load(IDS_TEST_LONG_TEXT);
    EXPECT_EQ(cut.length, 255);
    EXPECT_EQ(cut.text, whole.substr(0, 255));
}

TEST_F(ModuleDictionary, SelectsEnglishAlwaysAndLanguagesWithoutTranslationsNever) {
    ASSERT_TRUE(SelectLanguage(LanguageFromCode("DEU")));
    for (const char* english : {"ENG", "ENU"}) {
        EXPECT_TRUE(SelectLanguage(LanguageFromCode(english)));
        EXPECT_EQ(Load(IDS_NEW_PROFILE).text, "New Profile") << english;
        ASSERT_TRUE(SelectLanguage(LanguageFromCode("DEU")));
    }
    for (const char* untranslated : {"UKR", "HRV", "ARA", "HEB"}) {
        EXPECT_FALSE(SelectLanguage(LanguageFromCode(untranslated))) << untranslated;
        EXPECT_EQ(Load(IDS_NEW_PROFILE).text, "New Profile") << untranslated;
    }
}

TEST_F(ModuleDictionary, RefusesDictionariesThatAreMissingDamagedOrCut) {
    for (UINT id : {IDR_TEST_OVERLONG_KEY, IDR_TEST_CUT_DICTIONARY, IDR_TEST_WRONG_SIGNATURE, 64199}) {
        EXPECT_FALSE(LoadDictionaryResource(kModule, id)) << id;
    }
    EXPECT_TRUE(LoadDictionaryResource(kModule, IDR_DICTIONARY)) << "loading again changes nothing";
}

TEST(MergedDictionaryResource, ReadsAndWritesBackTheModulesDictionaryByteForByte) {
    const HRSRC found = FindResourceA(kModule, MAKEINTRESOURCEA(IDR_DICTIONARY), "dictionary");
    ASSERT_NE(found, nullptr);
    const std::string_view resource(static_cast<const char*>(LockResource(LoadResource(kModule, found))),
                                    SizeofResource(kModule, found));
    MergedDictionary merged;
    ASSERT_EQ(ReadGuarded(merged, resource), std::nullopt);
    EXPECT_EQ(Written(merged), resource);
}

// Every translation must be text in its language's code page as the system knows it, and come back from UTF-16
// unchanged.
TEST(MergedDictionaryResource, HoldsEveryTranslationInItsLanguagesCodePage) {
    const HRSRC found = FindResourceA(kModule, MAKEINTRESOURCEA(IDR_DICTIONARY), "Dictionary");
    ASSERT_NE(found, nullptr);
    std::string_view stream(static_cast<const char*>(LockResource(LoadResource(kModule, found))),
                            SizeofResource(kModule, found));
    const auto take = [&stream](size_t count) {
        const std::string_view taken = stream.substr(0, count);
        stream.remove_prefix(taken.size());
        return taken;
    };
    const auto word = [&take] {
        uint32_t value = 0;
        take(4).copy(reinterpret_cast<char*>(&value), 4);
        return value;
    };
    take(word());  // signature
    word();        // version
    int translations = 0;
    for (uint32_t entries = word(); entries > 0; --entries) {
        const std::string key(take(word()));
        for (uint32_t count = word(); count > 0; --count, ++translations) {
            const std::string code(take(3));
            const std::string text(take(word()));
            const UINT codePage = GetAnsiCodePage(LanguageFromCode(code.c_str()));
            std::wstring wide(text.size(), L'\0');
            wide.resize(MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                            wide.data(), static_cast<int>(wide.size())));
            ASSERT_FALSE(wide.empty()) << code << ": " << key;
            std::string back(text.size() * 2, '\0');
            BOOL lost = FALSE;
            back.resize(WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                            back.data(), static_cast<int>(back.size()), nullptr, &lost));
            EXPECT_FALSE(lost) << code << ": " << key;
            EXPECT_EQ(back, text) << code << ": " << key;
        }
    }
    EXPECT_TRUE(stream.empty());
    EXPECT_GT(translations, 25 * 150);
}

TEST(MergedDictionaryResource, CountsALanguageThatAnEntryHoldsEvenWhenNothingIsStored) {
    MergedDictionary merged;
    ASSERT_EQ(ReadGuarded(merged, StreamBuilder().MergedHead(1).Entry("Normal", "DEU", "Normal").Bytes()),
              std::nullopt);
    TranslationDictionary german;
    EXPECT_TRUE(merged.ExtractLanguage(LanguageFromCode("DEU"), german));
    std::string text;
    EXPECT_FALSE(german.Translate("Normal", text));
    EXPECT_FALSE(merged.ExtractLanguage(LanguageFromCode("FRA"), german));
}

}  // namespace
