/*
 * Exercises the manager's reads and writes of controller, sensor and bootloader variables against
 * a simulated controller, over the HTTP and CP2130 links. The shared set-up gives parameter i the
 * value 0x1000 + i and drops the login traffic, so a test can work out an expected value from its
 * index and count only its own requests. Tests queue deviations, which replace the next replies to
 * one command, and then check the caller's buffer, the requests sent and the log. The last test
 * runs apart, as it needs controller revision 20.
 */
#include "ComManagerFixture.h"

#include "ZANCommandCodes.h"
#include "ZANUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;
using namespace std::chrono_literals;

// Payload of a range reply: the first and last variable, then one big-endian word for each,
// holding base plus its number. rangeReply(10, 12, 0) gives 2 + 3 * 4 = 14 bytes with the words
// 10, 11 and 12.
std::vector<u8> rangeReply(u8 first, u8 last, u32 base)
{
    // The braces make a vector of two elements; parentheses would give `first` copies of `last`.
    std::vector<u8> payload{first, last};
    // The counter is wider than u8 so that a range ending at 255 would still end the loop.
    for (u32 i = first; i <= last; ++i) {
        u8 word[4];
        ZANUtils_writeU32BE(base + i, word);
        payload.insert(payload.end(), word, word + 4);
    }
    return payload;
}

class VariablesTest : public ComManagerLinkTest {
protected:
    void SetUp() override
    {
        // The 0x1000 offset keeps a value apart from its own index and from a buffer filled with
        // zeros: parameter 16 reads 0x1010.
        controller.configure([](SimulatedController::State &s) {
            for (u32 i = 0; i < s.parameters.size(); ++i) {
                s.parameters[i] = 0x1000 + i;
            }
        });
        ASSERT_TRUE(connectAndLogin());
        // Without this the login requests would upset the checks for an empty request list and for
        // exact request counts.
        forget();
    }

    bool http() const { return link() == Link::Http; }
};

// A range too long for one packet is cut, not split over several: the call still returns true, and
// a caller who wants the rest has to ask again.
TEST_P(VariablesTest, RangeIsFittedToOneRequest)
{
    std::vector<u32> values(256, 0);
    ASSERT_TRUE(manager.getVariable(0, 200, values.data()));
    // 125 values fit a variable-length request with mirroring, 5 a fixed one.
    const u32 last = http() ? 124 : 4;
    const ZANPacket request = controller.requests().back();
    EXPECT_EQ(request.payload[0], 0);
    EXPECT_EQ(request.payload[1], last);
    for (u32 i = 0; i <= last; ++i) {
        EXPECT_EQ(values[i], 0x1000 + i) << i;
    }
    // Relies on the buffer starting at zero, while the controller holds 0x1000 + last + 1 for this
    // variable.
    EXPECT_EQ(values[last + 1], 0u) << "nothing beyond the fitted range";
    EXPECT_TRUE(log.contains("Variable 3 is 4099 (0x00001003)"));
}

TEST_P(VariablesTest, HighestVariableIs249)
{
    std::vector<u32> values(16, 0);
    // Both starts keep the range within one packet, so it is the limit of 249 that cuts the
    // requested 255 and not the packet size: ten values from 240 over HTTP, three from 247
    // otherwise.
    const u8 first = http() ? 240 : 247;
    ASSERT_TRUE(manager.getVariable(first, 255, values.data()));
    EXPECT_EQ(controller.requests().back().payload[1], 249);
    EXPECT_EQ(values[249 - first], 0x1000u + 249);
}

// A start above 249 and a last variable below the first are refused for reads and writes alike.
// The empty request list shows that nothing reached the controller.
TEST_P(VariablesTest, ImpossibleRangesAreRefusedBeforeSending)
{
    u32 values[8] = {};
    EXPECT_FALSE(manager.getVariable(250, 251, values));
    EXPECT_FALSE(manager.getVariable(10, 9, values));
    EXPECT_FALSE(manager.setVariable(255, 255, values));
    EXPECT_FALSE(manager.setVariable(3, 2, values));
    EXPECT_TRUE(controller.requests().empty());
    EXPECT_TRUE(log.contains("Data size too big"));
}

TEST_P(VariablesTest, ReplyRangesAreNeverTrusted)
{
    u32 values[3] = {};
    // Another range, then (where the packet has a length) a range without all its values: both are retried,
    // and the next answer is used.
    controller.deviate(ZAN_CMD_GET_PARAMETER, SimDeviation::ack(rangeReply(11, 13, 0)));
    if (http()) {
        std::vector<u8> shortReply = rangeReply(10, 12, 0);
        // Keeps the two range bytes and two of the three words, so the reply names the right range
        // but lacks variable 12.
        shortReply.resize(2 + 8);
        controller.deviate(ZAN_CMD_GET_PARAMETER, SimDeviation::ack(shortReply));
    }
    ASSERT_TRUE(manager.getVariable(10, 12, values));
    // Over HTTP that is the wrong range, the short reply and the good answer; over the other link
    // the short reply is not queued, which leaves two.
    EXPECT_EQ(controller.requestIds().size(), http() ? 3u : 2u);
    EXPECT_EQ(values[0], 0x1000u + 10);
    EXPECT_EQ(values[2], 0x1000u + 12);

    // Every attempt answered with a wrong range: the read fails and nothing is written to the caller.
    for (int i = 0; i < 3; ++i) {
        // One wrong reply for each of the three tries. With only two queued, the last try would
        // get the simulated controller's normal answer and the read would succeed.
        controller.deviate(ZAN_CMD_GET_PARAMETER, SimDeviation::ack(rangeReply(0, 2, 0)));
    }
    // The wrong replies carry 0, 1 and 2, so a 7 that survives shows the buffer was not written.
    u32 untouched[3] = {7, 7, 7};
    EXPECT_FALSE(manager.getVariable(10, 12, untouched));
    EXPECT_EQ(untouched[0], 7u);
    EXPECT_TRUE(log.contains("Var get NOT ok"));
}

// A write counts as successful even when the controller keeps another value. Parameter 21 is
// read-only here, so the log gives its old 0x1000 + 21 = 4117 instead of the 501 that was sent.
TEST_P(VariablesTest, SetReportsTheValuesTheControllerKept)
{
    controller.configure([](SimulatedController::State &s) { s.readOnlyParameters = {21}; });
    const u32 values[3] = {500, 501, 502};
    ASSERT_TRUE(manager.setVariable(20, 22, values));
    const SimulatedController::State s = controller.state();
    EXPECT_EQ(s.parameters[20], 500u);
    EXPECT_EQ(s.parameters[21], 0x1000u + 21);
    EXPECT_EQ(s.parameters[22], 502u);
    EXPECT_TRUE(log.contains("Variable 21 set to 4117 (0x00001015)"));
    EXPECT_TRUE(log.contains("Variable 22 set to 502 (0x000001F6)"));
    const ZANPacket request = controller.requests().back();
    EXPECT_EQ(request.msgId, ZAN_CMD_SET_PARAMETER);
    // The first two payload bytes are the range, so the values start at offset 2.
    EXPECT_EQ(ZANUtils_readU32BE(request.payload + 2), 500u);

    for (int i = 0; i < 3; ++i) {
        controller.deviate(ZAN_CMD_SET_PARAMETER, SimDeviation::nack(4));
    }
    EXPECT_FALSE(manager.setVariable(20, 20, values));
    EXPECT_TRUE(log.contains("Var set NOT ok"));
}

TEST_P(VariablesTest, SingleVariableForms)
{
    u32 value = 0;
    // Starts at 9 so that the 0 expected after a good read must have been written by the call.
    u32 status = 9;
    ASSERT_TRUE(manager.getVariableWithStatus(16, &value, &status));
    EXPECT_EQ(value, 0x1000u + 16);
    EXPECT_EQ(status, 0u);
    for (int i = 0; i < 3; ++i) {
        controller.deviate(ZAN_CMD_GET_PARAMETER, SimDeviation::nack(4));
    }
    EXPECT_FALSE(manager.getVariableWithStatus(16, &value, &status));
    EXPECT_EQ(status, 3u);

    // The legacy form belongs to controllers before revision 21.
    forget();
    // Refused from the session's revision alone, before a request is made; the revision 20 test
    // below covers the form that works.
    EXPECT_FALSE(manager.getVariableLegacy(16, 3, &value));
    EXPECT_TRUE(controller.requests().empty());

    u32 state = 7;
    ASSERT_TRUE(manager.getConfigState(&state));
    // The configuration state is plain variable 237, so it follows the seeded pattern: 0x1000 +
    // 237.
    EXPECT_EQ(state, 0x1000u + 237);
    EXPECT_EQ(controller.requests().back().payload[0], 237);
}

TEST_P(VariablesTest, SensorVariables)
{
    u32 value = 0;
    ASSERT_TRUE(manager.getVariableSensor(1, 55, &value));
    EXPECT_EQ(value, 1000u);
    EXPECT_TRUE(log.contains("getVariableSensor: node id 1 var 55"));
    EXPECT_FALSE(manager.getVariableSensor(5, 55, &value)) << "no sensor 5";

    ASSERT_TRUE(manager.setVariableSensor(2, 3, 0xABCDEF01));
    // Node ids count from 1 and the simulated sensors from 0, so node 2 is element 1.
    EXPECT_EQ(controller.state().sensors[1].variables.at(3), 0xABCDEF01u);
    EXPECT_TRUE(log.contains("Node ID 2 Variable 3 set with 2882400001 (0xABCDEF01)"));
    // The echo must name the same node, variable and value.
    controller.deviate(ZAN_CMD_SET_SENSOR_VALUE, SimDeviation::ack({2, 3, 0, 0, 0, 1}));
    ASSERT_TRUE(manager.setVariableSensor(2, 3, 5));
    const std::vector<u8> ids = controller.requestIds();
    // One request for the first write and two for the second, whose first echo did not match.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), ZAN_CMD_SET_SENSOR_VALUE), 3);
}

// Over the HTTP link only: the fixed-length packets of the CP2130 link always carry their whole capacity.
class VariablesTestOverHttp : public VariablesTest {};
// The derived class shares the set-up but is a suite of its own, so only the tests declared on it
// are limited to HTTP.
INSTANTIATE_TEST_SUITE_P(Links, VariablesTestOverHttp, ::testing::Values(Link::Http), linkName);

TEST_P(VariablesTestOverHttp, ValueRepliesShorterThanTheirValueAreFailures)
{
    // Each stops before the value's end, which would read as 0; the reads pass their reply check (node and
    // variable, or the variable) and fail on the value.
    u32 value = 9;
    controller.deviate(ZAN_CMD_GET_SENSOR_VALUE, SimDeviation::ack({1, 55}));
    EXPECT_FALSE(manager.getVariableSensor(1, 55, &value));
    // Three of the four value bytes: 5 bytes where 2 + 4 = 6 are expected, as the log check below
    // states.
    controller.deviate(ZAN_CMD_GET_SENSOR_VALUE, SimDeviation::ack({1, 55, 0, 0, 3}));
    EXPECT_FALSE(manager.getVariableSensor(1, 55, &value));
    EXPECT_EQ(value, 9u);
    // An echo without the value's last byte fails the check itself, which each of the three tries then meets.
    for (int i = 0; i < 3; ++i) {
        controller.deviate(ZAN_CMD_SET_SENSOR_VALUE, SimDeviation::ack({2, 3, 0, 0, 0}));
    }
    EXPECT_FALSE(manager.setVariableSensor(2, 3, 0));
    u32 status = 0;
    controller.deviate(ZAN_CMD_GET_PARAMETER, SimDeviation::ack({16, 0, 0}));
    EXPECT_FALSE(manager.getVariableWithStatus(16, &value, &status));
    EXPECT_EQ(status, 3u);
    // The 9 set at the start has survived the failed sensor reads and the failed status read
    // alike.
    EXPECT_EQ(value, 9u);
    EXPECT_TRUE(log.contains("Reply of 5 bytes, 6 expected"));

    // Whole replies still read.
    ASSERT_TRUE(manager.getVariableSensor(1, 55, &value));
    EXPECT_EQ(value, 1000u);
}

TEST_P(VariablesTest, BootVariables)
{
    u32 value = 0;
    ASSERT_TRUE(manager.getBootVariable(6, 0, 1, &value));
    // The log splits this word into 2, 1 and 5: 0x02 in the top byte, 0x01 in the next and 5 in
    // the low part.
    EXPECT_EQ(value, 0x2010005u);
    EXPECT_TRUE(log.contains("Bootloader revision is 2.1.5"));
    ASSERT_TRUE(manager.getBootVariable(1, 0, 1, &value));
    EXPECT_EQ(value, 16u);
    EXPECT_TRUE(log.contains("Bootloader Variable 1 is 0x10"));

    ASSERT_TRUE(manager.setBootVariable(2, 0x5A));
    EXPECT_TRUE(log.contains("Boot Var set ok"));
    ASSERT_TRUE(manager.getBootVariable(2, 0, 1, &value));
    EXPECT_EQ(value, 0x5Au);
    // Token only: no mirroring and no variable length, whatever the link.
    EXPECT_EQ(controller.requests().back().flags, ZAN_PACKET_FLAG_TOKEN);

    // Zero attempts means five.
    forget();
    // Five refusals use up the default number of tries, and the count below proves that no sixth
    // request follows.
    for (int i = 0; i < 5; ++i) {
        controller.deviate(ZAN_CMD_GET_BOOT, SimDeviation::nack(4));
    }
    EXPECT_FALSE(manager.getBootVariable(2, 0, 0, &value));
    EXPECT_EQ(controller.requestIds().size(), 5u);
}

// Value 3 in variable 237 means ready. Zero tries still send one request, and a state that stays
// at 1 uses all four tries.
TEST_P(VariablesTest, ReadyStateWaitsBetweenTries)
{
    controller.configure([](SimulatedController::State &s) { s.parameters[237] = 3; });
    EXPECT_TRUE(manager.checkReadyState(0, 0));
    EXPECT_EQ(controller.requestIds().size(), 1u);

    controller.configure([](SimulatedController::State &s) { s.parameters[237] = 1; });
    forget();
    const auto before = clock.clock().now();
    EXPECT_FALSE(manager.checkReadyState(4, 250));
    EXPECT_EQ(controller.requestIds().size(), 4u);
    // Four tries with a 250 ms wait give the bound of 4 * 250 = 1000 ms.
    EXPECT_GE(clock.clock().now() - before, 1000ms);
}

TEST_P(VariablesTest, SensorsStateWaitsForEverySensorInTheRange)
{
    // First poll: sensor 2 has not come up yet; the next one finds it.
    std::vector<u8> partial{1, 2};
    // The two range bytes are followed by 23 bytes for each of the two sensors, 48 in all. Only
    // words for sensor 1 are filled in below, at offsets 2 and 6; what stays zero makes sensor 2
    // count as absent.
    partial.resize(2 + 23 * 2, 0);
    ZANUtils_writeU32BE(0x20001, partial.data() + 2);
    ZANUtils_writeU32BE(0x1020003, partial.data() + 2 + 4);
    controller.deviate(ZAN_CMD_GET_INFO_REV_S, SimDeviation::ack(partial));
    const auto before = clock.clock().now();
    EXPECT_TRUE(manager.checkSensorsState(1, 2, 10));
    // The second poll comes only after a pause, so success on the first poll would fail this
    // check.
    EXPECT_GE(clock.clock().now() - before, 500ms);
    // Sensors outside the range do not count.
    EXPECT_TRUE(manager.checkSensorsState(1, 1, 10));

    // A sensor that never comes: false at the deadline.
    forget();
    EXPECT_FALSE(manager.checkSensorsState(1, 3, 2));
    EXPECT_GE(controller.requestIds().size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Links, VariablesTest, ::testing::Values(Link::Http, Link::Cp2130), linkName);

// Not parameterised, because the test has to choose the revision before it connects.
class LegacyVariableTest : public ::testing::Test, public ComManagerFixture {};

TEST_F(LegacyVariableTest, RevisionTwentyReadsOneVariableInAFixedPacketWithoutFlags)
{
    // Comes before connect so that the session is opened with a revision 20 controller.
    setRevision(20);
    controller.configure([](SimulatedController::State &s) { s.parameters[16] = 4; });
    ASSERT_TRUE(connect(Link::Cp2130));
    forget();
    u32 value = 0;
    ASSERT_TRUE(manager.getVariableLegacy(16, 2, &value));
    EXPECT_EQ(value, 4u);
    const ZANPacket request = controller.requests().back();
    EXPECT_EQ(request.flags, 0);
    EXPECT_EQ(request.length, 48);
    EXPECT_TRUE(log.contains("Variable 16 is 4 (0x00000004)"));
    // Without mirroring a fixed request carries eleven values.
    std::vector<u32> values(32, 0);
    ASSERT_TRUE(manager.getVariable(0, 30, values.data()));
    // The range bytes and eleven words take 2 + 11 * 4 = 46 of the packet's 48 bytes; a twelfth
    // word would need 50. So 0 to 30 is cut to 0 to 10.
    EXPECT_EQ(controller.requests().back().payload[1], 10);
}

} // namespace
