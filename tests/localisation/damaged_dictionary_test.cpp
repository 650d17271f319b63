#include "localisation/localized_string.h"

#include <gtest/gtest.h>

#include <string>

#include "resources/resource.h"
#include "tests/localisation/user_registry.h"

namespace {

// The program's dictionary holds a whole German entry for "New Profile" and then ends within the next one.
TEST(DamagedDictionary, LeavesEveryTextEnglish) {
    UserRegistry registry;
    registry.SetLanguage("DEU");
    ResetLanguageChoice();
    EXPECT_STREQ(CLocalizedString(IDS_NEW_PROFILE), "New Profile");
    EXPECT_STREQ(CLocalizedString(IDS_NO_DESCRIPTION), "No description");

    InitTranslation("DEU");
    EXPECT_STREQ(CLocalizedString(IDS_NEW_PROFILE), "New Profile");
    EXPECT_EQ(std::wstring(CurrentLanguageCode()), L"ENG");
}

}  // namespace
