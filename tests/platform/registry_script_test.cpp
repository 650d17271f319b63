// Registration scripts applied to the system's registry, below a key of the current user that the test owns.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/registry_script.h"
#include "tests/platform/test_programs.h"

namespace {

const std::wstring kRoot = L"Software\\QuovGuiTests\\RegistryScript";

class RegistryScript : public ::testing::Test {
protected:
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kRoot.c_str()); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kRoot.c_str()); }

    static HRESULT Apply(const std::wstring& keys, bool registering, const std::wstring& name = L"Name") {
        const platform::ScriptReplacement replacements[] = {{L"ROOT", kRoot}, {L"NAME", name}};
        return platform::ApplyRegistryScript(L"HKCU { NoRemove '%ROOT%' { " + keys + L" } }", replacements,
                                             registering);
    }

    static std::wstring Text(const std::wstring& key, const wchar_t* name = nullptr) {
        return test::RegistryText(HKEY_CURRENT_USER, kRoot + L"\\" + key, name);
    }
    static bool Exists(const std::wstring& key) { return test::RegistryKeyExists(HKEY_CURRENT_USER, kRoot + key); }

    static void AddForeignKey(const std::wstring& key) {
        HKEY created;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, (kRoot + L"\\" + key).c_str(), 0, nullptr, 0,
                                                 KEY_WRITE, nullptr, &created, nullptr));
        RegCloseKey(created);
    }
};

TEST_F(RegistryScript, WritesKeysDefaultsAndValuesAndRemovesThem) {
    const std::wstring keys =
        L"Plain = s 'plain text' { Inner = s 'inner' val Count = d 42 val Kind = s '%NAME%' } "
        L"ForceRemove Forced { Leaf }";
    ASSERT_EQ(S_OK, Apply(keys, true));
    EXPECT_EQ(L"plain text", Text(L"Plain"));
    EXPECT_EQ(L"inner", Text(L"Plain\\Inner"));
    EXPECT_EQ(L"Name", Text(L"Plain", L"Kind"));
    DWORD count = 0, size = sizeof count;
    EXPECT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, (kRoot + L"\\Plain").c_str(), L"Count", RRF_RT_DWORD,
                                          nullptr, &count, &size));
    EXPECT_EQ(42u, count);
    EXPECT_TRUE(Exists(L"\\Forced\\Leaf"));

    ASSERT_EQ(S_OK, Apply(keys, false));
    EXPECT_FALSE(Exists(L"\\Plain"));
    EXPECT_FALSE(Exists(L"\\Forced"));
    EXPECT_TRUE(Exists(L"")) << "NoRemove keeps its key";
}

TEST_F(RegistryScript, ForceRemoveClearsWhatOthersAddedButAPlainKeyKeepsIt) {
    AddForeignKey(L"Forced\\Stale");
    AddForeignKey(L"Plain\\Foreign");
    const std::wstring keys = L"ForceRemove Forced { Fresh } Plain { Ours }";
    ASSERT_EQ(S_OK, Apply(keys, true));
    EXPECT_FALSE(Exists(L"\\Forced\\Stale"));
    EXPECT_TRUE(Exists(L"\\Forced\\Fresh"));

    ASSERT_EQ(S_OK, Apply(keys, false));
    EXPECT_FALSE(Exists(L"\\Plain\\Ours"));
    EXPECT_TRUE(Exists(L"\\Plain\\Foreign")) << "a key that holds someone else's subkey stays";
}

TEST_F(RegistryScript, TakesReplacedTextAsTextNeverAsScript) {
    const std::wstring hostile = L"x' } Evil { '";
    ASSERT_EQ(S_OK, Apply(L"Key = s '%NAME%' { val '%NAME%' = s '100%%' }", true, hostile));
    EXPECT_EQ(hostile, Text(L"Key"));
    EXPECT_EQ(L"100%", Text(L"Key", hostile.c_str()));
    EXPECT_FALSE(Exists(L"\\Evil"));
}

TEST_F(RegistryScript, RefusesAMalformedScriptBeforeWritingAnything) {
    const wchar_t* kMalformed[] = {
        L"Written Unclosed {",       L"Written = s 'unterminated",    L"Written = s '%UNKNOWN%'",
        L"Written = x 'wrong type'", L"Written { val Bad = d 12ab }", L"Written } }",
    };
    for (const wchar_t* keys : kMalformed) {
        EXPECT_EQ(E_INVALIDARG, Apply(keys, true)) << keys;
        EXPECT_FALSE(Exists(L"\\Written")) << keys;
    }
}

}  // namespace
