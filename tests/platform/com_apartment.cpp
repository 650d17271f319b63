// Every test program that links this runs its tests in a single-threaded apartment, as a host's user-interface
// thread would.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

namespace {

class ComApartment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)); }
    void TearDown() override { CoUninitialize(); }
};

[[maybe_unused]] const auto* const kApartment = ::testing::AddGlobalTestEnvironment(new ComApartment);

}  // namespace
