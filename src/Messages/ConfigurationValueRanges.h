// The range of every number that a request writes to the device, as the device holds it: the configuration,
// sensor and field bags, the field set of one sensor, a controller variable, the communication ports and the
// fieldbus and CIP fieldbus settings. The
// getters cut a number to the width of its field, so a value outside the range would reach the device as
// another value (a 70,000 port as 4,464); the writes of the controller and of the mock device refuse such a
// request instead, from this one table.
#pragma once

#include "BaseJsonParam.h"
#include "RawSystemConfiguration.h"
#include "SensorFieldV0Param.h"
#include "ZANPayloadStatus.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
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
    // A signed 16-bit value that a request may also give as its unsigned form: a number above kI16Max, up to
    // kU16Max, is the same 16 bits (65535 is -1) and is checked as that negative number.
    bool unsignedForm = false;
};

// Rows by the width the device keeps a number in.
constexpr ValueRange u8Row(const char *key)
{
    return {key, 0, kU8Max};
}
constexpr ValueRange u16Row(const char *key)
{
    return {key, 0, kU16Max};
}
constexpr ValueRange i16Row(const char *key)
{
    return {key, kI16Min, kI16Max};
}
// A signed 16-bit value given signed or as its unsigned form.
constexpr ValueRange signed16Row(const char *key, double low = kI16Min, double high = kI16Max)
{
    return {key, low, high, false, true};
}
constexpr ValueRange u32Row(const char *key)
{
    return {key, 0, kU32Max};
}
// A 32-bit word that a request may give signed or unsigned: its negative form is the same 32 bits.
constexpr ValueRange word32Row(const char *key)
{
    return {key, kI32Min, kU32Max};
}
// A group of flags: read as 32 bits and written back signed.
constexpr ValueRange groupRow(const char *key)
{
    return word32Row(key);
}

// One table from parts, in their order.
template <std::size_t... N>
constexpr auto joinRows(const std::array<ValueRange, N> &...parts)
{
    std::array<ValueRange, (N + ...)> rows{};
    std::size_t next = 0;
    ((std::copy(parts.begin(), parts.end(), rows.begin() + next), next += N), ...);
    return rows;
}

// A flag that the device keeps as the number 0 or 1: given as true, false, 0 or 1, as any other number would be
// kept as false.
constexpr ValueRange flagRow(const char *key)
{
    return {key, 0, 1};
}

constexpr ValueRange outputGroupRow(const char *key)
{
    return {key, 0, 3};
}

// The accelerometer switches, kept alike for the controller and for each sensor.
inline constexpr std::array kAccelerometerRows = {
    flagRow("acc_enable"),
    flagRow("acc_enable_pitch"),
    flagRow("acc_enable_roll"),
    flagRow("acc_enable_yaw"),
};

// Flags that the device keeps as a number are read as 32 bits.
inline constexpr auto kConfigurationKeys = joinRows(
    std::array{
        // A configuration has at least one sensor; the controller's variable 16 alone may count none.
        ValueRange{"num_sensors", 1, ZAN_PAYLOAD_SENSORS},
        ValueRange{"num_dynamic_configs", 1, kRawDynamicConfigs},
        u32Row("param_vers"),
        u32Row("controller_channel"),
        u32Row("log_level"),
        u32Row("fields_management"),
        u32Row("input_debouncing"),
        u32Row("teachin_offset"),
        u32Row("teachin_corridor"),
        u32Row("teachin_azimuth"),
        u32Row("teachin_max_distance"),
        u32Row("teachin_min_distance"),
        u32Row("application_type"),
        u32Row("restart_feedback_blink"),
        u32Row("user_wizard_status"),
        groupRow("digital_input_logic"),
        // The decibels as the bag keeps them; their conversion to the device's linear value refuses what does not
        // fit its 32 bits (the mock device's own default, 102 dB, among them).
        ValueRange{"sod_sensitivity_db", kI32Min, kI32Max},
        flagRow("password_set"),
        u16Row("area_size_x"),
        u16Row("area_size_y"),
        u32Row("masking_distance"),
    },
    kAccelerometerRows,
    std::array{
        u32Row("country"),
        u8Row("country_override"),
        u32Row("time_muting_input_low_1"),
        u32Row("time_muting_input_low_2"),
        u32Row("time_muting_input_low_3"),
        u32Row("time_muting_input_high_1"),
        u32Row("time_muting_input_high_2"),
        u32Row("time_muting_input_high_3"),
        u32Row("time_muting_input_diff_1"),
        u32Row("time_muting_input_diff_2"),
        u32Row("time_muting_input_diff_3"),
    });

inline constexpr auto kSensorKeys = joinRows(
    std::array{
        ValueRange{"id", 1, ZAN_PAYLOAD_SENSORS},
        u32Row("status_level"),
        groupRow("group"),
        u32Row("hwid"),
        u32Row("extcap"),
        u16Row("x"),
        u16Row("y"),
        u16Row("h"),
        i16Row("pitch"),
        i16Row("roll"),
        u16Row("yaw"),
        // Before revision 28 the first sensor's distance is the whole of its parameter as read; from revision 28
        // each sensor has a 16-bit half of one (kMaskingDistanceHalf).
        u32Row("masking_distance"),
        flagRow("environmental_robustness"),
        flagRow("environmental_robustness_2"),
    },
    kAccelerometerRows,
    std::array{
        // A field's output group: none, the first, the second or both (bits of the two group parameters); another
        // number would be kept as none.
        outputGroupRow("field1_output_group"),
        outputGroupRow("field2_output_group"),
        outputGroupRow("field3_output_group"),
        outputGroupRow("field4_output_group"),
    });

inline constexpr ValueRange kMaskingDistanceHalf = u16Row("masking_distance");

inline constexpr ValueRange kDynamicConfigKeys[] = {
    u8Row("id"),
    u32Row("checksum"),
};

inline constexpr ValueRange kSensorDynamicConfigKeys[] = {
    u8Row("sensor_id"),
};

inline constexpr ValueRange kFieldKeys[] = {
    u8Row("id"),
    u8Row("working_mode"),
    u16Row("restart_timeout"),
    // Millimetres of a band whose ends the device keeps in centimetres, 16 bits each.
    {"distance", 0, kU16Max * 10},
    {"rcs_gain", 0, kU16Max, true},
    // The left edge and the left corridor are negated on their way to the device and read back as their size, so
    // a negative one (65535 too, the unsigned form of -1) would come back positive: only 0 and up are taken.
    signed16Row("fov_left", 0),
    signed16Row("fov_right"),
    // Millimetres that the device keeps in centimetres: a number past 32767 is no form of the 16 bits it keeps, and
    // read as one (32768 as -32768) it would come back as another width (-32760).
    {"corridor_left", 0, kI16Max},
    i16Row("corridor_right"),
};

// Where each row of kFieldKeys is among a field view's members.
inline constexpr auto kFieldKeyIndexes = [] {
    std::array<std::size_t, std::size(kFieldKeys)> indexes{};
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        indexes[i] = SensorFieldV0Param::keyIndex(kFieldKeys[i].key);
    }
    return indexes;
}();
static_assert(std::all_of(kFieldKeyIndexes.begin(), kFieldKeyIndexes.end(),
                          [](std::size_t index) { return index < std::size(SensorFieldV0Param::kKeys); }),
              "every field row names a member of a field");

// The far end of a sensor's last field, in millimetres: the device keeps it in centimetres, 16 bits.
inline constexpr std::uint32_t kFieldEndMaxMm = 655359;

// One sensor's field set as "r620a_cfg_set" gives it, in the device's own units (centimetres, degrees): the
// members common to both shapes go straight into the field record.
inline constexpr ValueRange kFieldSetKeys[] = {
    u8Row("working_mode"),
    // Read as a signed 16-bit number; its unsigned form is the same 16 bits.
    {"restart_timeout", kI16Min, kU16Max},
    {"rcs_gain", 0, kU16Max, true},
    u16Row("min_range_cm"),
    u16Row("max_range_cm"),
};
// The cone's edges and corridors, as the configuration reads them back: the left edge is negated, the corridors
// become millimetres in 16 bits.
inline constexpr ValueRange kConeFieldKeys[] = {
    signed16Row("az_fov_min", -kI16Max),
    signed16Row("az_fov_max"),
    signed16Row("corridor_left", -3276, 3276),
    signed16Row("corridor_right", -3276, 3276),
};
// The 3D shape's values are 16-bit shape words, signed or not; its sensor block has 16- and 32-bit members.
constexpr ValueRange word16Row(const char *key)
{
    return {key, kI16Min, kU16Max};
}
inline constexpr ValueRange kCone3dFieldKeys[] = {
    word16Row("az_fov_min"), word16Row("az_fov_max"), word16Row("el_fov_min"), word16Row("el_fov_max"),
    word16Row("x_min"),      word16Row("x_max"),      word16Row("y_min"),      word16Row("y_max"),
    word16Row("z_min"),      word16Row("z_max"),      u8Row("cuboid_tail"),
};
inline constexpr ValueRange kCone3dSensorKeys[] = {
    word16Row("sensor_el"),           word16Row("sensor_az"),           word16Row("sensor_ro"),
    word16Row("sensor_height"),       word16Row("position_el"),         word16Row("position_az"),
    word16Row("position_ro"),         {"position_x", kI32Min, kI32Max}, {"position_y", kI32Min, kI32Max},
    {"position_z", kI32Min, kI32Max},
};

// A controller variable is 32 bits, which a request may give signed or unsigned.
inline constexpr ValueRange kVariableValue = word32Row("value");
// The number of sensors that the sensor bus commands write to a controller variable, the switch of the
// configuration session (non-zero opens it) and the mask of the sensors a firmware update is for: 32-bit words.
inline constexpr ValueRange kSensorsNum = word32Row("sensors_num");
inline constexpr ValueRange kSessionSwitch = word32Row("value");
inline constexpr ValueRange kSensorsMask = word32Row("sensorsMask");
// The TCP port of the configuration interface and of Modbus.
inline constexpr ValueRange kPort = u16Row("port");

// The fieldbus byte order is a controller variable; an address of the table names one of the 20 variables and
// holds a 16-bit word.
inline constexpr ValueRange kFieldbusKeys[] = {
    {"endianness", kI32Min, kU32Max},
};
inline constexpr std::uint32_t kFieldbusAddressCount = 20;
inline constexpr ValueRange kFieldbusAddressKeys[] = {
    {"id", 1, kFieldbusAddressCount},
    u16Row("value"),
};
// The CIP fieldbus page keeps the method in bits 0 to 3 and DNS in bit 4 of one byte, the byte order in a byte.
inline constexpr ValueRange kCipFieldbusKeys[] = {
    {"configuration_method", 0, 15},
    {"dns_enable", 0, 1},
    u8Row("endianness"),
};

// The row of `key`; every key that the conversions look up has one.
const ValueRange &of(std::span<const ValueRange> table, std::string_view key);

// Whether a stored value fits its range as given: a whole number (a float too, when it has no fraction) within the
// range, the unsigned form of a signed 16-bit value as that value; a fraction fits only a scaled range, as the
// typed getters would cut it. A boolean is checked as the 1 or 0 the getters read it as. Other values that are not
// numbers fit: they raise the getter's type error.
bool fits(const nlohmann::json &value, const ValueRange &range);

// Absent keys fit.
bool fits(const BaseJsonParam &bag, std::span<const ValueRange> table, std::string_view key);

// Whether the member `range.key` of a request's parameters fits its range; an absent member fits.
template <class Map>
bool memberFits(const Map &params, const ValueRange &range)
{
    const auto found = params.find(range.key);
    return found == params.end() || fits(found->second, range);
}

// The first member of `bag` outside its row of `table`, as "key value"; empty when every member fits.
std::string firstOutOfRange(const BaseJsonParam &bag, std::span<const ValueRange> table);

// The first member of `object` outside its row of `table`, as "key value"; empty when every member fits.
std::string firstOutOfRange(const nlohmann::json &object, std::span<const ValueRange> table);

// The first number of a configuration (its own keys, its sensors, its dynamic configurations with their sensor
// parts and fields) outside its range, as its path and value ("dynamic_configs[0].sensor_configs[0].fields[1]
// .distance 65636"); empty when every number fits.
std::string firstOutOfRange(const BaseJsonParam::Map &configuration);

} // namespace Corvane::ValueRanges
