// The range of every number of the configuration, sensor and field bags, as the controller's configuration
// record holds it. The bags' getters cut a number to the width of its field, so a value outside the range would
// reach the device as another value (a 65,636 mm field as 100 mm); the configuration writes of the controller and
// of the mock device refuse such a configuration instead, from this one table.
#pragma once

#include "BaseJsonParam.h"
#include "RawSystemConfiguration.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Corvane::ValueRanges {

inline constexpr double kU8Max = 255.0;
inline constexpr double kU16Max = 65535.0;
inline constexpr double kI16Min = -32768.0;
inline constexpr double kI16Max = 32767.0;
inline constexpr double kU32Max = 4294967295.0;
inline constexpr double kI32Min = -2147483648.0;
inline constexpr double kI32Max = 2147483647.0;

// The field's RCS gain: the device keeps 100 x gain + 2000 in 16 bits.
inline constexpr std::uint16_t kRcsGainScale = 100;
inline constexpr std::uint16_t kRcsGainOffset = 2000;

struct ValueRange {
    const char *key;
    double low;
    double high;
    // The range is that of the raw value kRcsGainScale x value + kRcsGainOffset.
    bool scaled = false;
};

// Flags that the device keeps as a number are read as 32 bits; a group is written back signed, so its negative
// form is the same 32 bits.
inline constexpr ValueRange kConfigurationKeys[] = {
    {"num_sensors", 1, kRawSensorSlots},
    {"num_dynamic_configs", 1, kRawDynamicConfigs},
    {"param_vers", 0, kU32Max},
    {"controller_channel", 0, kU32Max},
    {"log_level", 0, kU32Max},
    {"fields_management", 0, kU32Max},
    {"input_debouncing", 0, kU32Max},
    {"teachin_offset", 0, kU32Max},
    {"teachin_corridor", 0, kU32Max},
    {"teachin_azimuth", 0, kU32Max},
    {"teachin_max_distance", 0, kU32Max},
    {"teachin_min_distance", 0, kU32Max},
    {"application_type", 0, kU32Max},
    {"restart_feedback_blink", 0, kU32Max},
    {"user_wizard_status", 0, kU32Max},
    {"digital_input_logic", kI32Min, kU32Max},
    // The decibels as the bag keeps them; their conversion to the device's linear value refuses what does not
    // fit its 32 bits (the mock device's own default, 102 dB, among them).
    {"sod_sensitivity_db", kI32Min, kI32Max},
    {"password_set", 0, kU32Max},
    {"area_size_x", 0, kU16Max},
    {"area_size_y", 0, kU16Max},
    {"masking_distance", 0, kU16Max},
    {"acc_enable", 0, kU32Max},
    {"acc_enable_pitch", 0, kU32Max},
    {"acc_enable_roll", 0, kU32Max},
    {"acc_enable_yaw", 0, kU32Max},
    {"country", 0, kU32Max},
    {"country_override", 0, kU8Max},
    {"time_muting_input_low_1", 0, kU32Max},
    {"time_muting_input_low_2", 0, kU32Max},
    {"time_muting_input_low_3", 0, kU32Max},
    {"time_muting_input_high_1", 0, kU32Max},
    {"time_muting_input_high_2", 0, kU32Max},
    {"time_muting_input_high_3", 0, kU32Max},
    {"time_muting_input_diff_1", 0, kU32Max},
    {"time_muting_input_diff_2", 0, kU32Max},
    {"time_muting_input_diff_3", 0, kU32Max},
};

inline constexpr ValueRange kSensorKeys[] = {
    {"id", 1, kRawSensorSlots},
    {"status_level", 0, kU32Max},
    {"group", kI32Min, kU32Max},
    {"hwid", 0, kU32Max},
    {"extcap", 0, kU32Max},
    {"x", 0, kU16Max},
    {"y", 0, kU16Max},
    {"h", 0, kU16Max},
    {"pitch", kI16Min, kI16Max},
    {"roll", kI16Min, kI16Max},
    {"yaw", 0, kU16Max},
    {"masking_distance", 0, kU16Max},
    {"environmental_robustness", 0, kU32Max},
    {"environmental_robustness_2", 0, kU32Max},
    {"acc_enable", 0, kU32Max},
    {"acc_enable_pitch", 0, kU32Max},
    {"acc_enable_roll", 0, kU32Max},
    {"acc_enable_yaw", 0, kU32Max},
    {"field1_output_group", kI32Min, kU32Max},
    {"field2_output_group", kI32Min, kU32Max},
    {"field3_output_group", kI32Min, kU32Max},
    {"field4_output_group", kI32Min, kU32Max},
};

inline constexpr ValueRange kDynamicConfigKeys[] = {
    {"id", 0, kU8Max},
    {"checksum", 0, kU32Max},
};

inline constexpr ValueRange kSensorDynamicConfigKeys[] = {
    {"sensor_id", 0, kU8Max},
};

inline constexpr ValueRange kFieldKeys[] = {
    {"id", 0, kU8Max},
    {"working_mode", 0, kU8Max},
    {"restart_timeout", 0, kU16Max},
    {"distance", 0, kU16Max},
    {"rcs_gain", 0, kU16Max, true},
    // The left edge is negated on its way to the device, so -32768 cannot be taken.
    {"fov_left", -kI16Max, kI16Max},
    {"fov_right", kI16Min, kI16Max},
    {"corridor_left", kI16Min, kI16Max},
    {"corridor_right", kI16Min, kI16Max},
};

// The row of `key`; every key that the conversions look up has one.
const ValueRange &of(std::span<const ValueRange> table, std::string_view key);

// Whether a stored value fits its range, as the typed getters see it before they cut it to their width (a float
// truncated toward zero). Values that are not numbers fit: a boolean reads as 0 or 1, and other types raise the
// getter's type error.
bool fits(const nlohmann::json &value, const ValueRange &range);

// Absent keys fit.
bool fits(const BaseJsonParam &bag, std::span<const ValueRange> table, std::string_view key);

// The first number of a configuration (its own keys, its sensors, its dynamic configurations with their sensor
// parts and fields) outside its range, as its path and value ("dynamic_configs[0].sensor_configs[0].fields[1]
// .distance 65636"); empty when every number fits.
std::string firstOutOfRange(const BaseJsonParam::Map &configuration);

} // namespace Corvane::ValueRanges
