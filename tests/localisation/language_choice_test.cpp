#include "localisation/localized_string.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "resources/resource.h"
#include "tests/localisation/user_registry.h"

namespace {

std::string Text(UINT id) { return CLocalizedString(id).c_str(); }

std::string CurrentCode() {
    const std::wstring code = CurrentLanguageCode();
    return std::string(code.begin(), code.end());
}

// Wide texts, to hold a translation against whatever the system's code page makes of it.
std::wstring Wide(const std::string& text) {
    std::wstring wide(text.size(), L'\0');
    wide.resize(MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                    static_cast<int>(wide.size())));
    return wide;
}

class LanguageChoice : public testing::Test {
protected:
    void TearDown() override {
        m_registry.RemoveLanguage();
        InitTranslation("ENG");
    }

    UserRegistry m_registry;
};

struct ChoiceCase {
    const char* what;
    const char* argument;
    std::optional<std::string> registry;  // none: no value
    const char* newProfile;               // string 223 afterwards
    const char* code;                     // the current-language code afterwards
};

// The system of these cases is American English, so the last attempt always selects English.
TEST_F(LanguageChoice, TriesTheArgumentThenTheUsersSettingThenTheSystemLanguage) {
    ASSERT_EQ(GetSystemDefaultLangID(), 0x0409);
    const ChoiceCase kCases[] = {
        {"the first of the user's languages, spelt as written", nullptr, "deu,FRA", "Neues Profil", "deu"},
        {"a user's language without translations", nullptr, "UKR", "New Profile", "ENG"},
        {"a setting that begins with a comma", nullptr, ",DEU", "New Profile", "ENG"},
        {"a setting that is no code", nullptr, "German", "New Profile", "ENG"},
        {"no setting", nullptr, std::nullopt, "New Profile", "ENG"},
        {"the argument before the setting", "RUS", "DEU", "????? ???????", "RUS"},
        {"an argument that is no code", "XYZ", "DEU", "Neues Profil", "DEU"},
        {"an argument without translations", "HEB", "Deu", "Neues Profil", "Deu"},
        {"an argument in lower case", "deu", std::nullopt, "Neues Profil", "deu"},
        {"English by argument", "ENU", "DEU", "New Profile", "ENU"},
    };
    for (const ChoiceCase& c : kCases) {
        if (c.registry) {
            m_registry.SetLanguage(*c.registry);
        } else {
            m_registry.RemoveLanguage();
        }
        InitTranslation(c.argument);
        EXPECT_EQ(Text(IDS_NEW_PROFILE), c.newProfile) << c.what;
        EXPECT_EQ(CurrentCode(), c.code) << c.what;
    }
}

TEST_F(LanguageChoice, SkipsASettingThatIsNoText) {
    m_registry.SetLanguageNumber(0x0407);
    InitTranslation("DEU");
    InitTranslation(nullptr);
    EXPECT_EQ(Text(IDS_NEW_PROFILE), "New Profile");
    EXPECT_EQ(CurrentCode(), "ENG");
}

TEST_F(LanguageChoice, TheFirstTextChoosesFromTheUsersSetting) {
    m_registry.SetLanguage("DEU");
    ResetLanguageChoice();
    EXPECT_EQ(Text(IDS_NO_DESCRIPTION), "Keine Beschreibung");
    EXPECT_EQ(CurrentCode(), "DEU");

    m_registry.SetLanguage("RUS");
    EXPECT_EQ(Text(IDS_NO_DESCRIPTION), "Keine Beschreibung") << "later texts choose nothing";
}

// A host that sets the language before any text is shown keeps it.
TEST_F(LanguageChoice, AnExplicitChoiceCountsAsTheFirst) {
    m_registry.SetLanguage("RUS");
    ResetLanguageChoice();
    InitTranslation("DEU");
    EXPECT_EQ(Text(IDS_NEW_PROFILE), "Neues Profil");
    EXPECT_EQ(CurrentCode(), "DEU");
}

TEST_F(LanguageChoice, GivesTheEmptyTextForAStringThatDoesNotExist) {
    InitTranslation("DEU");
    EXPECT_EQ(Text(65000), "");
    InitTranslation("ENG");
    EXPECT_EQ(Text(65000), "");
}

// Run with the system locale de_DE.
TEST(OnGermanSystem, TakesTheSystemLanguageButReportsEnglish) {
    ASSERT_EQ(GetSystemDefaultLangID(), 0x0407);
    UserRegistry registry;
    InitTranslation(nullptr);
    EXPECT_EQ(Text(IDS_NEW_PROFILE), "Neues Profil");
    EXPECT_EQ(CurrentCode(), "ENG");
}

// Run with the system locale ru_RU.
TEST(OnRussianSystem, ShowsRussianInTheSystemCodePage) {
    ASSERT_EQ(GetACP(), 1251u);
    UserRegistry registry;
    InitTranslation(nullptr);
    EXPECT_EQ(Wide(Text(IDS_NEW_PROFILE)), L"Новый профиль");
    EXPECT_EQ(Wide(Text(IDS_TREE_ASPECT_RATIO)), L"Пропорции");
    EXPECT_EQ(CurrentCode(), "ENG");
    InitTranslation("DEU");
    // The Cyrillic code page has no a-umlaut; the conversion takes the nearest letter that it has.
    EXPECT_EQ(Wide(Text(IDS_TREE_COMPATIBILITY)), L"Kompatibilitat");
}

// Run with the system locale ja_JP.
TEST(OnJapaneseSystem, ShowsDoubleByteTextsFromTheirOwnCodePages) {
    ASSERT_EQ(GetACP(), 932u);
    UserRegistry registry;
    InitTranslation(nullptr);
    EXPECT_EQ(Wide(Text(IDS_NEW_PROFILE)), L"新規プロファイル");
    // Simplified Chinese is stored in code page 936; these characters exist in 932 too.
    InitTranslation("CHS");
    EXPECT_EQ(Wide(Text(IDS_NEW_PROFILE)), L"新配置文件");
}

// Run with the system locale uk_UA, a language that the dictionary lacks.
TEST(OnUkrainianSystem, SwitchesTranslationOffButKeepsTheLastCode) {
    ASSERT_EQ(GetSystemDefaultLangID(), 0x0422);
    UserRegistry registry;
    InitTranslation("DEU");
    ASSERT_EQ(CurrentCode(), "DEU");
    InitTranslation(nullptr);
    EXPECT_EQ(Text(IDS_NEW_PROFILE), "New Profile");
    EXPECT_EQ(CurrentCode(), "DEU");
}

}  // namespace
