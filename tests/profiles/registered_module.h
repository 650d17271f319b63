// What the profile tests share: the module registered in the test's prefix, a log component that records the reports,
// and small helpers to create and query the module's objects.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "profiles/profile_interfaces.h"
#include "resources/type_library.h"

namespace test {

using platform::ComPtr;

// One report that reached the log component.
struct LogReport {
    std::wstring message, file;
    LONG line, level;
};

// The reports since the program started, in order.
std::vector<LogReport>& LogReports();

template <class Interface>
ComPtr<Interface> Create(REFCLSID clsid, REFIID iid) {
    ComPtr<Interface> object;
    EXPECT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid,
                                     reinterpret_cast<void**>(object.GetAddressOf())));
    return object;
}

template <class Interface>
ComPtr<Interface> As(IUnknown* object, REFIID iid) {
    ComPtr<Interface> result;
    if (object) object->QueryInterface(iid, reinterpret_cast<void**>(result.GetAddressOf()));
    return result;
}

// Entry `index` of a new collection.
ComPtr<IProfile> TemplateProfile(LONG index);

std::wstring Text(BSTR text);
std::wstring NameOf(IProfile* profile);

// A file in a fresh folder of its own under the prefix's temporary folder.
std::wstring TemporaryFile(const wchar_t* name);

// A file's bytes, written whole or read whole (empty when it cannot be read).
void WriteFile(const std::wstring& path, const std::string& bytes);
std::string ReadFile(const std::wstring& path);

}  // namespace test
