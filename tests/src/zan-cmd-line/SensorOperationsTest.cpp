// The sensor revisions (code 98) and the serial-number conversion (code 118) against the simulated controller.
#include "SimulatedControllerFixture.h"

#include "OperationCode.h"
#include "ParserAndFormatters.h"
#include "SensorOperations.h"
#include "ZANCommandCodes.h"

namespace {

using namespace Corvane;
using namespace Corvane::Testing;
using nlohmann::json;

// The serial-number code of a sensor (variable 8) and its board serial-number code (variable 16).
constexpr u8 kCode = 8;
constexpr u8 kBoard = 16;
// Sensor 1 of the simulated controller: hardware id 0x201000, 32-bit serial numbers.
const u32 kCode12345 = parseShortSerialNumber("12345");
constexpr u32 kConverted12345 = 0x4023039; // "0201-12345"

class SensorOperationsTest : public SimulatedControllerFixture {
protected:
    void setSensorVariable(int sensor, u8 variable, u32 value)
    {
        controller.configure([=](SimulatedController::State &s) { s.sensors[sensor - 1].variables[variable] = value; });
    }
    u32 sensorVariable(int sensor, u8 variable) const
    {
        const SimulatedController::State state = controller.state();
        const auto &variables = state.sensors[sensor - 1].variables;
        const auto found = variables.find(variable);
        return found != variables.end() ? found->second : 0;
    }

    CommandLineArgs args;
};

TEST(LongSerialNumber, OnlyFiveDigitSerialsOfTheShortFormConvert)
{
    struct Case {
        const char *text; // the 24-bit serial number, or null for a raw code
        u32 code;
        u32 hwid;
        u32 expected;
    };
    const Case cases[] = {
        {"12345", 0, 0x201000, kConverted12345},
        {"12345", 0, 0x20B1000, 0x41620000u | 12345u}, // hardware id bits 12 to 25 become bits 17 to 30
        {"AB123", 0, 0x201000, 0},                     // letters: no number to carry over
        {"1A345", 0, 0x201000, 0},
        {"00000", 0, 0x201000, 0},
        {nullptr, kConverted12345, 0x201000, 0}, // already the 32-bit form ("0201-12345")
        {nullptr, 0, 0x201000, 0},
    };
    for (const Case &c : cases) {
        const u32 code = c.text != nullptr ? parseShortSerialNumber(c.text) : c.code;
        EXPECT_EQ(longSerialNumberOf(code, c.hwid), c.expected) << (c.text ? c.text : "raw") << " " << code;
    }
    EXPECT_EQ(formatSerialNumber(longSerialNumberOf(parseShortSerialNumber("12345"), 0x20B1000)), "20B1-12345");
}

TEST_F(SensorOperationsTest, ConversionKeepsTheOldCodeAndRunsOnce)
{
    ASSERT_TRUE(connect());
    setSensorVariable(1, kCode, kCode12345);
    const Outcome first = run(Op::ConvertSensorSerials, args);
    EXPECT_EQ(first.result, 0);
    EXPECT_EQ(first.reply, json::parse(R"({"success":true})"));
    EXPECT_EQ(sensorVariable(1, kCode), kConverted12345);
    EXPECT_EQ(sensorVariable(1, kBoard), kCode12345);
    EXPECT_TRUE(log.contains("32-bit format serial number 0201-12345"));
    // Sensor 2 takes no 32-bit serial numbers.
    EXPECT_EQ(sensorVariable(2, kCode), 0u);

    // The board code is set now: a second run only lists.
    const Outcome second = run(Op::ConvertSensorSerials, args);
    EXPECT_EQ(second.result, 0);
    EXPECT_EQ(sent(ZAN_CMD_SET_SENSOR_VALUE), 0u);
    EXPECT_EQ(sensorVariable(1, kCode), kConverted12345);
}

TEST_F(SensorOperationsTest, CodesThatAreNotFiveDigitsOfTheShortFormStay)
{
    ASSERT_TRUE(connect());
    for (const u32 code : {parseShortSerialNumber("AB123"), kConverted12345, 0u}) {
        setSensorVariable(1, kCode, code);
        const Outcome outcome = run(Op::ConvertSensorSerials, args);
        EXPECT_EQ(outcome.result, 0) << code;
        EXPECT_EQ(sent(ZAN_CMD_SET_SENSOR_VALUE), 0u) << code;
        EXPECT_EQ(sensorVariable(1, kCode), code);
        EXPECT_EQ(sensorVariable(1, kBoard), 0u);
    }
}

// A board code that could not be read may well be set: nothing is written over it.
TEST_F(SensorOperationsTest, AnUnreadBoardCodeIsNotOverwritten)
{
    ASSERT_TRUE(connect());
    setSensorVariable(1, kCode, kCode12345);
    // Sensor 1's variable 8 answers; its variable 16 does not.
    http.setHandler(ZAN_CMD_GET_SENSOR_VALUE, [this](const ZANPacket &request, ZANPacket &reply) {
        if (request.payload[0] == 1 && request.payload[1] == kBoard) {
            ControllerSimulator::makeNack(request, reply, 4);
            return;
        }
        controller.answer(request, reply);
    });
    const Outcome outcome = run(Op::ConvertSensorSerials, args);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(sent(ZAN_CMD_SET_SENSOR_VALUE), 0u);
    EXPECT_EQ(sensorVariable(1, kCode), kCode12345);
}

TEST_F(SensorOperationsTest, AFailedWriteFailsTheRequestAndNeverLosesTheOldCode)
{
    ASSERT_TRUE(connect());
    setSensorVariable(1, kCode, kCode12345);
    // The board code cannot be written: the serial number is left as it was.
    http.setHandler(ZAN_CMD_SET_SENSOR_VALUE, [](const ZANPacket &request, ZANPacket &reply) {
        ControllerSimulator::makeNack(request, reply, 4);
    });
    Outcome outcome = run(Op::ConvertSensorSerials, args);
    EXPECT_EQ(outcome.result, -1);
    EXPECT_EQ(outcome.reply, json::parse(R"({"success":false})"));
    EXPECT_EQ(sensorVariable(1, kCode), kCode12345);

    // The board code is written but the new code is not.
    http.setHandler(ZAN_CMD_SET_SENSOR_VALUE, [this](const ZANPacket &request, ZANPacket &reply) {
        if (request.payload[1] == kCode) {
            ControllerSimulator::makeNack(request, reply, 4);
            return;
        }
        controller.answer(request, reply);
    });
    outcome = run(Op::ConvertSensorSerials, args);
    EXPECT_EQ(outcome.result, -1);
    EXPECT_EQ(sensorVariable(1, kBoard), kCode12345);
    EXPECT_EQ(sensorVariable(1, kCode), kCode12345);
}

TEST_F(SensorOperationsTest, RevisionsCarryTheInternalFirmwareOfTheJupFamily)
{
    ASSERT_TRUE(connect());
    Outcome outcome = run(Op::SensorRevGet, args);
    EXPECT_EQ(outcome.result, 0);
    ASSERT_EQ(outcome.reply["params"]["sensors_revision"].size(), 2u);
    EXPECT_EQ(outcome.reply["params"]["sensors_revision"][0]["firmware_vers_internal"], "5.1.2");
    EXPECT_EQ(outcome.reply["params"]["sensors_revision"][1]["firmware_vers_internal"], "5.1.1");

    // Another family: no internal version is read.
    controller.configure([](SimulatedController::State &s) { s.parameters[202] = 3; });
    outcome = run(Op::SensorRevGet, args);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(sent(ZAN_CMD_GET_SENSOR_VALUE), 0u);
    EXPECT_EQ(outcome.reply["params"]["sensors_revision"][0]["firmware_vers_internal"], "0.0.0");
}

// A sensor count beyond the six sensors of a bus is read as six.
TEST_F(SensorOperationsTest, TheSensorCountIsBoundedBeforeItIndexes)
{
    controller.configure([](SimulatedController::State &s) { s.parameters[16] = 200; });
    ASSERT_TRUE(connect());
    const Outcome revisions = run(Op::SensorRevGet, args);
    EXPECT_EQ(revisions.result, 0);
    EXPECT_EQ(revisions.reply["params"]["sensors_revision"].size(), 6u);
    const Outcome conversion = run(Op::ConvertSensorSerials, args);
    EXPECT_EQ(conversion.result, 0);
}

TEST_F(SensorOperationsTest, AFailedReadGivesTheRevisionError)
{
    ASSERT_TRUE(connect());
    http.setHandler(ZAN_CMD_GET_PARAMETER, [](const ZANPacket &request, ZANPacket &reply) {
        ControllerSimulator::makeNack(request, reply, 2);
    });
    const json failed = json::parse(R"({"error_code":"get-sensor-revision-error","success":false})");
    EXPECT_EQ(run(Op::SensorRevGet, args).reply, failed);
    EXPECT_EQ(run(Op::ConvertSensorSerials, args).reply, failed);
    EXPECT_EQ(sent(ZAN_CMD_GET_INFO_REV_S), 0u);
}

} // namespace
