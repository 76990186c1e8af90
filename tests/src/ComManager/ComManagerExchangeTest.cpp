#include "ComManagerFixture.h"

#include "ConfigurationParams.h"
#include "ZANCommandCodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;
using namespace std::chrono_literals;

struct FlagsRow {
    u32 revision;
    Link link;
    u8 full;        // getVariable
    u8 noMirroring; // getSessionState
    u8 tokenOnly;   // getBootVariable
};

std::string flagsName(const ::testing::TestParamInfo<FlagsRow> &info)
{
    return "Revision" + std::to_string(info.param.revision) + linkText(info.param.link);
}

class HeaderFlagsTest : public ::testing::TestWithParam<FlagsRow>, public ComManagerFixture {};

TEST_P(HeaderFlagsTest, EachHeaderClassTakesItsFlagsFromTheRevisionAndTheLink)
{
    const FlagsRow &row = GetParam();
    setRevision(row.revision);
    ASSERT_TRUE(connect(row.link));
    forget();
    u32 value = 0;
    u8 state = 0;
    ASSERT_TRUE(manager.getVariable(16, 16, &value));
    ASSERT_TRUE(manager.getSessionState(&state, 0));
    ASSERT_TRUE(manager.getBootVariable(1, 0, 1, &value));
    const std::vector<ZANPacket> requests = controller.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].flags, row.full);
    EXPECT_EQ(requests[1].flags, row.noMirroring);
    EXPECT_EQ(requests[2].flags, row.tokenOnly);
    // One attempt each: the engine stamps each try with the next number, so the numbers step by two.
    EXPECT_EQ(static_cast<u8>(requests[1].seq - requests[0].seq), 2);
    EXPECT_EQ(static_cast<u8>(requests[2].seq - requests[1].seq), 2);
}

INSTANTIATE_TEST_SUITE_P(Revisions, HeaderFlagsTest,
                         ::testing::Values(FlagsRow{21, Link::Cp2130, 1, 0, 0}, FlagsRow{22, Link::Cp2130, 1, 0, 0},
                                           FlagsRow{22, Link::Http, 3, 2, 0}, FlagsRow{30, Link::Http, 7, 6, 4},
                                           FlagsRow{30, Link::Cp2130, 5, 4, 4}),
                         flagsName);

class ExchangeTest : public ::testing::Test, public ComManagerFixture {};

TEST_F(ExchangeTest, FastTimingWaitsFiveAndTenMillisecondsOnTheBridgeAndNothingOverHttp)
{
    ASSERT_TRUE(connect(Link::Cp2130));
    u32 value = 0;
    std::size_t before = clock.clock().sleeps().size();
    ASSERT_TRUE(manager.getVariable(16, 16, &value));
    std::vector<std::chrono::milliseconds> sleeps = clock.clock().sleeps();
    EXPECT_EQ(std::vector<std::chrono::milliseconds>(sleeps.begin() + static_cast<long>(before), sleeps.end()),
              (std::vector<std::chrono::milliseconds>{5ms, 10ms}));

    manager.disconnect();
    ASSERT_TRUE(connect(Link::Http));
    before = clock.clock().sleeps().size();
    ASSERT_TRUE(manager.getVariable(16, 16, &value));
    EXPECT_EQ(clock.clock().sleeps().size(), before);
}

TEST_F(ExchangeTest, ViewerRefreshLeavesTheFirmwareFlagsAlone)
{
    ComManager::setCapabilityScope(CapabilityScope::Viewer);
    const bool connected = connect(Link::Http);
    ComManager::setCapabilityScope(CapabilityScope::ConsoleProgram);
    ASSERT_TRUE(connected);
    EXPECT_EQ(comSessionState.controllerFirmwareVersion, 0x2000010u);
    EXPECT_FALSE(capabilityFlags.supportsImprovedDiscovery);
    EXPECT_FALSE(capabilityFlags.supportsUserXunStatus);
    EXPECT_TRUE(capabilityFlags.hasFieldbusModule);
}

TEST_F(ExchangeTest, SavedReportIsCheckedWithoutAnExchange)
{
    ASSERT_TRUE(connectAndLogin(Link::Http));
    forget();
    EXPECT_FALSE(manager.verifyLog("/nonexistent/eventLog.txt"));
    EXPECT_FALSE(manager.verifyLog(nullptr));
    EXPECT_TRUE(controller.requests().empty());
}

TEST_F(ExchangeTest, SensorRestartWithAndWithoutTheBootLoader)
{
    ASSERT_TRUE(connectAndLogin(Link::Cp2130));
    forget();
    const auto before = clock.clock().now();
    EXPECT_TRUE(manager.rebootSensor(2, true));
    EXPECT_EQ(controller.requestIds(),
              (std::vector<u8>{ZAN_CMD_JUP_FWUPDATE_START, ZAN_CMD_JUP_FWUPDATE_CLOSE_SESSION}));
    EXPECT_GE(clock.clock().now() - before, 2000ms);
    EXPECT_EQ(controller.requests().front().payload[0], 2);

    forget();
    EXPECT_TRUE(manager.rebootSensor(2, false));
    EXPECT_EQ(controller.requestIds(), std::vector<u8>{ZAN_CMD_JUP_FWUPDATE_CLOSE_SESSION});

    for (int i = 0; i < 5 * 3; ++i) {
        controller.deviate(ZAN_CMD_JUP_FWUPDATE_CLOSE_SESSION, SimDeviation::nack(4));
    }
    EXPECT_FALSE(manager.rebootSensor(2, false));
    EXPECT_TRUE(log.contains("FW update session close fail"));
}

} // namespace
