// The system's regsvr32 registers and unregisters a server built on the platform, with the product's own script.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include "platform/com_ptr.h"
#include "tests/platform/sample/sample.h"
#include "tests/platform/test_programs.h"

namespace {

const std::wstring kClassKey = L"CLSID\\" + test::GuidText(CLSID_Sample);

std::wstring ModulePathOf(const std::wstring& dll) {
    HMODULE module = LoadLibraryW(dll.c_str());
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    FreeLibrary(module);
    return path;
}

TEST(Registration, Regsvr32WritesTheClassKeysAndTypeLibraryAndRemovesThem) {
    std::wstring dll = test::BesideThisProgram(L"platform_sample.dll");
    ASSERT_EQ(0u, test::Regsvr32(L"/s", dll));

    EXPECT_EQ(L"Sample Class", test::RegistryText(HKEY_CLASSES_ROOT, L"QuovSample.Test.Sample.1"));
    EXPECT_EQ(test::GuidText(CLSID_Sample), test::RegistryText(HKEY_CLASSES_ROOT, L"QuovSample.Test.Sample.1\\CLSID"));
    EXPECT_EQ(L"QuovSample.Test.Sample.1", test::RegistryText(HKEY_CLASSES_ROOT, L"QuovSample.Test.Sample\\CurVer"));
    EXPECT_EQ(L"Sample Class", test::RegistryText(HKEY_CLASSES_ROOT, kClassKey));
    EXPECT_EQ(L"QuovSample.Test.Sample.1", test::RegistryText(HKEY_CLASSES_ROOT, kClassKey + L"\\ProgID"));
    EXPECT_EQ(L"QuovSample.Test.Sample",
              test::RegistryText(HKEY_CLASSES_ROOT, kClassKey + L"\\VersionIndependentProgID"));
    EXPECT_TRUE(test::RegistryKeyExists(HKEY_CLASSES_ROOT, kClassKey + L"\\Programmable"));
    EXPECT_EQ(0, _wcsicmp(ModulePathOf(dll).c_str(),
                          test::RegistryText(HKEY_CLASSES_ROOT, kClassKey + L"\\InprocServer32").c_str()));
    EXPECT_EQ(L"Apartment", test::RegistryText(HKEY_CLASSES_ROOT, kClassKey + L"\\InprocServer32", L"ThreadingModel"));
    EXPECT_EQ(test::GuidText(LIBID_QuovSampleLib), test::RegistryText(HKEY_CLASSES_ROOT, kClassKey + L"\\TypeLib"));

    // What the system makes of it: the ProgID leads to the class, the class to an object, the library loads.
    CLSID found{};
    EXPECT_EQ(S_OK, CLSIDFromProgID(L"QuovSample.Test.Sample", &found));
    EXPECT_EQ(CLSID_Sample, found);
    platform::ComPtr<ISample> sample;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_Sample, nullptr, CLSCTX_INPROC_SERVER, IID_ISample, &sample));
    sample.Reset();
    platform::ComPtr<ITypeLib> library;
    EXPECT_EQ(S_OK, LoadRegTypeLib(LIBID_QuovSampleLib, 1, 0, 0, &library));
    library.Reset();
    CoFreeUnusedLibraries();

    ASSERT_EQ(0u, test::Regsvr32(L"/u /s", dll));
    EXPECT_FALSE(test::RegistryKeyExists(HKEY_CLASSES_ROOT, kClassKey));
    EXPECT_FALSE(test::RegistryKeyExists(HKEY_CLASSES_ROOT, L"QuovSample.Test.Sample"));
    EXPECT_FALSE(test::RegistryKeyExists(HKEY_CLASSES_ROOT, L"QuovSample.Test.Sample.1"));
    EXPECT_FALSE(test::RegistryKeyExists(HKEY_CLASSES_ROOT, L"QuovSample.Test.Refusing"));
    EXPECT_TRUE(test::RegistryKeyExists(HKEY_CLASSES_ROOT, L"CLSID"));
    EXPECT_NE(S_OK, LoadRegTypeLib(LIBID_QuovSampleLib, 1, 0, 0, &library));
}

}  // namespace
