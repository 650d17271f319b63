// The classes that QuovGui.dll serves, created through the system's COM from the registered module.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include "platform/com_ptr.h"
#include "resources/type_library.h"
#include "tests/platform/outer_object.h"
#include "tests/platform/test_programs.h"

using platform::ComPtr;

namespace {

const CLSID* const kClasses[] = {
    &CLSID_Profile,          &CLSID_EnumProfiles,      &CLSID_VideoProfilesPage, &CLSID_CVexaDigitalAboutPage,
    &CLSID_MuxerChapterPage, &CLSID_ProfilePage,       &CLSID_VideoDynCtlPage,   &CLSID_DynCtlPage,
    &CLSID_MuxerDynCtrl,     &CLSID_BitrateCalculator,
};

// {0000033A-0000-0000-C000-000000000046}, the system's free-threaded marshaler.
constexpr CLSID kFreeThreadedMarshaler = {0x33A, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

CLSID UnmarshalClass(IUnknown* object) {
    ComPtr<IMarshal> marshal;
    CLSID unmarshaler{};
    if (SUCCEEDED(object->QueryInterface(IID_PPV_ARGS(&marshal)))) {
        marshal->GetUnmarshalClass(IID_IUnknown, object, MSHCTX_INPROC, nullptr, MSHLFLAGS_NORMAL, &unmarshaler);
    }
    return unmarshaler;
}

// Classes come into the object map as they are built; every class that the module registers is held here.
TEST(QuovGui, CreatesEachClassPlainAndAggregatedWithTheFreeThreadedMarshaler) {
    int served = 0;
    for (const CLSID* clsid : kClasses) {
        const std::wstring name = test::GuidText(*clsid);
        ComPtr<IUnknown> plain;
        HRESULT created = CoCreateInstance(*clsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&plain));
        if (created == REGDB_E_CLASSNOTREG) continue;
        ASSERT_EQ(S_OK, created) << name;
        ++served;
        EXPECT_EQ(kFreeThreadedMarshaler, UnmarshalClass(plain.Get())) << name;

        test::Outer outer;
        ASSERT_EQ(S_OK, CoCreateInstance(*clsid, &outer, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&outer.inner))) << name;
        ComPtr<IMarshal> marshal;
        ASSERT_EQ(S_OK, outer.QueryInterface(IID_IMarshal, &marshal)) << name;
        ComPtr<IUnknown> identity;
        marshal->QueryInterface(IID_PPV_ARGS(&identity));
        EXPECT_EQ(static_cast<IUnknown*>(&outer), identity.Get()) << name;
        identity.Reset();
        marshal.Reset();
        EXPECT_EQ(1u, outer.references) << name;
        outer.inner.Reset();
    }
    EXPECT_GE(served, 1);
}

TEST(QuovGui, MayUnloadOnlyOnceEveryObjectAndLockIsGone) {
    HMODULE module = LoadLibraryW(test::BesideThisProgram(L"QuovGui.dll").c_str());
    ASSERT_NE(nullptr, module);
    auto get_class_object = reinterpret_cast<decltype(&DllGetClassObject)>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    auto can_unload_now = reinterpret_cast<decltype(&DllCanUnloadNow)>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    for (const CLSID* clsid : kClasses) {
        ComPtr<IClassFactory> factory;
        if (get_class_object(*clsid, IID_PPV_ARGS(&factory)) != S_OK) continue;
        const std::wstring name = test::GuidText(*clsid);
        ComPtr<IClassFactory> again;
        get_class_object(*clsid, IID_PPV_ARGS(&again));
        EXPECT_EQ(factory.Get(), again.Get()) << name;

        ComPtr<IUnknown> object;
        ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_PPV_ARGS(&object))) << name;
        EXPECT_EQ(S_FALSE, can_unload_now()) << name;
        object.Reset();
        factory->LockServer(TRUE);
        EXPECT_EQ(S_FALSE, can_unload_now()) << name;
        factory->LockServer(FALSE);
        EXPECT_EQ(S_OK, can_unload_now()) << name;
    }
    FreeLibrary(module);
}

}  // namespace
