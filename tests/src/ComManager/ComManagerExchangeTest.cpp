/*
 * Checks how the manager's single exchanges look on the wire and how they react to bad answers,
 * using a simulated controller and a test clock. A test connects, calls forget() so that the
 * requests of the connection don't count, runs one or more operations, then compares the recorded
 * requests, the sleeps or the log. Deviations queued on the controller replace its own answer to a
 * command. Two groups are table-driven: one gives the header flags for a revision and link, the
 * other pairs an operation with the shortest reply it accepts.
 */
#include "ComManagerFixture.h"

#include "ConfigurationParams.h"
#include "RcsValueEntry.h"
#include "SensorInfo.h"
#include "ZANCommandCodes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;
using namespace std::chrono_literals;

// One revision and link with the flags expected from three calls, one per header class. In the
// rows below, Http adds 2 to the first two classes but not to tokenOnly (revision 30: 7, 6, 4
// against 5, 4, 4), and full is noMirroring plus 1.
struct FlagsRow {
    u32 revision;
    Link link;
    u8 full;        // getVariable
    u8 noMirroring; // getSessionState
    u8 tokenOnly;   // getBootVariable
};

// The link is part of the name because revisions 22 and 30 each appear with both links, and
// GoogleTest needs unique names within a suite.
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
    // Clears what connecting recorded, so that indexes 0 to 2 below are exactly the three calls
    // that follow.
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
    // The subtraction is done in int, so the cast to u8 keeps the check valid across a wrap: from
    // 255 to 1 gives -254, which is 2 as a u8.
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
    // The clock's list of sleeps keeps growing, so its length here marks where those of the next
    // call begin.
    std::size_t before = clock.clock().sleeps().size();
    ASSERT_TRUE(manager.getVariable(16, 16, &value));
    std::vector<std::chrono::milliseconds> sleeps = clock.clock().sleeps();
    EXPECT_EQ(std::vector<std::chrono::milliseconds>(sleeps.begin() + static_cast<long>(before), sleeps.end()),
              (std::vector<std::chrono::milliseconds>{5ms, 10ms}));

    manager.disconnect();
    ASSERT_TRUE(connect(Link::Http));
    // Counted again after the reconnect, so that sleeps from connecting are not charged to the
    // call.
    before = clock.clock().sleeps().size();
    ASSERT_TRUE(manager.getVariable(16, 16, &value));
    EXPECT_EQ(clock.clock().sleeps().size(), before);
}

TEST_F(ExchangeTest, ViewerRefreshLeavesTheFirmwareFlagsAlone)
{
    ComManager::setCapabilityScope(CapabilityScope::Viewer);
    const bool connected = connect(Link::Http);
    // The scope is static and outlives this test. It is put back before the assertion, because a
    // failing ASSERT_TRUE returns at once and would leave Viewer set for later tests.
    ComManager::setCapabilityScope(CapabilityScope::ConsoleProgram);
    ASSERT_TRUE(connected);
    // The firmware word did arrive, so the two false flags below don't come from an unknown
    // version.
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
    // Time is read from the test clock: going through the boot loader takes at least two seconds
    // between these two readings.
    EXPECT_GE(clock.clock().now() - before, 2000ms);
    EXPECT_EQ(controller.requests().front().payload[0], 2);

    forget();
    EXPECT_TRUE(manager.rebootSensor(2, false));
    EXPECT_EQ(controller.requestIds(), std::vector<u8>{ZAN_CMD_JUP_FWUPDATE_CLOSE_SESSION});

    // The queue must cover every try of the close. A try beyond it would get the controller's own
    // answer, which succeeded above.
    for (int i = 0; i < 5 * 3; ++i) {
        controller.deviate(ZAN_CMD_JUP_FWUPDATE_CLOSE_SESSION, SimDeviation::nack(4));
    }
    EXPECT_FALSE(manager.rebootSensor(2, false));
    EXPECT_TRUE(log.contains("FW update session close fail"));
}

// An operation, its command and the shortest reply it takes: every byte its check compares and its reader uses.
struct ShortReplyRow {
    const char *name;
    u8 command;
    // Must be minimal and not empty: the test removes exactly one byte, so a spare byte at the end
    // would let the cut reply pass.
    std::vector<u8> reply;
    std::function<bool(ComManager &)> run;
};

std::string shortReplyName(const ::testing::TestParamInfo<ShortReplyRow> &info)
{
    return info.param.name;
}

class ShortReplyTest : public ::testing::TestWithParam<ShortReplyRow>, public ComManagerFixture {};

// The reply buffer is zeroed, so a byte that never came reads as 0: a reply one byte short must fail whatever its
// missing byte would have said, and the whole reply still passes.
TEST_P(ShortReplyTest, AReplyOneByteShortOfWhatItsCheckOrReaderUsesFails)
{
    const ShortReplyRow &row = GetParam();
    // Http is needed here because the bridge link carries whole fixed packets and could not
    // deliver a shortened payload.
    ASSERT_TRUE(connectAndLogin(Link::Http));
    controller.deviate(row.command, SimDeviation::ack(row.reply));
    EXPECT_TRUE(row.run(manager)) << "the whole reply";

    // For example, {2, 55, 0, 0, 0, 7} becomes {2, 55, 0, 0, 0}: node and variable still match,
    // and only the length shows that the value is incomplete. A one-byte reply becomes empty.
    const std::vector<u8> cut(row.reply.begin(), row.reply.end() - 1);
    // More than any exchange tries: no try may get the controller's own answer.
    for (int i = 0; i < 10; ++i) {
        controller.deviate(row.command, SimDeviation::ack(cut));
    }
    EXPECT_FALSE(row.run(manager)) << "a reply of " << cut.size() << " bytes";
}

// Where the expected byte is 0, as in the first rows, the zeroed buffer already holds the right
// answer after the cut, so only a length check can make the operation fail.
const ShortReplyRow kShortReplies[] = {
    // Payload byte 0 is 0: the command was carried out.
    {"FormatLog", ZAN_CMD_FORMAT_LOG, {0}, [](ComManager &m) { return m.formatLog(0); }},
    {"FactoryReset", ZAN_CMD_SET_DEFAULT_PARAM, {0}, [](ComManager &m) { return m.setDefaultParams(0); }},
    {"DynamicDefaults",
     ZAN_CMD_SET_DEFAULT_PARAM_DYNAMIC,
     {0},
     [](ComManager &m) { return m.setDefaultParamsDynamic(); }},
    // Payload byte 0 echoed.
    {"ConfigSession", ZAN_CMD_SET_CONFIG_SESSION, {0}, [](ComManager &m) { return m.setConfigSession(1); }},
    {"BlinkLed", ZAN_CMD_BLINK_LED, {2}, [](ComManager &m) { return m.blinkLed(2); }},
    {"SensorDefault",
     ZAN_CMD_SET_SENSOR_DEFAULT,
     {2, 0, 0, 0, 1},
     [](ComManager &m) {
         u32 hardReset = 0;
         return m.setDefaultSensor(2, 7, &hardReset);
     }},
    {"AlarmStatus",
     ZAN_CMD_GET_SENSOR_ALARM_STATUS,
     {1, 0, 0, 0, 1},
     [](ComManager &m) {
         u32 status = 0;
         return m.getNodeAlarmStatus(1, &status);
     }},
    {"LogParameters",
     ZAN_CMD_GET_LOG_PARAMETERS,
     {3, 3, 0, 0, 0, 7},
     [](ComManager &m) {
         u32 value = 0;
         return m.getLogParameters(3, 3, &value);
     }},
    // Node and variable echoed, with the value.
    {"SensorVariable",
     ZAN_CMD_GET_SENSOR_VALUE,
     {2, 55, 0, 0, 0, 7},
     [](ComManager &m) {
         u32 value = 0;
         return m.getVariableSensor(2, 55, &value);
     }},
    {"SensorVariableSet",
     ZAN_CMD_SET_SENSOR_VALUE,
     {2, 55, 0, 0, 0, 7},
     [](ComManager &m) { return m.setVariableSensor(2, 55, 7); }},
    // Variable and value echoed.
    {"FaultInjection", ZAN_CMD_SET_FAULT_INJECTION, {3, 0, 0, 0, 7}, [](ComManager &m) { return m.injectFault(3, 7); }},
    // Ranges and records.
    {"Variable",
     ZAN_CMD_GET_PARAMETER,
     {16, 16, 0, 0, 0, 7},
     [](ComManager &m) {
         u32 value = 0;
         return m.getVariable(16, 16, &value);
     }},
    {"SensorRevisions", ZAN_CMD_GET_INFO_REV_S,
     [] {
         // Two records, the last without its last two bytes.
         std::vector<u8> reply(2 * 23, 0);
         // The lambda is called on the spot to build a 46-byte reply in which only these two bytes
         // are not zero.
         reply[0] = 1;
         reply[1] = 2;
         return reply;
     }(),
     [](ComManager &m) {
         std::vector<SensorInfo> sensors;
         return m.getSensorsInfoRev(sensors, 2);
     }},
    {"MutingTime", ZAN_CMD_GET_MUTING_TIME, std::vector<u8>(48, 0), [](ComManager &m) { return m.getMutingTime(); }},
    {"Timestamp",
     ZAN_CMD_GET_TIMESTAMP,
     {0, 0, 1, 0},
     [](ComManager &m) {
         char text[20] = {};
         u64 seconds = 0;
         return m.getTimestamp(text, &seconds);
     }},
    {"RcsValues",
     ZAN_CMD_RCS_READER_GET,
     {2, 0},
     [](ComManager &m) {
         RcsValueEntry entries[4];
         return m.getTargetRcsValues(2, entries);
     }},
};

// Each row runs as a test of its own, so covering another operation takes only a new row with a
// unique name.
INSTANTIATE_TEST_SUITE_P(Checks, ShortReplyTest, ::testing::ValuesIn(kShortReplies), shortReplyName);

} // namespace
