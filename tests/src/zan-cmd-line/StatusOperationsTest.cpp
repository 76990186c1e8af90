// The status operations against the simulated controller, in virtual time: the controller revisions (code 97), the
// status, the blink and the sensor test.
#include "SimulatedControllerFixture.h"

#include "OperationCode.h"
#include "ZANCommandCodes.h"

#include <chrono>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;
using namespace std::chrono_literals;
using nlohmann::json;

class ControllerRevisionsTest : public SimulatedControllerFixture {
protected:
    // Revision word 6 (the fieldbus stack version) reads 0, "n.a.", until `ready` has passed on the clock.
    void fieldbusStackReadyAfter(std::chrono::milliseconds ready)
    {
        const IClock::TimePoint start = clock.clock().now();
        http.setHandler(ZAN_CMD_GET_FW_HW_REV_C, [this, start, ready](const ZANPacket &request, ZANPacket &reply) {
            const bool filled = clock.clock().now() - start >= ready;
            controller.configure(
                [filled](SimulatedController::State &s) { s.revisionWords[6] = filled ? 0x3050000 : 0; });
            controller.answer(request, reply);
        });
    }

    void setNetwork(u32 ip, u32 netmask, u32 gateway, u32 port)
    {
        controller.configure([=](SimulatedController::State &s) {
            s.parameters[208] = ip;
            s.parameters[209] = netmask;
            s.parameters[210] = gateway;
            s.parameters[211] = port;
        });
    }

    CommandLineArgs args;
};

TEST_F(ControllerRevisionsTest, TextsThatComeLateAreWaitedForASecondAtATime)
{
    ASSERT_TRUE(connect());
    fieldbusStackReadyAfter(3s);
    const std::size_t before = clock.clock().sleeps().size();
    const Outcome outcome = run(Op::ControllerRevGet, args);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.reply["params"]["fieldbus_stack_vers"], "3.5.0");
    // Three attempts found "n.a." and slept; the fourth found the text.
    const std::vector<std::chrono::milliseconds> sleeps = clock.clock().sleeps();
    EXPECT_EQ(std::vector<std::chrono::milliseconds>(sleeps.begin() + static_cast<long>(before), sleeps.end()),
              (std::vector<std::chrono::milliseconds>{1000ms, 1000ms, 1000ms}));
}

TEST_F(ControllerRevisionsTest, TextsThatNeverComeFailAfterFifteenSeconds)
{
    ASSERT_TRUE(connect());
    controller.configure([](SimulatedController::State &s) { s.revisionWords[6] = 0; });
    const std::chrono::milliseconds before = clock.clock().totalSlept();
    const Outcome outcome = run(Op::ControllerRevGet, args);
    EXPECT_EQ(outcome.result, -1);
    EXPECT_EQ(outcome.reply, json::parse(R"({"error_code":"get-revision-error","success":false})"));
    EXPECT_EQ(clock.clock().totalSlept() - before, 15000ms);
}

// Only an attempt that still lacks a text fails on time: one that found everything counts even when it ended
// after the limit.
TEST_F(ControllerRevisionsTest, ACompleteAttemptThatEndsLateCounts)
{
    ASSERT_TRUE(connect());
    http.setHandler(ZAN_CMD_GET_FW_HW_REV_C, [this](const ZANPacket &request, ZANPacket &reply) {
        clock.clock().advance(16s); // a slow controller
        controller.answer(request, reply);
    });
    const Outcome outcome = run(Op::ControllerRevGet, args);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.reply["params"]["firmware_vers"], "2.0.16");
}

TEST_F(ControllerRevisionsTest, NetworkAddressesNeedAllThreeAndALogin)
{
    struct Case {
        u32 ip, netmask, gateway;
        bool withPassword;
        bool net;
        std::size_t reads; // GET_PARAMETER requests
    };
    const Case cases[] = {
        {0xC0A80A05, 0xFFFFFF00, 0xC0A80A01, true, true, 4},
        {0xC0A80A05, 0, 0xC0A80A01, true, false, 4},
        {0, 0xFFFFFF00, 0xC0A80A01, true, false, 4},
        {0xC0A80A05, 0xFFFFFF00, 0xC0A80A01, false, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ip ^ c.netmask ^ static_cast<u32>(c.withPassword));
        manager.disconnect();
        comSessionState = {};
        setNetwork(c.ip, c.netmask, c.gateway, 502);
        ASSERT_TRUE(connect("admin", c.withPassword ? "Admin-1234" : ""));
        const Outcome outcome = run(Op::ControllerRevGet, args);
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(sent(ZAN_CMD_GET_PARAMETER), c.reads);
        EXPECT_EQ(outcome.reply["params"].contains("net"), c.net);
        if (c.net) {
            EXPECT_EQ(outcome.reply["params"]["net"],
                      json::parse(R"({"gateway":"192.168.10.1","ip_address":"192.168.10.5","netmask":"255.255.255.0",)"
                                  R"("port":502})"));
        }
        EXPECT_EQ(outcome.reply["params"]["controller_id"], "ZC123");
        EXPECT_EQ(outcome.reply["params"]["password_set"], true);
    }
}

TEST_F(ControllerRevisionsTest, AFailedAddressReadFailsTheRequestWithoutAPartialReply)
{
    ASSERT_TRUE(connect());
    controller.deviate(ZAN_CMD_GET_PARAMETER, SimDeviation::nack(2));
    controller.deviate(ZAN_CMD_GET_PARAMETER, SimDeviation::nack(2));
    controller.deviate(ZAN_CMD_GET_PARAMETER, SimDeviation::nack(2));
    const Outcome outcome = run(Op::ControllerRevGet, args);
    EXPECT_EQ(outcome.result, -1);
    EXPECT_EQ(outcome.reply, json::parse(R"({"error_code":"get-revision-error","success":false})"));
}

// A type without an Ethernet interface reads no addresses.
TEST_F(ControllerRevisionsTest, AControllerWithoutEthernetHasNoNetwork)
{
    controller.configure([](SimulatedController::State &s) {
        s.modelType = 5;
        s.parameters[208] = 0xC0A80A05;
        s.parameters[209] = 0xFFFFFF00;
        s.parameters[210] = 0xC0A80A01;
    });
    ASSERT_TRUE(connect());
    const Outcome outcome = run(Op::ControllerRevGet, args);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(sent(ZAN_CMD_GET_PARAMETER), 0u);
    EXPECT_FALSE(outcome.reply["params"].contains("net"));
}

// The status, blink and sensor test (codes 37, 40, 44), mapped from their JSON requests as the program does.
class StatusOperationsTest : public SimulatedControllerFixture {
protected:
    Outcome request(const char *text) { return SimulatedControllerFixture::request(text, args); }

    CommandLineArgs args;
};

TEST_F(StatusOperationsTest, StatusBlinkAndSensorTest)
{
    ASSERT_TRUE(connect());
    Outcome outcome = request(R"({"cmd":"status_get"})");
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.reply["params"]["sensors_revision"].size(), 2u);
    EXPECT_TRUE(outcome.reply["params"].contains("controller"));
    EXPECT_TRUE(outcome.reply["params"].contains("sensors"));
    EXPECT_TRUE(log.contains("Preparing status reply msg"));

    refuse(ZAN_CMD_GET_PARAMETER);
    outcome = request(R"({"cmd":"status_get"})");
    EXPECT_EQ(outcome.reply, json::parse(R"({"success":false})"));
    EXPECT_EQ(sent(ZAN_CMD_GET_INFO_REV_S), 0u) << "nothing else read";

    outcome = request(R"({"cmd":"blink_sensor","params":{"sensor_id":2}})");
    EXPECT_EQ(outcome.reply, json::parse(R"({"success":true})"));
    EXPECT_EQ(controller.state().ledBlinks, std::vector<u8>{2});

    // Nothing detected: exactly thirty polls, success from the last.
    outcome = request(R"({"cmd":"sensor_test","params":{"sensor_id":1,"timeout":5}})");
    EXPECT_EQ(outcome.reply, json::parse(R"({"click":false,"success":true})"));
    EXPECT_EQ(sent(ZAN_CMD_GET_SENSOR_ALARM_STATUS), 30u);

    // A first poll that fails (the controller refuses its three attempts), then a detection at the second.
    int requests = 0;
    http.setHandler(ZAN_CMD_GET_SENSOR_ALARM_STATUS, [this, &requests](const ZANPacket &request, ZANPacket &reply) {
        ++requests;
        controller.configure([requests](SimulatedController::State &s) { s.alarmBits = requests >= 4 ? 4 : 0; });
        if (requests <= 3) {
            controller.deviate(ZAN_CMD_GET_SENSOR_ALARM_STATUS, SimDeviation::nack(3));
        }
        controller.answer(request, reply);
    });
    outcome = request(R"({"cmd":"sensor_test","params":{"sensor_id":1,"timeout":5}})");
    EXPECT_EQ(outcome.reply, json::parse(R"({"click":true,"success":true})"));
    EXPECT_EQ(requests, 4);
    EXPECT_TRUE(log.contains("Sensor status is 4"));
}

// Below revision 26 the identities come from the sensor list, not from the identity records.
TEST_F(StatusOperationsTest, StatusOfARevision25Controller)
{
    controller.configure([](SimulatedController::State &s) { s.revision = 25; });
    ASSERT_TRUE(connect());
    const Outcome outcome = request(R"({"cmd":"status_get"})");
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(sent(ZAN_CMD_GET_INFO_REV_S), 0u);
    // The list has a record for each of the six places; the two present sensors come first.
    ASSERT_EQ(outcome.reply["params"]["sensors_revision"].size(), 6u);
    EXPECT_EQ(outcome.reply["params"]["sensors_revision"][1]["serial_number"], "AB123");
    EXPECT_EQ(outcome.reply["params"]["sensors_revision"][2]["connected"], false);
}

} // namespace
