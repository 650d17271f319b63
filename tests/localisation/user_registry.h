// A private stand-in for the current user's registry hive, so that tests can set the user's language without
// touching the real one or each other's.
#pragma once

#include <windows.h>

#include <string>

class UserRegistry {
public:
    UserRegistry() {
        m_path = std::string(kParent) + "\\" + std::to_string(GetCurrentProcessId());
        RegCreateKeyExA(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_root, nullptr);
        RegOverridePredefKey(HKEY_CURRENT_USER, m_root);
    }
    ~UserRegistry() {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegCloseKey(m_root);
        RegDeleteTreeA(HKEY_CURRENT_USER, m_path.c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, kParent);  // only once no other test program uses it
    }
    UserRegistry(const UserRegistry&) = delete;
    UserRegistry& operator=(const UserRegistry&) = delete;

    void SetLanguage(const std::string& value) { Set(REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1)); }
    void SetLanguageNumber(DWORD value) { Set(REG_DWORD, &value, sizeof value); }
    void RemoveLanguage() { RegDeleteTreeA(m_root, "Software\\Tarve"); }

private:
    static constexpr const char* kParent = "Software\\QuovGuiTests";

    void Set(DWORD type, const void* data, DWORD size) {
        HKEY key;
        RegCreateKeyExA(m_root, "Software\\Tarve\\Shared", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
        RegSetValueExA(key, "Language", 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(key);
    }

    std::string m_path;
    HKEY m_root = nullptr;
};
