// A process whose log component cannot be created stops trying after the first report.
#include <windows.h>

#include <gtest/gtest.h>

#include "module/log/check_hresult.h"
#include "module/log/log_client.h"
#include "tests/module/log/fake_log_component.h"

namespace {

TEST(LoggingOff, StaysOffAfterTheFirstFailedCreation) {
    // Nothing answers for the component yet.
    EXPECT_TRUE(CheckHResult(".\\Profile.cpp", 317, E_FAIL));

    test::FakeLogComponent log;
    EXPECT_TRUE(CheckHResult(".\\Profile.cpp", 317, E_FAIL));
    CLogClient client(".\\ProfileVerify.cpp", 227, kReportLevel);
    EXPECT_FALSE(client.IsConnected());
    TraceFormat(client, "%s", "never sent");
    EXPECT_EQ(0, test::FakeLogComponent::created);
    EXPECT_TRUE(test::FakeLogComponent::entries.empty());
}

}  // namespace
