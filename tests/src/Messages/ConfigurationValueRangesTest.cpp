// The value ranges of the configuration's numbers: where a number that does not fit is found, the bounds of
// each width, and a row for every number that the bags write.
#include "ConfigurationParams.h"
#include "ConfigurationValueRanges.h"
#include "RawSystemConfiguration.h"
#include "ScopedSessionRecord.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Corvane {
namespace {

using json = nlohmann::json;
using namespace ValueRanges;

BaseJsonParam::Map mapOf(const json &object)
{
    BaseJsonParam bag;
    bag.parse(&object);
    return bag.getMap();
}

// A configuration whose first dynamic configuration's first sensor part holds a field with id 1 and `field`.
json withField(const json &field)
{
    const json part = {{"sensor_id", 1}, {"fields", json::array({json{{"id", 1}}, field})}};
    const json config = {{"id", 1}, {"sensor_configs", json::array({part})}};
    return json{{"dynamic_configs", json::array({config})}};
}

json withSensors(const json &sensors)
{
    return json{{"sensors", sensors}};
}

json merged(json first, const json &second)
{
    first.update(second);
    return first;
}

TEST(ConfigurationValueRangesTest, FirstNumberOutsideItsFieldIsNamedByItsPath)
{
    const std::vector<std::pair<json, std::string>> cases = {
        // Fitting numbers, at the bounds of their fields, and members that are no numbers.
        {json{{"area_size_x", 65535}, {"digital_input_logic", -2147483648LL}, {"country_override", 255.0}}, ""},
        // Flags as true, false, 0 or 1.
        {merged(json{{"acc_enable", 1}, {"password_set", false}},
                withSensors(json::array({json{{"acc_enable_yaw", true}, {"acc_enable_roll", 0}}}))),
         ""},
        {withSensors(
             json::array({json{{"id", 6}, {"pitch", -32768}, {"yaw", 65535}, {"group", -1}, {"hwid", 4294967295ULL}}})),
         ""},
        {withField(json{{"distance", 655350}, {"rcs_gain", 635.35}, {"fov_left", 32767}, {"working_mode", true}}), ""},
        {withField(json{{"rcs_gain", -20.0}, {"distance", "far"}, {"restart_timeout", nullptr}}), ""},
        // A signed 16-bit value in its unsigned form: 65535 is -1, 32769 is -32767.
        {withField(json{{"fov_right", 65535}, {"fov_left", 0}, {"corridor_left", 32767}, {"corridor_right", -32768}}),
         ""},
        {withField(json{{"fov_right", 32769}}), ""},
        // A boolean is the 1 or 0 it reads as: a sensor id true is the first sensor.
        {withSensors(json::array({json{{"id", true}}})), ""},
        {json{{"sensors", json::object()},
              {"dynamic_configs", json::array({1, json::array(), json{{"sensor_configs", 5}}})}},
         ""},
        // A masking distance is 32 bits as read: the whole parameter before revision 28.
        {merged(json{{"masking_distance", 4294967295ULL}},
                withSensors(json::array({json{{"id", 1}, {"masking_distance", 0x03840190}}}))),
         ""},
        {json{{"masking_distance", 4294967296ULL}}, "masking_distance 4294967296"},
        {withSensors(json::array({json{{"masking_distance", -1}}})), "sensors[0].masking_distance -1"},
        // The same numbers one step outside.
        {json{{"area_size_x", 65536}}, "area_size_x 65536"},
        {json{{"digital_input_logic", -2147483649LL}}, "digital_input_logic -2147483649"},
        {json{{"country_override", 256.0}}, "country_override 256.0"},
        // A fraction where a whole number belongs, which the device would keep cut; a flag other than 0 or 1.
        {json{{"country_override", 255.9}}, "country_override 255.9"},
        {withSensors(json::array({json{{"x", 1500.5}}})), "sensors[0].x 1500.5"},
        {withField(json{{"restart_timeout", 1.5}}),
         "dynamic_configs[0].sensor_configs[0].fields[1].restart_timeout 1.5"},
        {json{{"acc_enable", 2}}, "acc_enable 2"},
        {json{{"password_set", -1}}, "password_set -1"},
        {withSensors(json::array({json{{"acc_enable_pitch", 2}}})), "sensors[0].acc_enable_pitch 2"},
        {json{{"num_sensors", 7}}, "num_sensors 7"},
        {json{{"num_dynamic_configs", 0}}, "num_dynamic_configs 0"},
        {json{{"time_muting_input_diff_3", 4294967296ULL}}, "time_muting_input_diff_3 4294967296"},
        {withSensors(json::array({json{{"id", 1}}, json{{"id", 2}, {"pitch", -32769}}})), "sensors[1].pitch -32769"},
        {withSensors(json::array({json{{"id", 7}}})), "sensors[0].id 7"},
        {withSensors(json::array({json{{"field4_output_group", 4294967296ULL}}})),
         "sensors[0].field4_output_group 4294967296"},
        {withField(json{{"distance", 655351}}), "dynamic_configs[0].sensor_configs[0].fields[1].distance 655351"},
        {withField(json{{"distance", 4294967396ULL}}),
         "dynamic_configs[0].sensor_configs[0].fields[1].distance 4294967396"},
        {withField(json{{"distance", -5}}), "dynamic_configs[0].sensor_configs[0].fields[1].distance -5"},
        {withField(json{{"distance", 1e308}}), "dynamic_configs[0].sensor_configs[0].fields[1].distance 1e+308"},
        {withField(json{{"restart_timeout", -1}}), "dynamic_configs[0].sensor_configs[0].fields[1].restart_timeout -1"},
        {withField(json{{"rcs_gain", 635.36}}), "dynamic_configs[0].sensor_configs[0].fields[1].rcs_gain 635.36"},
        {withField(json{{"rcs_gain", -20.01}}), "dynamic_configs[0].sensor_configs[0].fields[1].rcs_gain -20.01"},
        {withField(json{{"fov_left", -32768}}), "dynamic_configs[0].sensor_configs[0].fields[1].fov_left -32768"},
        // The left edge and corridor are negated on their way and read back as their size: none below 0.
        {withField(json{{"fov_left", -1}}), "dynamic_configs[0].sensor_configs[0].fields[1].fov_left -1"},
        {withField(json{{"fov_left", 65535}}), "dynamic_configs[0].sensor_configs[0].fields[1].fov_left 65535"},
        {withField(json{{"corridor_left", -10}}), "dynamic_configs[0].sensor_configs[0].fields[1].corridor_left -10"},
        // A corridor is millimetres, kept in 16 bits as centimetres: 32768 is no form of it (as -32768 it would come
        // back -32760).
        {withField(json{{"corridor_right", 32768}}),
         "dynamic_configs[0].sensor_configs[0].fields[1].corridor_right 32768"},
        {withField(json{{"corridor_right", 65535}}),
         "dynamic_configs[0].sensor_configs[0].fields[1].corridor_right 65535"},
        {withField(json{{"corridor_left", 32768}}),
         "dynamic_configs[0].sensor_configs[0].fields[1].corridor_left 32768"},
        // A sensor id false is the id 0, which no sensor slot has.
        {withSensors(json::array({json{{"id", false}}})), "sensors[0].id false"},
        {withField(json{{"fov_left", 32768}}), "dynamic_configs[0].sensor_configs[0].fields[1].fov_left 32768"},
        {withField(json{{"fov_right", 65536}}), "dynamic_configs[0].sensor_configs[0].fields[1].fov_right 65536"},
        {json{{"dynamic_configs", json::array({json{{"checksum", -1}}})}}, "dynamic_configs[0].checksum -1"},
        {json{{"dynamic_configs", json::array({json{{"sensor_configs", json::array({json{{"sensor_id", 256}}})}}})}},
         "dynamic_configs[0].sensor_configs[0].sensor_id 256"},
        // The controller's own keys come first, then the sensors, then the dynamic configurations.
        {merged(json{{"log_level", -1}, {"sensors", json::array({json{{"x", -1}}})}},
                withField(json{{"distance", -1}})),
         "log_level -1"},
        {merged(withSensors(json::array({json{{"x", -1}}})), withField(json{{"distance", -1}})), "sensors[0].x -1"},
    };
    for (const auto &[configuration, expected] : cases) {
        EXPECT_EQ(firstOutOfRange(mapOf(configuration)), expected) << configuration.dump();
    }
}

// The fieldbus and CIP settings: a bag's first number outside what its variable or its byte keeps is named.
TEST(ConfigurationValueRangesTest, FieldbusAndCipNumbersOutsideWhatTheDeviceKeepsAreNamed)
{
    struct Case {
        std::span<const ValueRange> table;
        json bag;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {kFieldbusKeys, json{{"endianness", 4294967295ULL}}, ""},
        {kFieldbusKeys, json{{"endianness", -1}}, ""},
        {kFieldbusKeys, json{{"endianness", 4294967297ULL}}, "endianness 4294967297"},
        {kFieldbusAddressKeys, json{{"id", 20}, {"value", 65535}}, ""},
        {kFieldbusAddressKeys, json{{"id", 4294967297ULL}, {"value", 1}}, "id 4294967297"},
        {kFieldbusAddressKeys, json{{"id", 1}, {"value", -1}}, "value -1"},
        {kCipFieldbusKeys, json{{"configuration_method", 15}, {"dns_enable", 1}, {"endianness", 255}}, ""},
        {kCipFieldbusKeys, json{{"configuration_method", 16}}, "configuration_method 16"},
        {kCipFieldbusKeys, json{{"configuration_method", -1}}, "configuration_method -1"},
        {kCipFieldbusKeys, json{{"dns_enable", 2}}, "dns_enable 2"},
        {kCipFieldbusKeys, json{{"endianness", 257}}, "endianness 257"},
    };
    for (const Case &c : cases) {
        BaseJsonParam bag;
        bag.parse(&c.bag);
        EXPECT_EQ(firstOutOfRange(bag, c.table), c.expected) << c.bag.dump();
    }
}

// Every number that a configuration read from a device holds has its row, at every level of the tree: a key
// added to a bag without one fails here.
TEST(ConfigurationValueRangesTest, EveryNumberOfTheBagsHasARow)
{
    Testing::ScopedRevision revision(34);
    auto record = std::make_unique<RawSystemConfiguration>();
    record->params[16] = 2;
    record->params[17] = 2;
    record->params[202] = 2;
    ConfigurationParams bag;
    ASSERT_TRUE(bag.setFromSystemConfig(*record));
    json object = json::object();
    bag.toJson(object);

    std::vector<std::string> missing;
    std::size_t checked = 0;
    const auto check = [&](const json &level, std::span<const ValueRange> table, const std::string &where) {
        for (const auto &[key, value] : level.items()) {
            if (!value.is_number()) {
                continue;
            }
            ++checked;
            try {
                of(table, key);
            } catch (const std::logic_error &) {
                missing.push_back(where + key);
            }
        }
    };
    check(object, kConfigurationKeys, "");
    ASSERT_EQ(object["sensors"].size(), 2u);
    for (const json &sensor : object["sensors"]) {
        check(sensor, kSensorKeys, "sensors.");
    }
    ASSERT_EQ(object["dynamic_configs"].size(), 2u);
    for (const json &config : object["dynamic_configs"]) {
        check(config, kDynamicConfigKeys, "dynamic_configs.");
        for (const json &part : config["sensor_configs"]) {
            check(part, kSensorDynamicConfigKeys, "sensor_configs.");
            for (const json &field : part["fields"]) {
                check(field, kFieldKeys, "fields.");
            }
        }
    }
    EXPECT_TRUE(missing.empty()) << json(missing).dump();
    EXPECT_GT(checked, 100u);
}

} // namespace
} // namespace Corvane
