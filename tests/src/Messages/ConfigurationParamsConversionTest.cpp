// The configuration bag to the device record and back: what each direction stores, and what a request that
// the controller cannot take is refused with (the error lines in order).
#include "CapabilityFlags.h"
#include "ConfigurationParams.h"
#include "JsonText.h"
#include "LogCapture.h"
#include "ParserAndFormatters.h"
#include "RawSystemConfiguration.h"
#include "ScopedSessionRecord.h"

#include <Poco/Message.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Corvane {
namespace {

using json = nlohmann::json;
using Lines = std::vector<std::string>;

using Testing::ScopedRevision;

json field(int id, int distance)
{
    return {{"id", id},
            {"working_mode", 1},
            {"restart_timeout", 500},
            {"distance", distance},
            {"rcs_gain", 0.0},
            {"static_objects_detection", false},
            {"fov_left", 45},
            {"fov_right", 40},
            {"corridor_left", 300},
            {"corridor_right", 300}};
}

json sensor(int id)
{
    return {{"id", id},
            {"group", 1},
            {"x", 1500},
            {"y", 1000},
            {"h", 500},
            {"pitch", -10},
            {"roll", 0},
            {"yaw", 90},
            {"masking_sensitivity", "low"},
            {"masking_distance", 300},
            {"acc_enable", 1},
            {"acc_enable_pitch", 1},
            {"acc_enable_roll", 1},
            {"acc_enable_yaw", 1},
            {"environmental_robustness", 0},
            {"environmental_robustness_2", 0}};
}

json dynamicConfig(int id, int sensors)
{
    json parts = json::array();
    for (int s = 1; s <= sensors; ++s) {
        parts.push_back({{"sensor_id", s}, {"fields", {field(1, 1500), field(2, 1000), field(3, 0), field(4, 0)}}});
    }
    return {{"id", id}, {"checksum", 0}, {"sensor_configs", parts}};
}

// A request that every revision takes.
json validRequest(int sensors = 2, int configs = 1)
{
    json request = {{"num_sensors", sensors},
                    {"num_dynamic_configs", configs},
                    {"sensors_model", "JUP"},
                    {"expected_sensors_model_type", "ANY"},
                    {"controller_channel", 2},
                    {"access_sensitivity", "normal"},
                    {"restart_sensitivity", "high"},
                    {"input1", "restart"},
                    {"input2", "stop"},
                    {"input1ch1", "restart"},
                    {"input1ch2", "fieldbus"},
                    {"input2ch1", "teachin"},
                    {"input2ch2", "not-configured"},
                    {"time_muting_input_low_1", 120},
                    {"time_muting_input_high_1", 3000},
                    {"time_muting_input_diff_1", 70},
                    {"time_muting_input_low_2", 250},
                    {"time_muting_input_high_2", 4000},
                    {"time_muting_input_diff_2", 90},
                    {"output1", "field1"},
                    {"output2", "field2"},
                    {"output3", "diagnostic"},
                    {"output4", "restart"},
                    {"field1_restart_mode", "automatic"},
                    {"field2_restart_mode", "manual"},
                    {"field3_restart_mode", "automatic"},
                    {"field4_restart_mode", "manual"},
                    {"ossd_pulse_width", "long"},
                    {"country", 39},
                    {"country_override", 5},
                    {"log_level", 3},
                    {"ossd_checks", true},
                    {"fields_management", 1},
                    {"application_type", 0},
                    {"restart_feedback_blink", 1},
                    {"digital_input_logic", 0},
                    {"sod_sensitivity_db", 3},
                    {"interference_robustness_level", "high"},
                    {"ext_backup", true},
                    {"ext_backup_users_data", true},
                    {"ext_restore", false},
                    {"input_debouncing", 20},
                    {"teachin_offset", 1},
                    {"teachin_corridor", 2},
                    {"teachin_azimuth", 3},
                    {"teachin_max_distance", 4},
                    {"teachin_min_distance", 5},
                    {"area_size_x", 12000},
                    {"area_size_y", 8000}};
    request["sensors"] = json::array();
    for (int s = 1; s <= sensors; ++s) {
        request["sensors"].push_back(sensor(s));
    }
    request["dynamic_configs"] = json::array();
    for (int d = 1; d <= configs; ++d) {
        request["dynamic_configs"].push_back(dynamicConfig(d, sensors));
    }
    return request;
}

// The request without corridors, for a revision whose field record carries none.
json withoutCorridors(json request)
{
    for (json &config : request["dynamic_configs"]) {
        for (json &part : config["sensor_configs"]) {
            for (json &f : part["fields"]) {
                f["corridor_left"] = 0;
                f["corridor_right"] = 0;
            }
        }
    }
    return request;
}

struct Conversion {
    bool ok = false;
    Lines errors;
    std::unique_ptr<RawSystemConfiguration> record;
};

Conversion convert(const json &request, std::uint32_t revision)
{
    ScopedRevision scoped(revision);
    ConfigurationParams bag;
    bag.parse(&request);
    Testing::LogCapture capture(Poco::Message::PRIO_ERROR);
    Conversion result;
    result.record = std::make_unique<RawSystemConfiguration>();
    result.ok = bag.getSystemConfig(*result.record);
    result.errors = capture.texts();
    return result;
}

json &firstField(json &request)
{
    return request["dynamic_configs"][0]["sensor_configs"][0]["fields"][0];
}

TEST(ConfigurationParamsToRecordTest, RefusedRequestsLogTheirLinesInOrder)
{
    struct Case {
        const char *name;
        std::uint32_t revision;
        std::function<void(json &)> change;
        Lines errors;
    };
    const std::string firstFieldError = "Error in field 1 params for sensor 1 in cfg 1";
    // The second error line: the refused field's JSON as the writers give it.
    const auto fieldLine = [](int id, long distance, int restartTimeout) {
        return R"({"corridor_left":300,"corridor_right":300,"distance":)" + std::to_string(distance) +
               R"(,"fov_left":45,"fov_right":40,"id":)" + std::to_string(id) + R"(,"rcs_gain":0.0,"restart_timeout":)" +
               std::to_string(restartTimeout) +
               R"(,"shape_type":"corridor","static_objects_detection":false,"working_mode":1})";
    };
    const Case cases[] = {
        {"more sensors than counted",
         34,
         [](json &r) { r["sensors"].push_back(sensor(3)); },
         {"Number of sensors mismatch", "Cannot get controller params"}},
        {"33 dynamic configurations",
         34,
         [](json &r) {
             r["num_dynamic_configs"] = 33;
             for (int d = 2; d <= 33; ++d) {
                 r["dynamic_configs"].push_back(dynamicConfig(d, 2));
             }
         },
         {"Number of dynamic configs mismatch", "Cannot get controller params"}},
        {"sensor count that wraps to a match",
         34,
         [](json &r) { r["num_sensors"] = 4294967298ULL; },
         {"Number of sensors mismatch", "Cannot get controller params"}},
        {"sensor id above the count",
         34,
         [](json &r) { r["sensors"][1]["id"] = 3; },
         {"Sensor has invalid group or id", "Cannot get controller params"}},
        {"duplicate sensor id",
         34,
         [](json &r) { r["sensors"][1]["id"] = 1; },
         {"Sensor id 1 used twice", "Cannot get controller params"}},
        {"group beyond 32 bits",
         34,
         [](json &r) { r["sensors"][0]["group"] = 4294967296ULL; },
         {"Value of group out of range", "Cannot get controller params"}},
        {"group below the signed 32 bits",
         34,
         [](json &r) { r["sensors"][1]["group"] = -2147483649LL; },
         {"Value of group out of range", "Cannot get controller params"}},
        {"no sensors array",
         34,
         [](json &r) { r.erase("sensors"); },
         {"No sensors provided", "Cannot get controller params"}},
        {"sensors that are no array", 34, [](json &r) { r["sensors"] = json::object(); }, {"Not of its kind: sensors"}},
        {"sensor names that are no array",
         34,
         [](json &r) {
             r["nicknames"] = json{{"controller", ""}, {"sensors", "abc"}};
         },
         {"Not of its kind: nicknames.sensors"}},
        {"unknown sensor family",
         34,
         [](json &r) { r["sensors_model"] = "radar"; },
         {"No sensors model provided", "Cannot get controller params"}},
        {"missing muting period 2",
         34,
         [](json &r) { r.erase("time_muting_input_high_2"); },
         {"No muting period 2 provided", "Cannot get controller params"}},
        {"country override beyond 8 bits",
         34,
         [](json &r) { r["country_override"] = 300; },
         {"Value of country_override out of range", "Cannot get controller params"}},
        {"missing OSSD checks",
         28,
         [](json &r) { r.erase("ossd_checks"); },
         {"No OSSD no checks provided", "Cannot get controller params"}},
        {"sod sensitivity beyond 32 bits",
         29,
         [](json &r) { r["sod_sensitivity_db"] = 100; },
         {"No sod sensitivity provided", "Cannot get controller params"}},
        {"missing teach-in azimuth",
         33,
         [](json &r) { r.erase("teachin_azimuth"); },
         {"No teachin azimuth provided", "Cannot get controller params"}},
        {"missing area size", 34, [](json &r) { r.erase("area_size_y"); }, {"Cannot get controller params"}},
        {"area size beyond 16 bits",
         34,
         [](json &r) { r["area_size_x"] = 70000; },
         {"Value of area_size_x out of range", "Cannot get controller params"}},
        {"position beyond 16 bits",
         34,
         [](json &r) { r["sensors"][0]["x"] = 70000; },
         {"Sensor has invalid x position", "Cannot get static sensor params"}},
        {"missing yaw",
         34,
         [](json &r) { r["sensors"][1].erase("yaw"); },
         {"Sensor has invalid yaw position", "Cannot get static sensor params"}},
        {"masking distance beyond 16 bits",
         34,
         [](json &r) { r["sensors"][1]["masking_distance"] = 70000; },
         {"Antimasking distance error", "Cannot get anti-tampering params"}},
        {"unknown masking sensitivity",
         28,
         [](json &r) { r["sensors"][0]["masking_sensitivity"] = "max"; },
         {"No antimasking sensitivity provided", "Cannot get anti-tampering params"}},
        {"missing accelerometer flag",
         28,
         [](json &r) { r["sensors"][1].erase("acc_enable_roll"); },
         {"No antitamper provided", "Cannot get anti-tampering params"}},
        {"missing corridor of the first field",
         34,
         [](json &r) { firstField(r).erase("corridor_right"); },
         {firstFieldError,
          R"({"distance":1500,"fov_left":45,"fov_right":40,"id":1,"rcs_gain":0.0,"restart_timeout":500,)"
          R"("shape_type":"corridor","static_objects_detection":false,"working_mode":1,"corridor_left":300})",
          "Cannot get dynamic config params"}},
        {"distance beyond 65,535 cm",
         34,
         [](json &r) { firstField(r)["distance"] = 655360; },
         {firstFieldError, fieldLine(1, 655360, 500), "Cannot get dynamic config params"}},
        {"far end beyond 65,535 cm",
         34,
         [](json &r) { firstField(r)["distance"] = 655000; },
         {"Error in field 2 params for sensor 1 in cfg 1", fieldLine(2, 1000, 500),
          "Cannot get dynamic config params"}},
        {"field wider than a byte at revision 32",
         32,
         [](json &r) {
             firstField(r)["fov_left"] = 150;
             firstField(r)["fov_right"] = 150;
         },
         {"Field 1 of sensor 1 in cfg 1 does not fit the field record of revision 32"}},
        {"left edge right of the right edge at revision 30",
         30,
         [](json &r) {
             r["dynamic_configs"][0]["sensor_configs"][1]["fields"][2]["fov_left"] = 50;
             r["dynamic_configs"][0]["sensor_configs"][1]["fields"][2]["fov_right"] = -60;
         },
         {"Field 3 of sensor 2 in cfg 1 does not fit the field record of revision 30"}},
        {"field deeper than 16-bit millimetres at revision 33",
         33,
         [](json &r) { firstField(r)["distance"] = 65540; },
         {"Field 1 of sensor 1 in cfg 1 does not fit the field record of revision 33"}},
        {"narrow field of the family without corridors beyond a byte",
         27,
         [](json &r) {
             r["sensors_model"] = "ULVAR(V2)";
             r.erase("ossd_checks");
             firstField(r)["fov_left"] = 153;
             firstField(r)["fov_right"] = 153;
         },
         {"Field 1 of sensor 1 in cfg 1 does not fit the field record of revision 27"}},
        {"corridor at revision 27, whose field record carries none",
         27,
         [](json &r) {
             r.erase("ossd_checks");
             r = withoutCorridors(r);
             r["dynamic_configs"][0]["sensor_configs"][1]["fields"][2]["corridor_right"] = 10;
         },
         {"Field 3 of sensor 2 in cfg 1: the field record of revision 27 holds no corridors"}},
        {"empty list of sensor parts",
         34,
         [](json &r) { r["dynamic_configs"][0]["sensor_configs"] = json::array(); },
         {"Not of its kind: dynamic_configs[0].sensor_configs"}},
        {"empty list of fields",
         34,
         [](json &r) { r["dynamic_configs"][0]["sensor_configs"][1]["fields"] = json::array(); },
         {"Not of its kind: dynamic_configs[0].sensor_configs[1].fields"}},
        {"empty field",
         34,
         [](json &r) { firstField(r) = json::object(); },
         {"Not of its kind: dynamic_configs[0].sensor_configs[0].fields"}},
        {"empty sensor", 34, [](json &r) { r["sensors"][1] = json::object(); }, {"Not of its kind: sensors"}},
        {"masking distance beyond 32 bits before revision 28",
         27,
         [](json &r) { r["sensors"][0]["masking_distance"] = 4294967296ULL; },
         {"Antimasking distance error", "Cannot get anti-tampering params"}},
        {"flag beyond 32 bits",
         28,
         [](json &r) { r["sensors"][0]["acc_enable"] = 4294967297ULL; },
         {"Value out of range: sensors[0].acc_enable 4294967297"}},
        {"hardware id beyond 32 bits",
         34,
         [](json &r) { r["sensors"][1]["hwid"] = -1; },
         {"Value out of range: sensors[1].hwid -1"}},
        {"sod sensitivity unread below revision 29",
         27,
         [](json &r) { r["sod_sensitivity_db"] = 2147483648LL; },
         {"Value out of range: sod_sensitivity_db 2147483648"}},
        {"dynamic configuration id beyond 8 bits",
         34,
         [](json &r) { r["dynamic_configs"][0]["id"] = 257; },
         {"Value out of range: dynamic_configs[0].id 257"}},
        {"restart time below 0",
         34,
         [](json &r) { firstField(r)["restart_timeout"] = -1; },
         {firstFieldError, fieldLine(1, 1500, 65535), "Cannot get dynamic config params"}},
        {"seven sensor parts",
         34,
         [](json &r) {
             auto &parts = r["dynamic_configs"][0]["sensor_configs"];
             while (parts.size() < 7) {
                 parts.push_back(parts[0]);
             }
         },
         {"Too many sensor configs in cfg 1", "Cannot get dynamic config params"}},
        {"five fields",
         34,
         [](json &r) { r["dynamic_configs"][0]["sensor_configs"][1]["fields"].push_back(field(5, 10)); },
         {"Too many fields for sensor 2 in cfg 1", "Cannot get dynamic config params"}},
        {"no fields array",
         34,
         [](json &r) { r["dynamic_configs"][0]["sensor_configs"][1].erase("fields"); },
         {"Error in getSensorsFields for sensor 2 in cfg 1", "Cannot get dynamic config params"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        json request = validRequest();
        c.change(request);
        const Conversion result = convert(request, c.revision);
        EXPECT_FALSE(result.ok);
        if (std::string(c.name) == "missing corridor of the first field") {
            // The field's JSON is the second line; its member order is the JSON library's.
            ASSERT_EQ(result.errors.size(), 3u);
            EXPECT_EQ(result.errors[0], c.errors[0]);
            EXPECT_EQ(json::parse(result.errors[1]), json::parse(c.errors[1]));
            EXPECT_EQ(result.errors[2], c.errors[2]);
            continue;
        }
        EXPECT_EQ(result.errors, c.errors);
    }
}

TEST(ConfigurationParamsToRecordTest, DistancesThatSumBeyondTheFieldAreRefusedAtTheFieldThatOverflows)
{
    json request = validRequest();
    auto &fields = request["dynamic_configs"][0]["sensor_configs"][0]["fields"];
    for (auto &f : fields) {
        f["distance"] = 200000;
    }
    const Conversion result = convert(request, 34);
    EXPECT_FALSE(result.ok);
    ASSERT_EQ(result.errors.size(), 3u);
    EXPECT_EQ(result.errors[0], "Error in field 4 params for sensor 1 in cfg 1");
    EXPECT_EQ(result.errors[2], "Cannot get dynamic config params");
}

// What each revision's record holds is taken: a 32-bit masking distance before revision 28 (the whole parameter
// as read, written back whole), the controller's own 32-bit masking distance, a band of 690 m once the fields
// have a type of their own, a width of a whole byte below that, and edges given as their unsigned 16-bit form.
TEST(ConfigurationParamsToRecordTest, ValuesTheRecordOfTheRevisionHoldsAreTaken)
{
    {
        json request = withoutCorridors(validRequest());
        request.erase("ossd_checks");
        // Below revision 28 every sensor reads back the first's distance: the second has it too.
        request["sensors"][0]["masking_distance"] = 0x03840190;
        request["sensors"][1]["masking_distance"] = 0x03840190;
        const Conversion result = convert(request, 27);
        ASSERT_TRUE(result.ok) << ::testing::PrintToString(result.errors);
        EXPECT_EQ(result.record->params[41], 0x03840190u);
    }
    {
        json request = validRequest();
        request["masking_distance"] = 70000;
        firstField(request)["distance"] = 1000;
        request["dynamic_configs"][0]["sensor_configs"][0]["fields"][1]["distance"] = 69000;
        const Conversion result = convert(request, 34);
        ASSERT_TRUE(result.ok) << ::testing::PrintToString(result.errors);
        const RawFieldRecord &second = result.record->fieldSets[0][0][1];
        EXPECT_EQ(second.minRangeCm, 100);
        EXPECT_EQ(second.maxRangeCm, 7000);
        EXPECT_EQ(result.record->fieldSets[0][0][2].minRangeCm, 7000);
    }
    for (std::uint32_t revision : {30u, 32u, 33u}) {
        SCOPED_TRACE(revision);
        json request = validRequest();
        // Revision 30 keeps the width only, as two equal halves.
        firstField(request)["fov_left"] = 127;
        firstField(request)["fov_right"] = revision == 30 ? 127 : 128;
        firstField(request)["distance"] = 65530;
        const Conversion result = convert(request, revision);
        ASSERT_TRUE(result.ok) << ::testing::PrintToString(result.errors);
        EXPECT_EQ(result.record->fieldSets[0][0][0].leftStart, -127);
        EXPECT_EQ(result.record->fieldSets[0][0][0].maxRangeCm, 6553);
    }
    {
        json request = validRequest();
        firstField(request)["fov_left"] = 46;
        firstField(request)["fov_right"] = 65491; // -45
        const Conversion result = convert(request, 34);
        ASSERT_TRUE(result.ok) << ::testing::PrintToString(result.errors);
        EXPECT_EQ(result.record->fieldSets[0][0][0].leftStart, -46);
        EXPECT_EQ(result.record->fieldSets[0][0][0].rightEnd, -45);
    }
}

TEST(ConfigurationParamsToRecordTest, TwoSensorsFillTheUnusedSlots)
{
    for (std::uint32_t revision : {33u, 34u}) {
        SCOPED_TRACE(revision);
        const Conversion result = convert(validRequest(), revision);
        ASSERT_TRUE(result.ok) << ::testing::PrintToString(result.errors);
        const RawParams &p = result.record->params;
        EXPECT_EQ(p[16], 2u);
        EXPECT_EQ(p[17], 1u);
        for (int k = 29; k <= 32; ++k) {
            EXPECT_EQ(p[k], 1u);
        }
        const std::uint32_t unused[] = {100, 100, 0, 180, 180, 0};
        for (int slot = 2; slot < 6; ++slot) {
            for (int j = 0; j < 6; ++j) {
                EXPECT_EQ(p[102 + 6 * slot + j], revision >= 34 ? 0u : unused[j]);
            }
        }
        // Sensor 1 at 1500, 1000, 500 mm, pitch -10.
        EXPECT_EQ(p[102], 150u);
        EXPECT_EQ(p[103], 100u);
        EXPECT_EQ(p[104], 50u);
        EXPECT_EQ(p[105], 170u);
        EXPECT_EQ(p[106], 180u);
        EXPECT_EQ(p[107], 90u);
        EXPECT_EQ(p[158], 5u * (1u << 24) + 100u);
        EXPECT_EQ(p[43], revision >= 34 ? 0x111111u : 1u);
        EXPECT_EQ(p[24], 4u);
        EXPECT_EQ(p[25], 1u);
        EXPECT_EQ(p[26], 0b1010u);
        EXPECT_EQ(p[2], 3u);
        EXPECT_EQ(p[49], 1995u);
        EXPECT_EQ(p[61], 5u);
        EXPECT_EQ(p[12], 2u);
        EXPECT_EQ(p[15], 2u);
    }
}

TEST(ConfigurationParamsToRecordTest, AccelerometerAndMaskingBitsPerSensor)
{
    json request = validRequest();
    request["sensors"][1]["acc_enable_pitch"] = 0;
    request["sensors"][1]["masking_sensitivity"] = "high";
    request["sensors"][1]["masking_distance"] = 65535;
    const Conversion result = convert(request, 34);
    ASSERT_TRUE(result.ok);
    const RawParams &p = result.record->params;
    EXPECT_EQ(p[40], 1u | (5u << 4));
    EXPECT_EQ(p[39], 1u | (3u << 4));
    EXPECT_EQ(p[41], 300u | (65535u << 16));
    EXPECT_EQ(p[54], 0u);
}

TEST(ConfigurationParamsToRecordTest, BeforeRevision28OnlyTheFirstSensorsMaskingIsRead)
{
    json request = withoutCorridors(validRequest());
    request.erase("ossd_checks");
    request.erase("expected_sensors_model_type");
    for (const char *key : {"masking_sensitivity", "masking_distance", "acc_enable", "acc_enable_yaw"}) {
        request["sensors"][1].erase(key);
    }
    request["sensors"][0]["acc_enable_yaw"] = 0;
    const Conversion result = convert(request, 27);
    ASSERT_TRUE(result.ok) << ::testing::PrintToString(result.errors);
    const RawParams &p = result.record->params;
    EXPECT_EQ(p[39], 1u);
    EXPECT_EQ(p[40], 3u);
    EXPECT_EQ(p[41], 300u);
    EXPECT_EQ(p[12], 0u);
    EXPECT_EQ(p[56], 0u);
}

// Below revision 28 the record keeps the first sensor's masking and accelerometer settings, and a read gives them to
// every sensor: another sensor's own settings would be taken and read back as the first's. They are refused unless
// the record would hold them the same (the accelerometer's axes are not kept while it is off); from 28 each is kept.
TEST(ConfigurationParamsToRecordTest, BeforeRevision28ASensorsOwnMaskingOrAccelerometerSettingsAreRefused)
{
    struct Case {
        const char *what;
        std::function<void(json &)> change;
        bool taken;         // below revision 28
        bool from28 = true; // each sensor has its own settings there, its distance in a 16-bit half
    };
    const auto second = [](json &r) -> json & { return r["sensors"][1]; };
    const std::vector<Case> cases = {
        {"every sensor as the first", [](json &) {}, true},
        {"the second without settings of its own",
         [&](json &r) {
             for (const char *key : {"masking_sensitivity", "masking_distance", "acc_enable", "acc_enable_pitch",
                                     "acc_enable_roll", "acc_enable_yaw"}) {
                 second(r).erase(key);
             }
         },
         true, false},
        {"flags as true and 1", [&](json &r) { second(r)["acc_enable"] = true; }, true},
        {"axes that differ while both accelerometers are off",
         [&](json &r) {
             for (json &sensor : r["sensors"]) {
                 sensor["acc_enable"] = 0;
             }
             second(r)["acc_enable"] = false;
             second(r)["acc_enable_pitch"] = 0;
         },
         true},
        {"sensitivity", [&](json &r) { second(r)["masking_sensitivity"] = "high"; }, false},
        {"distance", [&](json &r) { second(r)["masking_distance"] = 301; }, false},
        {"distance the same in its low 16 bits", [&](json &r) { second(r)["masking_distance"] = 300 + 65536; }, false,
         false},
        {"accelerometer off", [&](json &r) { second(r)["acc_enable"] = 0; }, false},
        {"pitch", [&](json &r) { second(r)["acc_enable_pitch"] = 0; }, false},
        {"roll", [&](json &r) { second(r)["acc_enable_roll"] = false; }, false},
        {"yaw", [&](json &r) { second(r)["acc_enable_yaw"] = 0; }, false},
        {"the sixth sensor's distance", [](json &r) { r["sensors"][5]["masking_distance"] = 1; }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        json request = withoutCorridors(validRequest(6));
        c.change(request);
        const Conversion from = convert(request, 28);
        request.erase("ossd_checks");
        request.erase("expected_sensors_model_type");
        const Conversion below = convert(request, 27);
        EXPECT_EQ(below.ok, c.taken) << ::testing::PrintToString(below.errors);
        if (!c.taken) {
            EXPECT_NE(::testing::PrintToString(below.errors).find("differ from the first sensor's"), std::string::npos);
        }
        EXPECT_EQ(from.ok, c.from28) << ::testing::PrintToString(from.errors);
    }
}

TEST(ConfigurationParamsToRecordTest, FieldBandsAndEdgesInDeviceUnits)
{
    for (const char *family : {"JUP", "ULVAR(V1)"}) {
        SCOPED_TRACE(family);
        json request = validRequest();
        request["sensors_model"] = family;
        const Conversion result = convert(request, 34);
        ASSERT_TRUE(result.ok);
        const RawSensorFields &fields = result.record->fieldSets[0];
        const std::uint16_t ends[4][2] = {{0, 150}, {150, 250}, {250, 250}, {250, 250}};
        for (int f = 0; f < 4; ++f) {
            EXPECT_EQ(fields[0][f].minRangeCm, ends[f][0]);
            EXPECT_EQ(fields[0][f].maxRangeCm, ends[f][1]);
            EXPECT_EQ(fields[0][f].isUsed, f < 2 ? 1 : 0);
            EXPECT_EQ(fields[0][f].leftStart, -45);
            EXPECT_EQ(fields[0][f].rightEnd, 40);
            EXPECT_EQ(fields[0][f].RCSGain, 2000);
        }
        const bool jup = std::string(family) == "JUP";
        EXPECT_EQ(fields[0][0].leftCorridor, jup ? -30 : 0);
        EXPECT_EQ(fields[0][0].rightCorridor, jup ? 30 : 0);
        EXPECT_EQ(result.record->fieldType[1], ZANP_FIELD_TYPE_4);
        EXPECT_EQ(result.record->fieldType[2], 0);
    }
}

TEST(ConfigurationParamsToRecordTest, RobustnessFlagsFromRevision32)
{
    json request = validRequest();
    request["sensors"][1]["environmental_robustness"] = 1;
    request["sensors"][1]["environmental_robustness_2"] = 1;
    request["sensors"][0].erase("environmental_robustness");
    request["sensors"][0].erase("environmental_robustness_2");
    const Conversion result = convert(request, 32);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.errors, (Lines{"No environmental robustness provided", "No environmental robustness 2 provided"}));
    EXPECT_EQ(result.record->params[158], (5u << 24) + (1u << 9) + 100u);
    EXPECT_EQ(result.record->environmentalRobustness2[0], 0u);
    EXPECT_EQ(result.record->environmentalRobustness2[1], 1u);
}

// ---------------------------------------------------------------------------------------------------------
// Device record to bag

std::unique_ptr<RawSystemConfiguration> twoSensorRecord()
{
    auto record = std::make_unique<RawSystemConfiguration>();
    RawParams &p = record->params;
    p[16] = 2;
    p[17] = 1;
    p[202] = SensorFamilyJup;
    p[102] = 150;
    p[105] = 170;
    p[158] = 5u * (1u << 24) + (1u << 9) + (1u << 8) + 100u;
    record->fieldSetCrcs[0] = 0xDEADBEEF;
    RawFieldRecord &f = record->fieldSets[0][0][1];
    f.maxRangeCm = 250;
    f.minRangeCm = 150;
    f.leftStart = -45;
    f.leftCorridor = -30;
    f.RCSGain = 2500;
    f.staticObjDetEnable = 1;
    return record;
}

json readBag(RawSystemConfiguration &record, std::uint32_t revision, Lines *errors = nullptr,
             std::uint32_t modelType = 1)
{
    ScopedRevision scoped(revision, modelType);
    Testing::LogCapture capture(Poco::Message::PRIO_ERROR);
    ConfigurationParams bag;
    EXPECT_TRUE(bag.setFromSystemConfig(record));
    if (errors != nullptr) {
        *errors = capture.texts();
    }
    json out = json::object();
    bag.toJson(out);
    return out;
}

TEST(ConfigurationParamsFromRecordTest, SensorsConfigurationsAndFields)
{
    auto record = twoSensorRecord();
    Lines errors;
    const json bag = readBag(*record, 29, &errors);
    EXPECT_EQ(errors, Lines{});
    ASSERT_EQ(bag["sensors"].size(), 2u);
    EXPECT_EQ(bag["sensors"][0]["id"], 1);
    EXPECT_EQ(bag["sensors"][1]["id"], 2);
    EXPECT_EQ(bag["sensors"][0]["x"], 1500);
    EXPECT_EQ(bag["sensors"][0]["pitch"], -10);
    ASSERT_EQ(bag["dynamic_configs"].size(), 1u);
    const json &config = bag["dynamic_configs"][0];
    EXPECT_EQ(config["id"], 1);
    EXPECT_EQ(config["checksum"], 0xDEADBEEFu);
    ASSERT_EQ(config["sensor_configs"].size(), 2u);
    EXPECT_EQ(config["sensor_configs"][1]["sensor_id"], 2);
    ASSERT_EQ(config["sensor_configs"][0]["fields"].size(), 4u);
    const json &f = config["sensor_configs"][0]["fields"][1];
    EXPECT_EQ(f["id"], 2);
    EXPECT_EQ(f["distance"], 1000);
    EXPECT_EQ(f["fov_left"], 45);
    EXPECT_EQ(f["corridor_left"], 300);
    EXPECT_EQ(f["rcs_gain"], 5.0);
    EXPECT_EQ(f["static_objects_detection"], true);
    // The caller's record is left in the bag's units.
    EXPECT_EQ(record->fieldSets[0][0][1].maxRangeCm, 2500);
    EXPECT_EQ(record->fieldType[1], ZANP_FIELD_TYPE_4);
}

// A band that passes 65,535 mm reads as its true depth, and that depth written back gives the same ends.
TEST(ConfigurationParamsFromRecordTest, DeepBandReadsAndWritesBackWhole)
{
    auto record = twoSensorRecord();
    RawFieldRecord(&fields)[kRawFieldsPerSensor] = record->fieldSets[0][0];
    fields[0] = RawFieldRecord{};
    fields[0].maxRangeCm = 100;
    fields[1].minRangeCm = 100;
    fields[1].maxRangeCm = 7000;
    fields[2].minRangeCm = 7000;
    fields[2].maxRangeCm = 7000;
    fields[3].minRangeCm = 7000;
    fields[3].maxRangeCm = 65535;
    const json bag = readBag(*record, 34);
    const json &read = bag["dynamic_configs"][0]["sensor_configs"][0]["fields"];
    EXPECT_EQ(read[0]["distance"], 1000);
    EXPECT_EQ(read[1]["distance"], 69000);
    EXPECT_EQ(read[2]["distance"], 0);
    EXPECT_EQ(read[3]["distance"], 585350);

    json request = validRequest();
    request["dynamic_configs"][0]["sensor_configs"][0]["fields"] = read;
    const Conversion written = convert(request, 34);
    ASSERT_TRUE(written.ok) << ::testing::PrintToString(written.errors);
    const std::uint16_t ends[4][2] = {{0, 100}, {100, 7000}, {7000, 7000}, {7000, 65535}};
    for (int f = 0; f < 4; ++f) {
        EXPECT_EQ(written.record->fieldSets[0][0][f].minRangeCm, ends[f][0]) << f;
        EXPECT_EQ(written.record->fieldSets[0][0][f].maxRangeCm, ends[f][1]) << f;
    }
}

TEST(ConfigurationParamsFromRecordTest, FamilyWithoutCorridorsAndOlderRevisions)
{
    struct Case {
        std::uint32_t family;
        std::uint32_t revision;
        int corridor;
        bool staticObjects;
        double gain;
    };
    const Case cases[] = {
        {SensorFamilyUlvarV1, 34, 0, false, -20.0},
        {SensorFamilyJup, 28, 0, true, 5.0},
        {SensorFamilyJup, 25, 0, false, -20.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.revision);
        auto record = twoSensorRecord();
        record->params[202] = c.family;
        const json bag = readBag(*record, c.revision);
        const json &f = bag["dynamic_configs"][0]["sensor_configs"][0]["fields"][1];
        EXPECT_EQ(f["corridor_left"], c.corridor);
        EXPECT_EQ(f["corridor_right"], 0);
        EXPECT_EQ(f["static_objects_detection"], c.staticObjects);
        EXPECT_EQ(f["rcs_gain"], c.gain);
    }
}

TEST(ConfigurationParamsFromRecordTest, ControllerKeysByRevision)
{
    struct Case {
        std::uint32_t revision;
        std::uint32_t fields;
        json expected;
    };
    const Case cases[] = {
        {34, 0x111111, {{"fields_management", 1}, {"user_wizard_status", 100}, {"country_override", 5}}},
        {33, 0x111111, {{"fields_management", 1118481}, {"user_wizard_status", 100}}},
        {29, 0, {{"fields_management", 0}, {"country_override", 5}, {"interference_robustness_level", "normal"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.revision);
        auto record = twoSensorRecord();
        record->params[43] = c.fields;
        record->params[67] = 2;
        const json bag = readBag(*record, c.revision);
        for (const auto &[key, value] : c.expected.items()) {
            EXPECT_EQ(bag[key], value) << key;
        }
        EXPECT_EQ(bag.contains("user_wizard_status"), c.revision >= 32);
        EXPECT_EQ(bag.contains("teachin_offset"), c.revision >= 33);
        if (c.revision >= 32) {
            EXPECT_EQ(bag["sensors"][0]["environmental_robustness"], true);
            EXPECT_EQ(bag["sensors"][1]["environmental_robustness"], true);
        }
    }
}

TEST(ConfigurationParamsFromRecordTest, RevisionWords)
{
    auto record = twoSensorRecord();
    record->controllerRevisions[2] = (1u << 24) + (2u << 16) + 3u;
    record->controllerRevisions[1] = 0x01020003u;
    ScopedRevision scoped(34);
    ConfigurationParams bag;
    ASSERT_TRUE(bag.setFromSystemConfig(*record));
    EXPECT_EQ(bag.getHardwareVers(), "2.3");
    EXPECT_TRUE(bag.getHardwareVariantFlag());
    EXPECT_EQ(bag.getBootVers(), "n.a.");
    EXPECT_EQ(bag.getFieldbusStackVariant(), "n.a.");
    EXPECT_EQ(bag.getFirmwareVers(), "1.2.3");
}

TEST(ConfigurationParamsFromRecordTest, FieldbusAddressesFollowTheInterface)
{
    for (std::uint32_t modelType : {0u, 1u, 3u}) {
        SCOPED_TRACE(modelType);
        auto record = twoSensorRecord();
        record->params[215] = 7;
        const json bag = readBag(*record, 34, nullptr, modelType);
        const json &addresses = bag["fieldbus"]["f_addresses"];
        ASSERT_TRUE(addresses.is_array());
        EXPECT_EQ(addresses.size(), modelType == 1 ? 16u : (modelType == 3 ? 1u : 0u));
        if (!addresses.empty()) {
            EXPECT_EQ(addresses[0], (json{{"id", 1}, {"value", 7}}));
        }
    }
}

// Without trace output the fieldbus member is written straight from the record; with it the bags write it,
// with their trace lines. Both give the same member, address values beyond 16 bits included.
TEST(ConfigurationParamsFromRecordTest, FieldbusMemberIsTheSameWithAndWithoutTraceOutput)
{
    auto record = twoSensorRecord();
    for (std::size_t k = 215; k < 235; ++k) {
        record->params[k] = 0x10000u + static_cast<std::uint32_t>(k);
    }
    record->params[235] = 0x01020304u;
    for (const std::uint32_t revision : {22u, 34u}) {
        for (const std::uint32_t modelType : {1u, 3u}) {
            SCOPED_TRACE(testing::Message() << "revision " << revision << ", model type " << modelType);
            const auto fieldbusAt = [&](int level) {
                ScopedRevision scoped(revision, modelType);
                Testing::LogCapture capture(level);
                ConfigurationParams bag;
                EXPECT_TRUE(bag.setFromSystemConfig(*record));
                return bag.getMap().at("fieldbus");
            };
            const json quiet = fieldbusAt(Poco::Message::PRIO_ERROR);
            EXPECT_EQ(fieldbusAt(Poco::Message::PRIO_TRACE), quiet);
            EXPECT_EQ(quiet.contains("endianness"), revision >= 23);
        }
    }
}

TEST(ConfigurationParamsFromRecordTest, DeviceCountsBeyondTheRecordAreBounded)
{
    auto record = twoSensorRecord();
    record->params[16] = 9;
    record->params[17] = 200;
    Lines errors;
    const json bag = readBag(*record, 34, &errors);
    EXPECT_EQ(errors, (Lines{"Number of sensors 9 out of range, using 6",
                             "Number of dynamic configurations 200 out of range, using 32"}));
    EXPECT_EQ(bag["num_sensors"], 9);
    EXPECT_EQ(bag["num_dynamic_configs"], 200);
    EXPECT_EQ(bag["sensors"].size(), 6u);
    EXPECT_EQ(bag["dynamic_configs"].size(), 32u);
    EXPECT_EQ(bag["dynamic_configs"][31]["sensor_configs"].size(), 6u);
}

TEST(ConfigurationParamsFromRecordTest, AntiTamperingNeedsReadableSensors)
{
    ScopedRevision scoped(34);
    RawParams params = {};
    struct Case {
        json sensors;
        Lines errors;
    };
    const Case cases[] = {
        {json::object(), {"During antitampering settings, impossible to get sensors"}},
        {json::array({{{"id", 7}}}), {"During antitampering settings, invalid sensor id"}},
        {json::array({{{"x", 1}}}), {"During antitampering settings, invalid sensor id"}},
    };
    for (const Case &c : cases) {
        ConfigurationParams bag;
        const json content = {{"sensors", c.sensors}};
        bag.parse(&content);
        Testing::LogCapture capture(Poco::Message::PRIO_ERROR);
        EXPECT_FALSE(bag.setAntiTamperingParams(params));
        EXPECT_EQ(capture.texts(), c.errors);
    }
}

TEST(ConfigurationParamsFromRecordTest, AntiTamperingKeysBeforeAndFromRevision28)
{
    auto record = twoSensorRecord();
    record->params[39] = 0x32;
    record->params[40] = 0x51;
    record->params[41] = (900u << 16) | 400u;
    for (std::uint32_t revision : {27u, 28u}) {
        SCOPED_TRACE(revision);
        auto copy = std::make_unique<RawSystemConfiguration>(*record);
        const json bag = readBag(*copy, revision);
        const json &second = bag["sensors"][1];
        if (revision >= 28) {
            EXPECT_EQ(second["masking_sensitivity"], "high");
            EXPECT_EQ(second["masking_distance"], 900);
            EXPECT_EQ(second["acc_enable"], true);
            EXPECT_EQ(second["acc_enable_pitch"], false);
            EXPECT_EQ(second["acc_enable_roll"], true);
            EXPECT_EQ(second["acc_enable_yaw"], true);
        } else {
            EXPECT_EQ(second["masking_sensitivity"], "n.a.");
            EXPECT_EQ(second["masking_distance"], (900u << 16) | 400u);
            EXPECT_EQ(second["acc_enable"], true);
            EXPECT_EQ(second["acc_enable_yaw"], true);
        }
    }
}

// The record's dynamic configurations are built in place at every log level; with trace output the build
// traces what the bags' writers trace when the same tree is set through them.
TEST(ConfigurationParamsFromRecordTest, DynamicConfigurationBuildTracesAsTheWriters)
{
    auto record = std::make_unique<RawSystemConfiguration>();
    record->fieldSets[0][0][0] = {1, 0, 500, 0, 2000, 0, 120, 20, -30, 40, 0, 0, {}, 0};
    record->fieldSets[1][1][3] = {1, 1, 800, 1, 2100, 0, 300, 0, -45, 45, -5, 5, {}, 0};
    const std::uint32_t checksums[kRawDynamicConfigs] = {11, 22};

    ConfigurationParams built;
    Lines traced;
    {
        Testing::LogCapture capture(Poco::Message::PRIO_TRACE);
        built.setDynamicConfigurations(record->fieldSets, SensorFamilyJup, 2, 2, checksums);
        traced = capture.texts();
    }
    ConfigurationParams quiet;
    {
        Testing::LogCapture capture(Poco::Message::PRIO_ERROR);
        quiet.setDynamicConfigurations(record->fieldSets, SensorFamilyJup, 2, 2, checksums);
    }
    EXPECT_EQ(built.getMap().at("dynamic_configs"), quiet.getMap().at("dynamic_configs"));

    // The same tree through the bags' setters.
    const json &tree = quiet.getMap().at("dynamic_configs");
    ConfigurationParams throughBags;
    Lines writers;
    {
        Testing::LogCapture capture(Poco::Message::PRIO_TRACE);
        std::vector<DynamicConfigParam> configs;
        for (const json &configJson : tree) {
            DynamicConfigParam config;
            config.setId(configJson["id"].get<std::uint8_t>());
            config.setChecksum(configJson["checksum"].get<std::uint32_t>());
            std::vector<SensorDynamicConfigParam> parts;
            for (const json &partJson : configJson["sensor_configs"]) {
                SensorDynamicConfigParam part;
                part.setSensorId(partJson["sensor_id"].get<std::uint8_t>());
                std::vector<SensorFieldV0Param> fields;
                for (const json &fieldJson : partJson["fields"]) {
                    SensorFieldV0Param field;
                    BaseJsonParam::Map members;
                    for (const auto &[name, value] : fieldJson.items()) {
                        members.emplace(name, value);
                    }
                    field.assignMap(std::move(members));
                    fields.push_back(field);
                }
                part.setSensorsFields(fields);
                parts.push_back(part);
            }
            config.setSensorDynamicConfigs(parts);
            configs.push_back(config);
        }
        throughBags.setDynamicConfigs(configs);
        writers = capture.texts();
    }
    EXPECT_EQ(throughBags.getMap().at("dynamic_configs"), tree);
    EXPECT_EQ(traced, writers);
    EXPECT_GT(writers.size(), 50u);
}

// A field's JSON is written straight from the record; it must be what the field bag writes when the same field
// is set through its setters, for edge values of every member, both families and the revisions that change it.
TEST(ConfigurationParamsFromRecordTest, FieldWrittenFromTheRecordIsTheFieldBagsJson)
{
    const RawFieldRecord fields[] = {
        {},
        {1, 255, 65535, 1, 65535, 0, 65535, 0, 32767, -32768, -32768, 32767, {}, 0},
        {1, 1, 500, 2, 1999, 0, 0, 65535, -32768, 32767, 1, -1, {}, 0},
        {1, 2, 1, 1, 2001, 0, 1200, 300, -45, 45, -300, 300, {}, 0},
        {0, 0, 0, 0, 2000, 0, 100, 200, 0, 0, 0, 0, {}, 0},
        {1, 3, 7, 1, 1, 0, 300, 300, -1, 1, 0, 1, {}, 0},
        {1, 3, 7, 1, 2105, 0, 300, 300, -1, 1, 0, 1, {}, 0},
        {1, 3, 7, 1, 4095, 0, 300, 300, -1, 1, 0, 1, {}, 0},
    };
    for (const std::uint32_t revision : {22u, 26u, 29u, 34u}) {
        ScopedRevision scoped(revision, 1);
        for (const std::uint32_t family : {SensorFamilyJup, SensorFamilyUlvarV1}) {
            for (std::size_t i = 0; i < std::size(fields); ++i) {
                for (std::uint32_t id = 1; id <= kRawFieldsPerSensor; id += 3) {
                    SCOPED_TRACE(testing::Message()
                                 << "revision " << revision << " family " << family << " field " << i << " id " << id);
                    json direct = json::object();
                    ConfigurationParams::fieldToJson(fields[i], id, family, direct);
                    json throughBag = json::object();
                    ConfigurationParams::fieldParam(fields[i], id, family).toJson(throughBag);
                    EXPECT_EQ(toJsonText(direct), toJsonText(throughBag));
                }
            }
        }
    }
    // The bag keeps a gain as its scaled number, so the text is what that number reads back as: every raw gain
    // up to twice the offset, and a sample beyond up to the largest.
    ScopedRevision scoped(34, 1);
    RawFieldRecord gain{};
    std::vector<std::uint16_t> raws;
    for (std::uint32_t raw = 0; raw < 4096; ++raw) {
        raws.push_back(static_cast<std::uint16_t>(raw));
    }
    for (std::uint32_t raw = 4096; raw < 0xFFFFu; raw += 509) {
        raws.push_back(static_cast<std::uint16_t>(raw));
    }
    raws.push_back(0xFFFFu);
    for (const std::uint16_t raw : raws) {
        gain.RCSGain = raw;
        json direct = json::object();
        ConfigurationParams::fieldToJson(gain, 1, SensorFamilyJup, direct);
        json throughBag = json::object();
        ConfigurationParams::fieldParam(gain, 1, SensorFamilyJup).toJson(throughBag);
        ASSERT_EQ(toJsonText(direct), toJsonText(throughBag)) << raw;
    }
}

} // namespace
} // namespace Corvane
