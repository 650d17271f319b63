// CheckHResult and TraceFormat as the log component receives them.
#include <windows.h>
#include <errors.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "module/log/check_hresult.h"
#include "module/log/log_client.h"
#include "tests/module/log/fake_log_component.h"

namespace {

class Logging : public ::testing::Test {
protected:
    test::FakeLogComponent log;
};

std::wstring SystemText(HRESULT code) {
    char text[160] = {};
    AMGetErrorTextA(code, text, sizeof text);
    return std::wstring(text, text + strlen(text));
}

TEST_F(Logging, LeavesSuccessCodesUnreported) {
    for (HRESULT code : {S_OK, S_FALSE, static_cast<HRESULT>(0x7FFFFFFF)}) {
        EXPECT_FALSE(CheckHResult(".\\Profile.cpp", 317, code)) << code;
    }
    EXPECT_EQ(0, test::FakeLogComponent::created);
    EXPECT_TRUE(test::FakeLogComponent::entries.empty());
}

TEST_F(Logging, ReportsAFailureWithItsTextFileLineAndLevel) {
    ASSERT_FALSE(SystemText(E_FAIL).empty());
    EXPECT_TRUE(CheckHResult(".\\EnumProfiles.cpp", 737, E_FAIL));
    EXPECT_TRUE(CheckHResult(".\\VexaDigitalVideoEncoderUI.cpp", 130, E_NOINTERFACE));

    ASSERT_EQ(2u, test::FakeLogComponent::entries.size());
    const test::LogEntry& first = test::FakeLogComponent::entries[0];
    EXPECT_EQ(SystemText(E_FAIL) + L"(0x80004005)", first.message);
    EXPECT_EQ(L".\\EnumProfiles.cpp", first.file);
    EXPECT_EQ(737, first.line);
    EXPECT_EQ(5, first.level);
    EXPECT_EQ(SystemText(E_NOINTERFACE) + L"(0x80004002)", test::FakeLogComponent::entries[1].message);
    EXPECT_EQ(130, test::FakeLogComponent::entries[1].line);

    // Each report has a component instance of its own, released with it.
    EXPECT_EQ(2, test::FakeLogComponent::created);
    EXPECT_EQ(0, test::FakeLogComponent::alive);
}

TEST_F(Logging, TraceFormatCutsLongMessagesTo1023Characters) {
    const std::string long_text(2000, 'x');
    {
        CLogClient client(nullptr, 206, kReportLevel);
        TraceFormat(client, "%zu of %s", sizeof(std::uint32_t) - 1, "four");
        TraceFormat(client, "%s", long_text.c_str());
        EXPECT_EQ(1, test::FakeLogComponent::alive) << "one instance serves the client's messages";
    }
    ASSERT_EQ(2u, test::FakeLogComponent::entries.size());
    EXPECT_EQ(L"3 of four", test::FakeLogComponent::entries[0].message);
    EXPECT_FALSE(test::FakeLogComponent::entries[0].file_given);
    EXPECT_EQ(std::wstring(1023, L'x'), test::FakeLogComponent::entries[1].message);
    EXPECT_EQ(0, test::FakeLogComponent::alive);
}

TEST_F(Logging, ReportsNothingForAZeroCode) {
    CLogClient client(".\\Profile.cpp", 1, kReportLevel);
    client.Report(S_OK);
    EXPECT_TRUE(test::FakeLogComponent::entries.empty());
}

}  // namespace
