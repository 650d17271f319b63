// The fixture of the tests that hold the sample server's objects against the system's COM.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include "platform/com_ptr.h"
#include "tests/platform/sample/sample.h"
#include "tests/platform/test_programs.h"

namespace test {

// The sample DLL, loaded directly so that the tests can ask its exports whether it may be unloaded.
class SampleServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_library = LoadLibraryW(test::BesideThisProgram(L"platform_sample.dll").c_str());
        ASSERT_NE(nullptr, s_library);
        s_get_class_object = reinterpret_cast<decltype(&DllGetClassObject)>(
            reinterpret_cast<void*>(GetProcAddress(s_library, "DllGetClassObject")));
        s_can_unload_now = reinterpret_cast<decltype(&DllCanUnloadNow)>(
            reinterpret_cast<void*>(GetProcAddress(s_library, "DllCanUnloadNow")));
        ASSERT_TRUE(s_get_class_object && s_can_unload_now);
    }

    void TearDown() override { EXPECT_EQ(S_OK, s_can_unload_now()) << "an object or a lock outlived its test"; }

    static platform::ComPtr<IClassFactory> Factory(REFCLSID clsid = CLSID_Sample) {
        platform::ComPtr<IClassFactory> factory;
        EXPECT_EQ(S_OK, s_get_class_object(clsid, IID_IClassFactory, &factory));
        return factory;
    }

    static platform::ComPtr<ISample> NewSample() {
        platform::ComPtr<ISample> sample;
        EXPECT_EQ(S_OK, Factory()->CreateInstance(nullptr, IID_ISample, &sample));
        return sample;
    }

    static inline HMODULE s_library = nullptr;
    static inline decltype(&DllGetClassObject) s_get_class_object = nullptr;
    static inline decltype(&DllCanUnloadNow) s_can_unload_now = nullptr;
};

}  // namespace test
