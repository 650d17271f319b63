// A store in a user's folder whose name no ANSI code page holds, saved and opened again in the tree's own prefix
// under the system locale that the Windows programs of the tests run in, as a user with such a name would on Windows.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/com_ptr.h"
#include "profiles/profile_interfaces.h"
#include "resources/type_library.h"

namespace {

using platform::ComPtr;

ComPtr<IEnumProfiles> NewCollection() {
    ComPtr<IEnumProfiles> profiles;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_EnumProfiles, nullptr, CLSCTX_INPROC_SERVER, IID_IEnumProfiles,
                                     reinterpret_cast<void**>(profiles.GetAddressOf())));
    return profiles;
}

HRESULT Call(IEnumProfiles* profiles, HRESULT (STDMETHODCALLTYPE IEnumProfiles::*method)(BSTR),
             const std::wstring& path) {
    BSTR text = SysAllocString(path.c_str());
    const HRESULT result = (profiles->*method)(text);
    SysFreeString(text);
    return result;
}

std::wstring NameAt(IEnumProfiles* profiles, LONG index) {
    ComPtr<IProfile> profile;
    BSTR name = nullptr;
    if (SUCCEEDED(profiles->get_Profile(index, profile.GetAddressOf()))) profile->get_name(&name);
    std::wstring text = name ? name : L"";
    SysFreeString(name);
    return text;
}

// The user's application-data folder with a folder of its own below it, removed with what it holds at the end.
class UserFolder {
public:
    explicit UserFolder(const wchar_t* name) {
        wchar_t data[MAX_PATH] = {};
        EXPECT_EQ(S_OK, SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, data));
        path = std::wstring(data) + L"\\" + name;
        RemoveStore();
        EXPECT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << GetLastError();
    }
    ~UserFolder() { RemoveStore(); }
    UserFolder(const UserFolder&) = delete;
    UserFolder& operator=(const UserFolder&) = delete;

    std::wstring File(const wchar_t* name) const { return path + L"\\" + name; }

    std::wstring path;

private:
    void RemoveStore() {
        DeleteFileW(File(L"VexaDigital_v101.xml").c_str());
        RemoveDirectoryW(path.c_str());
    }
};

TEST(StoreInAUsersFolder, IsSavedAndOpenedWhenTheFolderNameIsOutsideEveryAnsiCodePage) {
    // Latin and Cyrillic letters together: no single ANSI code page holds both.
    UserFolder folder(L"Am\u00e9lie \u0416\u0443\u043a\u043e\u0432\u0430");
    const std::wstring store = folder.File(L"VexaDigital_v101.xml");

    auto profiles = NewCollection();
    ASSERT_TRUE(profiles);
    ComPtr<IProfile> first;
    ASSERT_EQ(S_OK, profiles->get_Profile(0, first.GetAddressOf()));
    const wchar_t* renamed = L"Caf\u00e9 \u0424\u0438\u043b\u044c\u043c";
    BSTR name = SysAllocString(renamed);
    first->put_name(name);
    SysFreeString(name);
    // Two entries, so that a store that was not read (and so the templates) cannot pass for it.
    LONG count = 0;
    profiles->get_count(&count);
    for (; count > 2; --count) ASSERT_EQ(S_OK, profiles->Remove(count - 1));

    ASSERT_EQ(S_OK, Call(profiles.Get(), &IEnumProfiles::Save, store));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(store.c_str())) << "no store in the folder";

    auto again = NewCollection();
    ASSERT_EQ(S_OK, Call(again.Get(), &IEnumProfiles::Open, store));
    LONG read = 0;
    again->get_count(&read);
    EXPECT_EQ(2, read);
    EXPECT_EQ(renamed, NameAt(again.Get(), 0));
}

}  // namespace
