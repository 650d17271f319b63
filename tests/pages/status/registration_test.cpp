// All ten classes of the module in a prefix of their own: registered, created by their ProgIDs plain and
// aggregated, and gone from the registry once the module is unregistered.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/com_ptr.h"
#include "tests/platform/outer_object.h"
#include "tests/platform/test_programs.h"

namespace {

using platform::ComPtr;

// Registering and unregistering both take this one path, so they act on the same file.
const std::wstring kModule = test::BesideThisProgram(L"QuovGui.dll");

constexpr const wchar_t* kClasses[] = {
    L"Profile",     L"EnumProfiles",    L"VideoProfilesPage", L"CVexaDigitalAboutPage", L"MuxerChapterPage",
    L"ProfilePage", L"VideoDynCtlPage", L"DynCtlPage",        L"MuxerDynCtrl",          L"BitrateCalculator"};

// Gives the ProgID without a version, such as "VexaDigitalVideoEncoderUI.Vexa.Profile"; callers
// append ".1" for the versioned one.
std::wstring ProgId(const wchar_t* name) { return std::wstring(L"VexaDigitalVideoEncoderUI.Vexa.") + name; }

TEST(QuovGuiRegistration, ServesEveryClassByItsProgIdUntilUnregistered) {
    ASSERT_EQ(0u, test::Regsvr32(L"/s", kModule));
    // The class keys are kept for the checks after unregistering, when the ProgIDs can no longer
    // be resolved to a CLSID.
    std::wstring clsid_keys[std::size(kClasses)];
    for (size_t i = 0; i < std::size(kClasses); ++i) {
        const wchar_t* name = kClasses[i];
        CLSID clsid{};
        ASSERT_EQ(S_OK, CLSIDFromProgID(ProgId(name).c_str(), &clsid)) << name;
        clsid_keys[i] = L"CLSID\\" + test::GuidText(clsid);
        EXPECT_EQ(ProgId(name) + L".1", test::RegistryText(HKEY_CLASSES_ROOT, clsid_keys[i] + L"\\ProgID")) << name;

        ComPtr<IUnknown> plain;
        EXPECT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                         reinterpret_cast<void**>(plain.GetAddressOf())))
            << name;
        // Declared inside the loop, so every class gets a fresh outer object whose count can be
        // compared with 1.
        test::Outer outer;
        EXPECT_EQ(S_OK, CoCreateInstance(clsid, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                         reinterpret_cast<void**>(outer.inner.GetAddressOf())))
            << name;
        // An aggregated object asked for anything but IUnknown is refused.
        ComPtr<IUnknown> wrong;
        EXPECT_EQ(CLASS_E_NOAGGREGATION, CoCreateInstance(clsid, &outer, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                                          reinterpret_cast<void**>(wrong.GetAddressOf())))
            << name;
        // The inner object has to go before the count is read. Back at 1, the outer object shows
        // that the aggregated one kept no reference to it.
        outer.inner.Reset();
        EXPECT_EQ(1u, outer.references) << name;
    }
    // Lets COM unload libraries that no object uses any more, before the module is unregistered.
    CoFreeUnusedLibraries();

    ASSERT_EQ(0u, test::Regsvr32(L"/u /s", kModule));
    for (size_t i = 0; i < std::size(kClasses); ++i) {
        EXPECT_FALSE(test::RegistryKeyExists(HKEY_CLASSES_ROOT, clsid_keys[i])) << kClasses[i];
        EXPECT_FALSE(test::RegistryKeyExists(HKEY_CLASSES_ROOT, ProgId(kClasses[i]))) << kClasses[i];
        EXPECT_FALSE(test::RegistryKeyExists(HKEY_CLASSES_ROOT, ProgId(kClasses[i]) + L".1")) << kClasses[i];
    }
    // Unregistering must remove the module's own keys and leave the shared CLSID root standing.
    EXPECT_TRUE(test::RegistryKeyExists(HKEY_CLASSES_ROOT, L"CLSID"));
}

}  // namespace
