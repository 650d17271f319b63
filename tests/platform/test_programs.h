// What the Windows tests share: the folder of the program under test, and running the system's own tools there.
#pragma once

#include <windows.h>

#include <string>

namespace test {

// A file in the folder of this test program, where the build puts the DLLs as well.
inline std::wstring BesideThisProgram(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

// Runs a command line and answers its exit code, or -1 when it did not start.
inline DWORD RunAndWait(std::wstring command_line) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return static_cast<DWORD>(-1);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = static_cast<DWORD>(-1);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

inline DWORD Regsvr32(const wchar_t* options, const std::wstring& dll) {
    return RunAndWait(std::wstring(L"regsvr32.exe ") + options + L" \"" + dll + L"\"");
}

// The default value (name null) or a named text value of a key below `root`; empty when it is missing.
inline std::wstring RegistryText(HKEY root, const std::wstring& key, const wchar_t* name = nullptr) {
    wchar_t text[1024];
    DWORD size = sizeof text;
    if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS) return {};
    return text;
}

inline bool RegistryKeyExists(HKEY root, const std::wstring& key) {
    HKEY opened;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
}

inline std::wstring GuidText(const GUID& guid) {
    wchar_t text[40];
    StringFromGUID2(guid, text, 40);
    return text;
}

}  // namespace test
