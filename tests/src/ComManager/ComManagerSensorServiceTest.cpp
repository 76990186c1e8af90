// Sensor service actions: single-exchange actions, alarm status, fix angle, the sensor test, muting time and the
// field tables.
#include "SensorsTestFixture.h"

#include "ZANCommandCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;
using namespace std::chrono_literals;

// One exchange each: what goes out, what the controller keeps, and the lines for success and failure.
struct ActionCase {
    const char *name;
    u8 command;
    // The arguments are bound inside the lambda, so one loop can run every action against the
    // fixture's manager.
    std::function<bool(ComManager &)> run;
    // Compared with the same number of leading bytes of the request. The first byte also serves as
    // the one-byte reply.
    std::vector<u8> payload;
    const char *successLine;
    const char *failureLine;
    std::vector<u8> malformedReply; // an acknowledgement that does not answer the request
    bool readsValue = true;         // the reply's value is read, so one byte is too short
};

// Each malformed reply differs from the request in its first byte or its value. The value goes out
// high byte first: 0x01020304 becomes 1, 2, 3, 4 and is logged as 16909060. The extended injection
// uses the same command but sets the top bit of the test number, so 5 goes out as 0x85 and is
// logged as 133.
std::vector<ActionCase> actionCases()
{
    // clang-format off
    return {
        {"BlinkLed", ZAN_CMD_BLINK_LED, [](ComManager &m) { return m.blinkLed(2); }, {2, 0, 0, 0, 0, 0},
         "Blink LED request ok", "Blink LED request NOT ok", {3, 0, 0, 0, 0, 0}, false},
        {"SetOssd", ZAN_CMD_SET_OSSD, [](ComManager &m) { return m.setOssd(3, 1); }, {3, 0, 0, 0, 1},
         "Ossd 3 set to 1", "Ossd set NOT ok", {2, 0, 0, 0, 1}},
        {"SetFieldsetId", ZAN_CMD_APPLY_FIELDSET_ID, [](ComManager &m) { return m.setFieldsetId(7); },
         {0, 0, 0, 0, 7}, "Applied fieldset is 7", "Fielset id not settable", {1, 0, 0, 0, 7}},
        {"InjectFault", ZAN_CMD_SET_FAULT_INJECTION, [](ComManager &m) { return m.injectFault(5, 0x01020304); },
         {5, 1, 2, 3, 4}, "Test 5 set with 16909060", "Fault inject NOT ok", {5, 1, 2, 3, 5}},
        {"InjectFaultExtended", ZAN_CMD_SET_FAULT_INJECTION,
         [](ComManager &m) { return m.injectFaultExtended(5, 9); }, {0x85, 0, 0, 0, 9}, "Test 133 set with 9",
         "Fault inject NOT ok", {5, 0, 0, 0, 9}},
        {"AlarmStatus", ZAN_CMD_GET_SENSOR_ALARM_STATUS,
         [](ComManager &m) {
             // Starting from 0 in each run means that the expected 2 can only come from the reply.
             u32 bits = 0;
             return m.getNodeAlarmStatus(2, &bits) && bits == 2;
         },
         {2, 0, 0, 0, 0}, "Node ID 2 status is ALARM STATE", "Var get NOT ok", {1, 0, 0, 0, 2}},
    };
    // clang-format on
}

TEST_P(SensorsTest, SingleExchangeActions)
{
    // Needed by the AlarmStatus case alone: node n has bit n - 1, so the value 2 is the alarm of
    // node 2.
    controller.configure([](SimulatedController::State &s) { s.alarmBits = 2; });
    for (const ActionCase &c : actionCases()) {
        SCOPED_TRACE(c.name);
        // Drops the requests recorded so far, so that the list checked below holds this action's
        // single exchange and nothing from the case before.
        forget();
        ASSERT_TRUE(c.run(manager));
        EXPECT_EQ(controller.requestIds(), std::vector<u8>{c.command});
        EXPECT_EQ(sentPayload(c.payload.size()), c.payload);
        EXPECT_TRUE(log.contains(c.successLine));

        deviateAll(c.command, SimDeviation::nack(4));
        EXPECT_FALSE(c.run(manager));
        EXPECT_TRUE(log.contains(c.failureLine));

        // Clears the refused attempts as well. Without this the count of three below would include
        // them.
        forget();
        deviateAll(c.command, SimDeviation::ack(c.malformedReply));
        EXPECT_FALSE(c.run(manager));
        EXPECT_EQ(controller.requests().size(), 3u) << "a reply that answers another request is retried";
        // Only a variable-length reply can be cut to one byte. BlinkLed is left out because it
        // does not read the value.
        if (http() && c.readsValue) {
            deviateAll(c.command, SimDeviation::ack({c.payload.front()}));
            EXPECT_FALSE(c.run(manager)) << "one byte is no answer";
        }
    }
    // The simulator's state is checked after all cases, so it also shows what the refused and
    // malformed runs left behind.
    const SimulatedController::State state = controller.state();
    EXPECT_EQ(state.ledBlinks.front(), 2);
    EXPECT_EQ(state.ossd[3], 1u);
    EXPECT_EQ(state.appliedFieldset, 7u);
    ASSERT_GE(state.faultInjections.size(), 2u);
    // Index 0 is the plain injection. The extended one is at index 1 only because the failed runs
    // of InjectFault, which come between them, record nothing.
    EXPECT_EQ(state.faultInjections[1], (std::pair<u8, u32>{0x85, 9}));
}

TEST_P(SensorsTest, AlarmStatusOfAnotherNodeIsNormal)
{
    // The value 3 sets the bits of nodes 1 and 2. Node 3 has the mask 1 << 2 = 4, so its own state
    // is normal.
    controller.configure([](SimulatedController::State &s) { s.alarmBits = 3; });
    u32 bits = 0;
    ASSERT_TRUE(manager.getNodeAlarmStatus(3, &bits));
    // The caller gets the whole word, not just the bit of the node asked for.
    EXPECT_EQ(bits, 3u);
    EXPECT_TRUE(log.contains("Node ID 3 status is NORMAL STATE"));
    controller.configure([](SimulatedController::State &s) { s.alarmBits = 4; });
    ASSERT_TRUE(manager.getNodeAlarmStatus(3, &bits));
    EXPECT_TRUE(log.contains("Node ID 3 status is ALARM STATE"));
}

TEST_P(SensorsTest, FixAngleAndResetNextAcceptAnyAcknowledgement)
{
    EXPECT_TRUE(manager.fixAngle());
    EXPECT_TRUE(manager.resetNext(1));
    EXPECT_EQ(controller.requestIds(), (std::vector<u8>{ZAN_CMD_FIX_ANGLE, ZAN_CMD_RESET_NEXT}));
    // This is the payload of the latest request, resetNext(1), with the argument in the first
    // byte.
    EXPECT_EQ(sentPayload(5), (std::vector<u8>{1, 0, 0, 0, 0}));
    EXPECT_EQ(controller.state().resetNextArguments, std::vector<u8>{1});
    deviateAll(ZAN_CMD_RESET_NEXT, SimDeviation::nack(4));
    EXPECT_FALSE(manager.resetNext(0));
    deviateAll(ZAN_CMD_FIX_ANGLE, SimDeviation::nack(4));
    EXPECT_FALSE(manager.fixAngle());
}

TEST_P(SensorsTest, SensorTestReadsFourSelectorsPerSensor)
{
    controller.configure([](SimulatedController::State &s) {
        // Selector 107 + k of sensor 1 must land in word k, so the words run from 0x16B to 0x16E.
        for (u32 selector = 107; selector <= 110; ++selector) {
            s.sensors[0].testRegisters[selector] = 0x100 + selector;
        }
    });
    u32 words[24];
    // The fill differs from both the zeros of sensor 2 and the failure word, so an untouched word
    // can be told from a written one.
    std::fill(std::begin(words), std::end(words), 0xAAAAAAAAu);
    const auto start = clock.clock().now();
    // Sensor 2 answers with zeros; sensor 3 is absent and gets the failure word.
    EXPECT_FALSE(manager.getSensorTestResults(3, words));
    for (u32 k = 0; k < 4; ++k) {
        EXPECT_EQ(words[k], 0x100 + 107 + k) << k;
        EXPECT_EQ(words[4 + k], 0u) << k;
        EXPECT_EQ(words[8 + k], 0xFFFFFFFFu) << k;
    }
    EXPECT_EQ(words[12], 0xAAAAAAAAu) << "sensors beyond the count are not touched";
    // The readings are paced: at least 1750 ms must pass on the fixture's clock.
    EXPECT_GE(clock.clock().now() - start, 7 * 250ms);

    ASSERT_TRUE(manager.getSensorTestResults(2, words));
    // A count beyond six never writes past the table of six sensors.
    u32 table[24 + 1];
    // Six sensors of four words fill indexes 0 to 23, so index 24 is a guard word. An unbounded
    // count of 200 would write 800 words.
    table[24] = 0x5A5A5A5A;
    manager.getSensorTestResults(200, table);
    EXPECT_EQ(table[24], 0x5A5A5A5Au);

    forget();
    // A count of zero is refused before anything is sent.
    EXPECT_FALSE(manager.getSensorTestResults(0, words));
    EXPECT_TRUE(controller.requests().empty());
}

TEST_P(SensorsTest, MutingTimeIsLoggedOnly)
{
    controller.configure([](SimulatedController::State &s) {
        for (u32 i = 0; i < 4; ++i) {
            // The shifts are 50, 80, 7 and 3. The first pair rises and the second falls, so the
            // logged differences, 30 and 4, are right only if the smaller is taken from the
            // larger; unsigned 50 - 80 would wrap.
            s.muting.inputs[i] = {100 + i, 200 + i, i == 0 ? 50u : i == 1 ? 80u : i == 2 ? 7u : 3u};
        }
    });
    ASSERT_TRUE(manager.getMutingTime());
    // Inputs are numbered from 1 in the log, so input 2 is index 1 with 100 + 1.
    EXPECT_TRUE(log.contains("Variable time low ------- input 2 is 101"));
    EXPECT_TRUE(log.contains("Variable time period ---- input 4 is 203"));
    EXPECT_TRUE(log.contains("Variable time shift --- input 1-2 is 30"));
    EXPECT_TRUE(log.contains("Variable time shift --- input 3-4 is 4"));
    if (http()) {
        // Four inputs with three values of four bytes need 48 bytes, so this reply is one byte
        // short.
        deviateAll(ZAN_CMD_GET_MUTING_TIME, SimDeviation::ack(std::vector<u8>(47, 0)));
        EXPECT_FALSE(manager.getMutingTime());
    }
    deviateAll(ZAN_CMD_GET_MUTING_TIME, SimDeviation::nack(4));
    EXPECT_FALSE(manager.getMutingTime());
}

TEST_P(SensorsTest, FieldTableRoundTripOverTheLinksStep)
{
    ZANFieldV0 fields[4] = {};
    for (u8 i = 0; i < 4; ++i) {
        // Distances 1000 to 1003 identify each record after the round trip, and the negative
        // values check that signs survive it.
        fields[i] = {1, static_cast<u8>(90 + i), 300, static_cast<u16>(1000 + i), 1, 2100, -5, 6, -45};
    }
    // Each call gets the whole table and sends the records from first on, as many as the link
    // takes per request. With a step of 4 there is a single request. The step must not be 0, or
    // the loop would not end.
    for (u8 first = 0; first < 4; first = static_cast<u8>(first + capabilityFlags.sensorFieldsPerRequest)) {
        ASSERT_TRUE(manager.setFieldV0(1, 2, first, 0, fields));
    }
    EXPECT_TRUE(log.contains("Fieldset set ok"));
    ZANFieldV0 read[4] = {};
    // Marks the last record, to show whether a read from index 0 reaches it.
    read[3].distance = 77;
    ASSERT_TRUE(manager.getFieldV0(1, 2, 0, read));
    const u32 step = capabilityFlags.sensorFieldsPerRequest;
    EXPECT_EQ(read[0].distance, 1000);
    EXPECT_EQ(read[0].leftCorridor, -5);
    EXPECT_EQ(read[3].distance, step == 4 ? 1003 : 77) << "records beyond the step keep the caller's values";

    forget();
    // A first index of 6 is beyond the table. It goes out as 4 in both index bytes, and the call
    // still succeeds.
    ASSERT_TRUE(manager.getFieldV0(1, 2, 6, read));
    EXPECT_EQ(controller.requests().back().payload[2], 4);
    EXPECT_EQ(controller.requests().back().payload[3], 4);

    // The second byte is the field set: 3 here, while 2 was asked for.
    deviateAll(ZAN_CMD_GET_SENSOR_FIELD_V0, SimDeviation::ack({1, 3, 0, 1}));
    EXPECT_FALSE(manager.getFieldV0(1, 2, 0, read)) << "another field set";
    deviateAll(ZAN_CMD_SET_SENSOR_FIELD_V0, SimDeviation::ack({1, 2, 0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(manager.setFieldV0(1, 2, 0, 0, fields)) << "records that differ from those sent";
    EXPECT_TRUE(log.contains("Fieldset set NOT ok"));
}

} // namespace
