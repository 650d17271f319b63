// Every test program that links this runs its tests in a single-threaded apartment, as a host's user-interface
// thread would.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

namespace {

class ComApartment : public ::testing::Environment {
public:
    // S_FALSE: another environment of the program entered the same apartment first; each leaves it once.
    void SetUp() override {
        const HRESULT entered = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ASSERT_TRUE(entered == S_OK || entered == S_FALSE) << entered;
    }
    void TearDown() override { CoUninitialize(); }
};

[[maybe_unused]] const auto* const kApartment = ::testing::AddGlobalTestEnvironment(new ComApartment);

}  // namespace
