#include "ComManagerFixture.h"

#include "ControllerStatus.h"
#include "DiscoveredSensorParam.h"
#include "ParserAndFormatters.h"
#include "SensorStatus.h"
#include "ZANCommandCodes.h"
#include "ZANPayload.h"
#include "ZANUtils.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;

u32 longSerial(u32 number)
{
    return composeSerialNumber(number, (8u << 18) | (1u << 12), true);
}

using Bus = std::array<SimBusSensor, 6>;

// The 39-byte discovery reply of `bus`, as the controller sends it.
std::vector<u8> discoveryPayload(const Bus &bus)
{
    std::vector<u8> payload(ZAN_PAYLOAD_DISCOVERY_SIZE, 0);
    for (std::size_t i = 0; i < bus.size(); ++i) {
        ZANUtils_writeU32BE(bus[i].serial, payload.data() + 3 + 4 * i);
        payload[27 + i] = bus[i].nodeId;
    }
    return payload;
}

std::vector<std::pair<std::string, int>> serialsAndIds(const std::vector<DiscoveredSensorParam> &sensors)
{
    std::vector<std::pair<std::string, int>> out;
    for (const DiscoveredSensorParam &sensor : sensors) {
        u8 id = 0;
        sensor.getId(id);
        out.emplace_back(sensor.getSerialNumber(), id);
    }
    return out;
}

// (node, value) of every SET_NODEID request, in order.
std::vector<std::pair<int, u32>> setNodeIdRequests(const SimulatedController &controller)
{
    std::vector<std::pair<int, u32>> out;
    for (const ZANPacket &packet : controller.requests()) {
        if (packet.msgId == ZAN_CMD_SET_NODEID) {
            ZANNodeVarValue value{};
            ZANPayload_unpackNodeVarValue(&packet, &value);
            EXPECT_EQ(value.variable, 0);
            out.emplace_back(value.node, value.value);
        }
    }
    return out;
}

int countRequests(const SimulatedController &controller, u8 msgId)
{
    int n = 0;
    for (u8 id : controller.requestIds()) {
        n += id == msgId ? 1 : 0;
    }
    return n;
}

class DiscoveryTest : public ComManagerLinkTest {
protected:
    void start(const Bus &bus, u32 firmwareWord = 0x2000010)
    {
        controller.configure([&](SimulatedController::State &s) {
            s.bus = bus;
            s.revisionWords[1] = firmwareWord;
        });
        ASSERT_TRUE(connectAndLogin());
        forget();
    }

    Bus bus() const { return controller.state().bus; }
};

TEST_P(DiscoveryTest, OneExchangeListsSensorsByLabelNumber)
{
    const u32 ab = parseShortSerialNumber("AB123");
    const u32 cd = parseShortSerialNumber("CD123"); // letters count as 9: the same label number as AB123
    start({{{longSerial(40000), 0, false},
            {cd, 3, false},
            {0, 0, false},
            {longSerial(1200), 5, false},
            {ab, 2, false},
            {longSerial(99999), 1, false}}});

    std::vector<DiscoveredSensorParam> sensors(2); // replaced, not appended to
    ASSERT_TRUE(manager.getSensorsDiscoverySerials(sensors));
    EXPECT_EQ(controller.requestIds(), std::vector<u8>{ZAN_CMD_GET_DISCOVERY_SERIAL_NUMBER});
    if (link() == Link::Http) {
        EXPECT_EQ(controller.requests().front().length, 0);
    }
    EXPECT_EQ(serialsAndIds(sensors), (std::vector<std::pair<std::string, int>>{
                                          {formatSerialNumber(longSerial(1200)), 5},
                                          {formatSerialNumber(longSerial(40000)), 0},
                                          {"CD123", 3},
                                          {"AB123", 2},
                                          {formatSerialNumber(longSerial(99999)), 1},
                                      }));
    EXPECT_EQ(sensors[2].getNumericSID(), 99123u);
    EXPECT_EQ(sensors[0].getSerialWord(), longSerial(1200));
    EXPECT_EQ(sensors[0].getNumericSID(), 1200u);

    // The operation of the interface appends, ordered by serial text.
    std::vector<DiscoveredSensorParam> listed;
    ASSERT_TRUE(manager.getSensorsDiscovery(listed));
    std::vector<std::string> texts;
    for (const auto &entry : serialsAndIds(listed)) {
        texts.push_back(entry.first);
    }
    EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end()));
    EXPECT_EQ(texts.size(), 5u);
}

TEST_P(DiscoveryTest, EmptyBusShortReplyAndSilence)
{
    start(Bus{});
    std::vector<DiscoveredSensorParam> sensors;
    EXPECT_TRUE(manager.getSensorsDiscoverySerials(sensors));
    EXPECT_TRUE(sensors.empty());

    // A reply without its 39 bytes is no result: the list stays as it was. (The CP2130 link always carries
    // whole fixed packets, so only the HTTP reply can be short.)
    sensors.resize(1);
    if (link() == Link::Http) {
        controller.deviate(ZAN_CMD_GET_DISCOVERY_SERIAL_NUMBER, SimDeviation::ack(std::vector<u8>(20, 0)));
        EXPECT_FALSE(manager.getSensorsDiscoverySerials(sensors));
        EXPECT_EQ(sensors.size(), 1u);
    }

    // With the improved discovery the one exchange has a single attempt.
    forget();
    controller.deviate(ZAN_CMD_GET_DISCOVERY_SERIAL_NUMBER, SimDeviation::nack(ZAN_NACK_COMMAND_FAILED));
    EXPECT_FALSE(manager.getSensorsDiscoverySerials(sensors));
    EXPECT_EQ(countRequests(controller, ZAN_CMD_GET_DISCOVERY_SERIAL_NUMBER), 1);
}

TEST_P(DiscoveryTest, OlderControllerMergesEveryAttemptAndReportsTheLast)
{
    const u32 a = longSerial(101);
    const u32 b = longSerial(102);
    const u32 c = longSerial(103);
    start(Bus{}, 0x1050000);
    // Five answers that each miss a sensor, then a sixth attempt that fails in all its three tries.
    controller.deviate(ZAN_CMD_GET_DISCOVERY_SERIAL_NUMBER, SimDeviation::ack(discoveryPayload({{{a, 1}, {b, 2}}})));
    controller.deviate(ZAN_CMD_GET_DISCOVERY_SERIAL_NUMBER, SimDeviation::ack(discoveryPayload({{{a, 1}, {c, 3}}})));
    for (int i = 0; i < 3; ++i) {
        controller.deviate(ZAN_CMD_GET_DISCOVERY_SERIAL_NUMBER, SimDeviation::ack(discoveryPayload({{{b, 4}}})));
    }
    for (int i = 0; i < 3; ++i) {
        controller.deviate(ZAN_CMD_GET_DISCOVERY_SERIAL_NUMBER, SimDeviation::nack(ZAN_NACK_COMMAND_FAILED));
    }
    std::vector<DiscoveredSensorParam> sensors;
    EXPECT_FALSE(manager.getSensorsDiscovery(sensors));
    EXPECT_EQ(countRequests(controller, ZAN_CMD_GET_DISCOVERY_SERIAL_NUMBER), 8);
    // A later finding of the same serial replaces the earlier one.
    EXPECT_EQ(serialsAndIds(sensors), (std::vector<std::pair<std::string, int>>{
                                          {formatSerialNumber(a), 1},
                                          {formatSerialNumber(b), 4},
                                          {formatSerialNumber(c), 3},
                                      }));
    EXPECT_TRUE(log.contains("Retry (not supportsImprovedDiscovery)"));
}

// An older controller (revision 29: nine tries per exchange) whose every attempt answers only at its third try,
// each unanswered try taking 1.5 s: all six attempts run with all their tries, and every one finds the sensors.
TEST_P(DiscoveryTest, OlderControllerGetsEveryTryOfEveryAttempt)
{
    setRevision(29);
    const u32 a = longSerial(101);
    start(Bus{{{a, 1}}}, 0x1050000);
    for (int attempt = 0; attempt < 6; ++attempt) {
        controller.deviate(ZAN_CMD_GET_DISCOVERY_SERIAL_NUMBER,
                           SimDeviation::silence().after(std::chrono::milliseconds(1500)));
        controller.deviate(ZAN_CMD_GET_DISCOVERY_SERIAL_NUMBER,
                           SimDeviation::silence().after(std::chrono::milliseconds(1500)));
        controller.deviate(ZAN_CMD_GET_DISCOVERY_SERIAL_NUMBER, SimDeviation::late(std::chrono::milliseconds(0)));
    }
    std::vector<DiscoveredSensorParam> sensors;
    EXPECT_TRUE(manager.getSensorsDiscovery(sensors));
    EXPECT_EQ(countRequests(controller, ZAN_CMD_GET_DISCOVERY_SERIAL_NUMBER), 6 * 3);
    EXPECT_EQ(serialsAndIds(sensors), (std::vector<std::pair<std::string, int>>{{formatSerialNumber(a), 1}}));
    EXPECT_FALSE(log.contains("Inner sensor discovery - failed"));
}

// An older controller that stops answering: the six attempts of three tries each (revision 30 on) all run, and
// end within them: each try at most its delays and 1.5 s reply time, each failed attempt its 6.5 s of pauses
// and a renewed session of a few exchanges.
TEST_P(DiscoveryTest, SilentControllerEndsTheDiscoveryAfterItsAttempts)
{
    start(Bus{}, 0x1050000);
    controller.configure([](SimulatedController::State &s) { s.silent = true; });
    const auto begin = clock.clock().now();
    std::vector<DiscoveredSensorParam> sensors;
    EXPECT_FALSE(manager.getSensorsDiscovery(sensors));
    EXPECT_EQ(countRequests(controller, ZAN_CMD_GET_DISCOVERY_SERIAL_NUMBER), 6 * 3);
    EXPECT_LE(clock.clock().now() - begin, std::chrono::seconds(6 * (3 * 3 + 7 + 3 * 2)));
}

TEST_P(DiscoveryTest, ImprovedDiscoveryRetriesOnlyUntilOneSucceeds)
{
    start({{{longSerial(7), 1}}});
    controller.deviate(ZAN_CMD_GET_DISCOVERY_SERIAL_NUMBER, SimDeviation::nack(ZAN_NACK_COMMAND_FAILED));
    std::vector<DiscoveredSensorParam> sensors;
    ASSERT_TRUE(manager.getSensorsDiscovery(sensors));
    EXPECT_EQ(countRequests(controller, ZAN_CMD_GET_DISCOVERY_SERIAL_NUMBER), 2);
    EXPECT_EQ(sensors.size(), 1u);
    // Between the attempts the session is renewed and the number of sensors read.
    EXPECT_TRUE(log.contains("Inner sensor discovery - failed"));
    EXPECT_EQ(countRequests(controller, ZAN_CMD_GET_PARAMETER), 1);
}

struct AutomaticCase {
    const char *name;
    Bus bus;
    u8 maxNodeId;
    bool result;
    std::vector<std::pair<int, u32>> requests; // SET_NODEID (node, serial)
    std::array<u8, 6> nodeIdsAfter;            // by bus place
    u8 assigned;
    u32 highest;
};

std::vector<AutomaticCase> automaticCases()
{
    const u32 s1 = longSerial(11), s2 = longSerial(12), s3 = longSerial(13), s4 = longSerial(14), s5 = longSerial(15),
              s6 = longSerial(16);
    return {
        {"SameNodeIdTwice", {{{s1, 2}, {s2, 2}, {s3, 0}}}, 6, true, {{1, s2}, {3, s3}}, {2, 1, 3, 0, 0, 0}, 2, 3},
        {"IdAboveTheMaximum", {{{s1, 1}, {s2, 2}, {s3, 5}}}, 2, true, {{3, s3}}, {1, 2, 3, 0, 0, 0}, 1, 3},
        {"IdAboveTheBus", {{{s1, 9}, {s2, 1}}}, 250, true, {{2, s1}}, {2, 1, 0, 0, 0, 0}, 1, 2},
        {"RefusingSensorKeepsItsIdTaken",
         {{{s1, 0, true}, {s2, 0}, {s3, 1}}},
         6,
         true,
         {{2, s1}, {2, s1}, {2, s1}, {3, s2}},
         {0, 3, 1, 0, 0, 0},
         2,
         3},
        {"FullBusNeedsNothing",
         {{{s1, 6}, {s2, 5}, {s3, 4}, {s4, 3}, {s5, 2}, {s6, 1}}},
         6,
         true,
         {},
         {6, 5, 4, 3, 2, 1},
         0,
         6},
        {"FullBusAllNew",
         {{{s1, 0}, {s2, 0}, {s3, 0}, {s4, 0}, {s5, 0}, {s6, 0}}},
         6,
         true,
         {{1, s1}, {2, s2}, {3, s3}, {4, s4}, {5, s5}, {6, s6}},
         {1, 2, 3, 4, 5, 6},
         6,
         6},
    };
}

TEST_P(DiscoveryTest, AutomaticNodeIds)
{
    for (const AutomaticCase &c : automaticCases()) {
        SCOPED_TRACE(c.name);
        manager.disconnect();
        start(c.bus);
        u8 assigned = 0;
        u32 highest = 99;
        EXPECT_EQ(manager.setNodeIdsAutomatic(c.maxNodeId, &assigned, &highest), c.result);
        EXPECT_EQ(setNodeIdRequests(controller), c.requests);
        std::array<u8, 6> after{};
        const Bus now = bus();
        for (std::size_t i = 0; i < now.size(); ++i) {
            after[i] = now[i].nodeId;
        }
        EXPECT_EQ(after, c.nodeIdsAfter);
        EXPECT_EQ(assigned, c.assigned);
        EXPECT_EQ(highest, c.highest);
    }
}

TEST_P(DiscoveryTest, AutomaticNodeIdsFailWithoutDiscoveryOrFreeIds)
{
    start({{{longSerial(1), 0}}});
    // Three attempts of one try each: no answer, then two refusals.
    controller.deviate(ZAN_CMD_GET_DISCOVERY_SERIAL_NUMBER, SimDeviation::silence());
    for (int i = 0; i < 2; ++i) {
        controller.deviate(ZAN_CMD_GET_DISCOVERY_SERIAL_NUMBER, SimDeviation::nack(ZAN_NACK_COMMAND_FAILED));
    }
    u32 highest = 77;
    EXPECT_FALSE(manager.setNodeIdsAutomatic(6, nullptr, &highest));
    EXPECT_TRUE(log.contains("Sensor discovery failed: skipping Node IDs assignment"));
    EXPECT_EQ(countRequests(controller, ZAN_CMD_SET_NODEID), 0);
    EXPECT_EQ(highest, 77u);

    // An older controller merges its attempts: seven sensors for six places.
    manager.disconnect();
    start(Bus{}, 0x1050000);
    Bus first{};
    Bus second{};
    for (u32 i = 0; i < 6; ++i) {
        first[i] = {longSerial(100 + i), 0};
        second[i] = {longSerial(101 + i), 0};
    }
    controller.deviate(ZAN_CMD_GET_DISCOVERY_SERIAL_NUMBER, SimDeviation::ack(discoveryPayload(first)));
    for (int i = 0; i < 5; ++i) {
        controller.deviate(ZAN_CMD_GET_DISCOVERY_SERIAL_NUMBER, SimDeviation::ack(discoveryPayload(second)));
    }
    u8 assigned = 0;
    EXPECT_FALSE(manager.setNodeIdsAutomatic(6, &assigned, &highest));
    EXPECT_TRUE(log.contains("No free nodes available"));
    EXPECT_EQ(assigned, 7);
    EXPECT_EQ(highest, 6u);
}

TEST_P(DiscoveryTest, ManualNodeIdHandsOverOnSecondGeneration)
{
    const u32 holderSerial = controller.state().sensors[1].serialNumber; // node 2 of the bus
    const u32 newcomer = longSerial(555);
    Bus b = controller.state().bus;
    b[2] = {newcomer, 0};
    controller.configure([](SimulatedController::State &s) { s.parameters[202] = 3; });
    start(b);

    ASSERT_TRUE(manager.setNodeId(2, newcomer, false));
    EXPECT_EQ(setNodeIdRequests(controller), (std::vector<std::pair<int, u32>>{{0, holderSerial}, {2, newcomer}}));
    EXPECT_EQ(bus()[1].nodeId, 0);
    EXPECT_EQ(bus()[2].nodeId, 2);

    // Without the hand-over the controller refuses a node id that another sensor holds.
    forget();
    EXPECT_FALSE(manager.setNodeId(1, newcomer, true));
    EXPECT_TRUE(log.contains("Node ID set NOT ok"));

    // A failed hand-over ends the operation before the new node id is sent.
    forget();
    controller.deviate(ZAN_CMD_SET_NODEID, SimDeviation::nack(ZAN_NACK_COMMAND_FAILED));
    controller.deviate(ZAN_CMD_SET_NODEID, SimDeviation::nack(ZAN_NACK_COMMAND_FAILED));
    controller.deviate(ZAN_CMD_SET_NODEID, SimDeviation::nack(ZAN_NACK_COMMAND_FAILED));
    EXPECT_FALSE(manager.setNodeId(1, newcomer, false));
    EXPECT_TRUE(log.contains("Node ID reset NOT ok"));
    EXPECT_EQ(countRequests(controller, ZAN_CMD_SET_NODEID), 3);
    EXPECT_EQ(bus()[0].nodeId, 1);
}

TEST_P(DiscoveryTest, ManualNodeIdWithoutHandOver)
{
    const u32 newcomer = longSerial(556);
    Bus b = controller.state().bus;
    b[3] = {newcomer, 0};
    start(b);
    // Node id 0, serial 0, or a first-generation model: straight to the new node id.
    struct Case {
        u8 node;
        u32 serial;
        std::vector<u8> ids;
    };
    for (const Case &c : {Case{0, newcomer, {ZAN_CMD_SET_NODEID}}, Case{4, 0, {ZAN_CMD_SET_NODEID}},
                          Case{5, newcomer, {ZAN_CMD_GET_PARAMETER, ZAN_CMD_SET_NODEID}}}) {
        forget();
        EXPECT_TRUE(manager.setNodeId(c.node, c.serial, false));
        EXPECT_EQ(controller.requestIds(), c.ids);
    }
    EXPECT_EQ(bus()[3].nodeId, 5);

    // Model 3 with a holder whose serial cannot be read: the node id is still sent.
    controller.configure([](SimulatedController::State &s) { s.parameters[202] = 3; });
    forget();
    EXPECT_TRUE(manager.setNodeId(6, newcomer, false));
    EXPECT_TRUE(log.contains("Get S/N NOT ok"));
    EXPECT_EQ(setNodeIdRequests(controller), (std::vector<std::pair<int, u32>>{{6, newcomer}}));
}

TEST_P(DiscoveryTest, ResetClearsEveryNodeId)
{
    start(controller.state().bus);
    ASSERT_TRUE(manager.resetNodeId());
    ASSERT_EQ(controller.requestIds(), std::vector<u8>{ZAN_CMD_RESET_NODEID});
    ZANNodeVarValue sent{1, 1, 1};
    ZANPayload_unpackNodeVarValue(&controller.requests().front(), &sent);
    EXPECT_EQ(sent.node, 0);
    EXPECT_EQ(sent.variable, 0);
    EXPECT_EQ(sent.value, 0u);
    EXPECT_EQ(bus()[0].nodeId, 0);
    EXPECT_EQ(bus()[1].nodeId, 0);

    for (int i = 0; i < 3; ++i) {
        controller.deviate(ZAN_CMD_RESET_NODEID, SimDeviation::nack(ZAN_NACK_COMMAND_FAILED));
    }
    EXPECT_FALSE(manager.resetNodeId());
    EXPECT_TRUE(log.contains("Node ID reset NOT ok"));
}

TEST_P(DiscoveryTest, DetectedSensorsReadTheBootStateByModel)
{
    start(controller.state().bus);
    controller.configure([](SimulatedController::State &s) { s.status.statusBlock[1] = 0x03; });
    // Sensor 1 runs its application, sensor 2 sits in its boot loader.
    controller.deviate(ZAN_CMD_GET_BOOT, SimDeviation::ack({7, 16}));
    controller.deviate(ZAN_CMD_GET_BOOT, SimDeviation::ack({7, 2}));
    ControllerStatus status;
    std::vector<SensorStatus> sensors;
    ASSERT_TRUE(manager.getDetectedSensors(&status, sensors, 2, 3));
    ASSERT_EQ(sensors.size(), 2u);
    EXPECT_NE(sensors[0].getStatusText(), "Sensor in boot");
    EXPECT_EQ(sensors[1].getStatusText(), "Sensor in boot");
    std::vector<u32> indexes;
    for (const ZANPacket &packet : controller.requests()) {
        if (packet.msgId == ZAN_CMD_GET_BOOT) {
            u8 variable = 0;
            u32 index = 0;
            ZANPayload_getVarValue(packet.payload, &variable, &index);
            EXPECT_EQ(variable, 7);
            indexes.push_back(index);
        }
    }
    EXPECT_EQ(indexes, (std::vector<u32>{0, 1}));

    // The other family has no boot state to read.
    forget();
    sensors.clear();
    ASSERT_TRUE(manager.getDetectedSensors(&status, sensors, 2, 2));
    EXPECT_EQ(controller.requestIds(), std::vector<u8>{ZAN_CMD_GET_STATUS});
}

INSTANTIATE_TEST_SUITE_P(Links, DiscoveryTest, ::testing::Values(Link::Http, Link::Cp2130), linkName);

} // namespace
