/*
 * Checks how status records turn raw bytes and flags into texts, levels and JSON. Controller
 * records are filled in one call from a system status and sensor records by separate setters, and
 * both are then read back through getters or toJson. Several conditions can hold at once while a
 * record shows one text, so the priority tables set competing conditions together and expect the
 * strongest to win. Expected class and error texts come from StatusHelper, which keeps their
 * wording out of these tests.
 */
#include "ControllerStatus.h"
#include "SensorStatus.h"

#include "StatusHelper.h"

#include <gtest/gtest.h>

using namespace Corvane;
using nlohmann::json;

namespace {

constexpr std::uint8_t kRunningFlags = 0xB0; // bits 4, 5 and 7 set: no restart wait, no stop, not configuring

// Builds a record from the three values under test. The last argument is the dynamic configuration
// id, and the four before it stay zero because the callers don't look at outputs or inputs.
ControllerStatus statusOf(std::uint8_t code, std::uint16_t detail, std::uint8_t flags)
{
    ControllerStatus status;
    status.setFromSystemStatus(code, detail, flags, 0, 0, 0, 0, 1);
    return status;
}

} // namespace

// A record that was never filled reports false and leaves the target object as it was, so a caller
// can tell that there is nothing to send.
TEST(ControllerStatusTest, UnfilledRecordWritesNothing)
{
    ControllerStatus status;
    json out = json::object();
    EXPECT_FALSE(status.toJson(out));
    EXPECT_EQ(out, json::object());
}

// Bits 0 to 5 of the detail name sensors 1 to 6, and the bits above them hold two small numbers,
// not one flag per error. 0x0143 has bits 0 and 1 set (sensors 1 and 2), 1 in bits 6-7 and 1 from
// bit 8 up. 0x0560 has bit 5 set (sensor 6), again 1 in bits 6-7, but 5 from bit 8 up, which
// selects another error name.
TEST(ControllerStatusTest, ModelTypeErrorsFromTheConfigurationErrorDetail)
{
    struct Case {
        std::uint16_t detail;
        std::vector<std::string> errors;
        std::vector<std::uint8_t> sensors;
    };
    // Numbers without a name give no error: 0x00C0 holds 3 in bits 6-7 and 0x0600 holds 6 from bit
    // 8 up. 0x0003 sets two sensor bits but no error, and then the sensor list stays empty too.
    const Case cases[] = {
        {0x0143, {"unknown-sensor-model-type", "power-capability-not-supported"}, {1, 2}},
        {0x0003, {}, {}},
        {0x00C0, {}, {}},
        {0x0080, {"wrong-sensor-model-type"}, {}},
        {0x0560, {"unknown-sensor-model-type", "shape_fields-not-complinat-with-sensor-model-type"}, {6}},
        {0x0600, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.detail);
        const ControllerStatus status = statusOf(13, c.detail, kRunningFlags);
        EXPECT_EQ(status.getErrors(), c.errors);
        EXPECT_EQ(status.getAffectedSensors(), c.sensors);
        EXPECT_EQ(status.hasModelTypeErrors(), !c.errors.empty());
    }
}

TEST(ControllerStatusTest, ConfiguringKeepsTheListsButClearsTheCode)
{
    // 0x30 is the running pattern with bit 7 clear, which makes the record configuring. The error
    // code then reads 0 and both detail texts are empty, yet the lists taken from detail 0x0143
    // are still written.
    const ControllerStatus status = statusOf(13, 0x0143, 0x30);
    EXPECT_TRUE(status.isConfiguring());
    EXPECT_EQ(status.getErrorCode(), 0);
    json out = json::object();
    ASSERT_TRUE(status.toJson(out));
    EXPECT_EQ(out["status"], "Configuration/Booting");
    EXPECT_EQ(out["status_level"], 1);
    EXPECT_EQ(out["status_detail"], "");
    EXPECT_EQ(out["status_detail_code"], "");
    EXPECT_EQ(out["sensor_model_type_errors"],
              (json{{"has_errors", true},
                    {"errors", {"unknown-sensor-model-type", "power-capability-not-supported"}},
                    {"affected_sensors", {1, 2}}}));
}

TEST(ControllerStatusTest, StatusTextAndLevelByPriority)
{
    std::string class14;
    StatusHelper::formatStatus(14, class14);
    std::string class3;
    StatusHelper::formatStatus(3, class3);
    struct Case {
        std::uint8_t code;
        std::uint8_t flags;
        bool systemHasError;
        std::string text;
        std::int32_t level;
    };
    // Class 14 shows even while configuring, but class 3 gives way to the configuring text and
    // appears only once bit 7 is set. Without an error, 0x90 has bit 5 clear and reads as a stop,
    // and 0xA0 has bit 4 clear and reads as a restart wait. A system error raises the level of
    // "Running" from 0 to 1 without changing its text.
    const Case cases[] = {
        {14, 0x30, false, class14, 2},
        {3, 0x30, false, "Configuration/Booting", 1},
        {3, kRunningFlags, false, class3, 2},
        {0, kRunningFlags, false, "Running", 0},
        {0, kRunningFlags, true, "Running", 1},
        {0, 0x90, false, "Stop signal", 1},
        {0, 0xA0, false, "Waiting for manual restart", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        ControllerStatus status = statusOf(c.code, 0, c.flags);
        status.setSystemHasError(c.systemHasError);
        std::string text;
        // Starts at a value that no row expects, so a level left unwritten fails the comparison.
        std::int32_t level = -1;
        status.getStatus(text, level);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(level, c.level);
    }
}

TEST(ControllerStatusTest, OutputsAndInputsFromTheirBytes)
{
    ControllerStatus status;
    status.setFromSystemStatus(0, 0, kRunningFlags, 0, 0x21, 0x19, 0x06, 3);
    json out = json::object();
    ASSERT_TRUE(status.toJson(out));
    EXPECT_EQ(out["ossds"][0], (json{{"id", 1}, {"status", true}, {"error", false}}));
    EXPECT_EQ(out["ossds"][1], (json{{"id", 2}, {"status", false}, {"error", true}}));
    EXPECT_EQ(out["ossds"][3]["id"], 4);
    // The two inputs have opposite channel values, so swapping the channels or the inputs would
    // fail here.
    EXPECT_EQ(out["inputs"][0],
              (json{{"id", 1}, {"status", true}, {"error", false}, {"used", false}, {"ch1", false}, {"ch2", true}}));
    EXPECT_EQ(out["inputs"][1],
              (json{{"id", 2}, {"status", true}, {"error", false}, {"used", true}, {"ch1", true}, {"ch2", false}}));
    EXPECT_EQ(out["dynamic_configuration_id"], 3);
    EXPECT_EQ(out["status_detail_code"], "None");
    // The getters count from zero: input id 2 has ch1 true, but index 2 lies past it and gives
    // false. An index far out of range, such as 9, also gives false.
    EXPECT_FALSE(status.getInputCh1(2));
    EXPECT_FALSE(status.getOssdStatus(9));
}

TEST(SensorStatusTest, StatusTextAndLevelByPriority)
{
    std::string errorText;
    StatusHelper::formatError(SensorFamilyJup, 130, errorText);
    struct Case {
        bool inBoot;
        bool configuring;
        std::uint8_t code;
        bool running;
        bool systemHasError;
        std::string text;
        std::int32_t level;
    };
    // The first row sets boot, configuring and an error together, and the next rows drop the
    // strongest one in turn, which proves the order. A sensor that isn't running reads as muted,
    // and a system error changes only the level of "Running".
    const Case cases[] = {
        {true, true, 130, true, false, "Sensor in boot", 2},
        {false, true, 130, true, false, "Configuration/Booting", 1},
        {false, false, 130, true, false, errorText, 2},
        {false, false, 0, false, false, "Muted", 1},
        {false, false, 0, true, false, "Running", 0},
        {false, false, 0, true, true, "Running", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        SensorStatus status;
        status.setId(1);
        status.setErrorContext(SensorFamilyJup);
        status.setError(c.code, 1, 0, 0);
        status.setInBoot(c.inBoot);
        status.setRunning(c.running);
        status.setLevelAndConfiguring(c.systemHasError, c.configuring);
        std::string text;
        std::int32_t level = -1;
        status.getStatus(text, level);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(level, c.level);
    }
}

TEST(SensorStatusTest, DetailTextsAndConfigurationErrors)
{
    SensorStatus quiet;
    quiet.setErrorContext(SensorFamilyJup);
    // Without an error the code is still written as four zero digits, while the text is empty.
    EXPECT_EQ(quiet.getStatusDetailCode(), "0x0000");
    EXPECT_EQ(quiet.getStatusDetail(), "");

    SensorStatus class8;
    class8.setErrorContext(SensorFamilyJup);
    class8.setError(136, 2, 0, 0);
    std::string code;
    StatusHelper::formatStatusCodeDetail(SensorFamilyJup, 136, 2, code);
    EXPECT_EQ(class8.getStatusDetail(), "");
    EXPECT_EQ(class8.getStatusDetailCode(), code);

    // Class 13 naming sensor 3 (bit 2) with two kinds of configuration error.
    const std::uint16_t detail = 0x0004 | 0x0040 | 0x0100;
    const auto names = StatusHelper::getSensorConfigurationErrors(detail);
    // At least two names are needed, or the ", " separator would go untested.
    ASSERT_GE(names.size(), 2u);
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i) {
        joined += (i == 0 ? "" : ", ") + names[i];
    }
    SensorStatus third;
    third.setId(3);
    third.setError(0, 0, 13, detail);
    // Gets the same detail as sensor 3, but its own bit 3 is clear in 0x0144, so it has nothing to
    // describe.
    SensorStatus fourth;
    fourth.setId(4);
    fourth.setError(0, 0, 13, detail);
    // Has no id, so even a detail with all 16 bits set gives it no description.
    SensorStatus unnumbered;
    unnumbered.setError(0, 0, 13, 0xFFFF);
    EXPECT_EQ(third.getConfigurationErrorDescription(), joined);
    EXPECT_EQ(fourth.getConfigurationErrorDescription(), "");
    EXPECT_EQ(unnumbered.getConfigurationErrorDescription(), "");

    json out = json::object();
    EXPECT_TRUE(third.toJson(out));
    EXPECT_EQ(out["configuration_err_description"], joined);
    EXPECT_EQ(out["status_detail_code"], "0x0000");
    EXPECT_EQ(out["id"], 3);
    EXPECT_EQ(out.size(), 6u);
}

TEST(SensorStatusTest, FieldStatusesAreKeptAsTheirJson)
{
    SensorStatus status;
    std::vector<FieldStatusParam> fields(2);
    fields[0].setId(1);
    fields[0].setPresence(false);
    fields[1].setId(2);
    fields[1].setWorkingMode(1);
    status.addFieldStatus(fields);
    // Each element carries only the keys that were set, and working mode 1 is written as its name.
    EXPECT_EQ(status.getFieldStatuses(),
              json::array({{{"id", 1}, {"presence", false}}, {{"id", 2}, {"working_mode", "ACCESS"}}}));
    json out = json::object();
    status.toJson(out);
    // The field list is reachable through its getter only; toJson leaves it out.
    EXPECT_FALSE(out.contains("fields"));
}
