// The simple parameters of the system-configuration record: each one's index, its member of the configuration
// bag, how its number becomes that member and back, and the first revision that has it. Each is named once, here:
// both conversions and the mock device take them from this table. What is not simple (bit fields, halves of a
// parameter, per-sensor slots, numbers checked against others) stays code in the conversions, under the names
// below.
#pragma once

#include "BaseJsonParam.h"
#include "ParserAndFormatters.h"
#include "RawSystemConfiguration.h"
#include "ZANControllerVariables.h"
#include "ZANParameterRevisions.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Corvane::ConfigurationTable {

// Parameters that the conversions handle in code.
constexpr std::size_t kParamPacketSize = 24;        // fixed, 4
constexpr std::size_t kParamPacketCount = 25;       // fixed, 1
constexpr std::size_t kParamFieldRestartModes = 26; // four modes packed
constexpr std::size_t kParamSensorGroupBase = 26;   // sensor id k (1 to 6) has its group in 26 + k
constexpr std::size_t kParamOssdChecks1 = 12;       // 2 with the checks, 1 without
constexpr std::size_t kParamOssdChecks2 = 15;
constexpr std::size_t kParamAccelerometer = 40;     // 4 bits a sensor from revision 28
constexpr std::size_t kParamMaskingDistance = 41;   // the one distance; from revision 28 sensors 1 and 2, a half each
constexpr std::size_t kParamMaskingDistance34 = 54; // sensors 3 and 4
constexpr std::size_t kParamMaskingDistance56 = 55; // sensors 5 and 6
constexpr std::size_t kParamFieldsManagement = 43;
constexpr std::size_t kParamSodSensitivity = 49;   // linear, × 1000
constexpr std::size_t kParamOutputGroup1Bits = 57; // bit 4 × (id - 1) + field
constexpr std::size_t kParamOutputGroup2Bits = 58;
constexpr std::size_t kParamInterferenceRobustness = 67;
constexpr std::size_t kParamAreaSizeX = 100; // centimetres
constexpr std::size_t kParamAreaSizeY = 101;
constexpr std::size_t kParamSensorPositionBase = 102; // six a sensor: x, y, h (cm), pitch, roll (+180), yaw

using Parser = bool (*)(std::string, std::int32_t *);
using Formatter = std::string (*)(std::int32_t);

enum class Codec : std::uint8_t {
    Number, // the member holds the parameter as it is
    Scaled, // the member holds the parameter times `scale`; the record takes the member divided by it
    Text,   // the member holds the text of the parameter's code
    Serial, // the member holds the short serial-number text
    Flag,   // the member holds 1 when the parameter is 1, else 0
};

// The steps of the way to the record, which takes a step's rows in the table's order between the parameters
// that are code; the way back takes every row. RecordOnly rows come from the record and never go back to it.
enum class Step : std::uint8_t { RecordOnly, Model, Inputs, Outputs, Country, LogLevel, Application, TeachIn };

struct ConfigurationParam {
    std::size_t index;
    const char *member;
    Codec codec;
    Step step;
    std::uint32_t revision = 0; // 0: every revision
    // The log line when the way to the record misses the member; null: a missing or unknown text leaves the
    // parameter as it was.
    const char *missing = nullptr;
    Parser parse = nullptr;     // Text
    Formatter format = nullptr; // Text
    std::uint32_t scale = 1;    // Scaled
};

namespace Detail {
constexpr ConfigurationParam number(std::size_t index, const char *member, Step step, std::uint32_t revision,
                                    const char *missing)
{
    return {index, member, Codec::Number, step, revision, missing};
}
constexpr ConfigurationParam scaled(std::size_t index, const char *member, std::uint32_t scale, const char *missing)
{
    return {index, member, Codec::Scaled, Step::Inputs, 0, missing, nullptr, nullptr, scale};
}
constexpr ConfigurationParam text(std::size_t index, const char *member, Step step, std::uint32_t revision,
                                  Parser parse, Formatter format, const char *missing)
{
    return {index, member, Codec::Text, step, revision, missing, parse, format};
}
} // namespace Detail

// In the order the way to the record reads them, which decides the line logged for the first member missing.
inline constexpr ConfigurationParam kConfigurationParams[] = {
    Detail::text(CORVANE_IDX_PARAM_SENSOR_MODEL, "sensors_model", Step::Model, 0, parseSensorFamily, formatSensorFamily,
                 "No sensors model provided"),
    Detail::text(CORVANE_IDX_PARAM_EXPECTED_SENSOR_MODEL_TYPE, "expected_sensors_model_type", Step::Model,
                 kExpectedSensorModelRevision, parseExpectedSensorModelTypeAsRead, formatExpectedSensorModelType,
                 nullptr),
    Detail::number(21, "controller_channel", Step::Model, 0, "No controller channel provided"),

    Detail::text(18, "access_sensitivity", Step::Inputs, 0, parseAccessSensitivity, formatAccessSensitivity,
                 "No access sensitivity provided"),
    Detail::text(19, "restart_sensitivity", Step::Inputs, 0, parseRestartSensitivity, formatRestartSensitivity,
                 "No restart sensitivity provided"),
    Detail::text(22, "input1", Step::Inputs, 0, parseInputFunction, formatInputFunction, "No input 1 provided"),
    Detail::text(23, "input2", Step::Inputs, 0, parseInputFunction, formatInputFunction, "No input 2 provided"),
    Detail::text(63, "input1ch1", Step::Inputs, kInputChannelsRevision, parseInputChannelFunction,
                 formatInputChannelFunction, "No input 1 ch 1 provided"),
    Detail::text(64, "input1ch2", Step::Inputs, kInputChannelsRevision, parseInputChannelFunction,
                 formatInputChannelFunction, "No input 1 ch 2 provided"),
    Detail::text(65, "input2ch1", Step::Inputs, kInputChannelsRevision, parseInputChannelFunction,
                 formatInputChannelFunction, "No input 2 ch 1 provided"),
    Detail::text(66, "input2ch2", Step::Inputs, kInputChannelsRevision, parseInputChannelFunction,
                 formatInputChannelFunction, "No input 2 ch 2 provided"),
    // The muting times: the record keeps centiseconds of the widths and shifts, seconds of the periods.
    Detail::scaled(1, "time_muting_input_low_1", 10, "No muting pulse width 1 provided"),
    Detail::scaled(2, "time_muting_input_high_1", 1000, "No muting period 1 provided"),
    Detail::scaled(3, "time_muting_input_diff_1", 10, "No muting shift 1 provided"),
    Detail::scaled(4, "time_muting_input_low_2", 10, "No muting pulse width 2 provided"),
    Detail::scaled(5, "time_muting_input_high_2", 1000, "No muting period 2 provided"),
    Detail::scaled(6, "time_muting_input_diff_2", 10, "No muting shift 2 provided"),

    Detail::text(CORVANE_IDX_PARAM_OUTPUT_1, "output1", Step::Outputs, 0, parseOutputFunction, formatOutputFunction,
                 "No output 1 provided"),
    Detail::text(CORVANE_IDX_PARAM_OUTPUT_1 + 1, "output2", Step::Outputs, 0, parseOutputFunction, formatOutputFunction,
                 "No output 2 provided"),
    Detail::text(CORVANE_IDX_PARAM_OUTPUT_1 + 2, "output3", Step::Outputs, 0, parseOutputFunction, formatOutputFunction,
                 "No output 3 provided"),
    Detail::text(CORVANE_IDX_PARAM_OUTPUT_4, "output4", Step::Outputs, 0, parseOutputFunction, formatOutputFunction,
                 "No output 4 provided"),

    Detail::text(11, "ossd_pulse_width", Step::Country, kFieldRestartModesRevision, parseOssdPulseWidth,
                 formatOssdPulseWidth, "No OSSD pulse width provided"),
    Detail::number(CORVANE_IDX_PARAM_COUNTRY, "country", Step::Country, 0, "No country provided"),

    Detail::number(7, "log_level", Step::LogLevel, 0, "No log level provided"),

    Detail::number(238, "application_type", Step::Application, kApplicationTypeRevision,
                   "No application type provided"),
    Detail::number(240, "restart_feedback_blink", Step::Application, kApplicationTypeRevision,
                   "No restart feedback blink provided"),
    // Written back as a signed number, so a negative text is the same 32 bits.
    Detail::number(59, "digital_input_logic", Step::Application, kInputLogicRevision,
                   "No digital input logic provided"),

    Detail::number(76, "input_debouncing", Step::TeachIn, kTeachInRevision, "No input debouncing provided"),
    Detail::number(72, "teachin_offset", Step::TeachIn, kTeachInRevision, "No teachin offset provided"),
    Detail::number(71, "teachin_corridor", Step::TeachIn, kTeachInRevision, "No teachin corridor provided"),
    Detail::number(70, "teachin_azimuth", Step::TeachIn, kTeachInRevision, "No teachin azimuth provided"),
    Detail::number(74, "teachin_max_distance", Step::TeachIn, kTeachInRevision, "No teachin max distance provided"),
    Detail::number(73, "teachin_min_distance", Step::TeachIn, kTeachInRevision, "No teachin min distance provided"),

    Detail::text(CORVANE_IDX_PARAM_USER_XUN_STATUS, "user_programming_tool", Step::RecordOnly, kTeachInRevision,
                 nullptr, formatUserProgrammingTool, nullptr),
    {CORVANE_IDX_PARAM_CONTROLLER_ID, "controller_id", Codec::Serial, Step::RecordOnly},
    {CORVANE_IDX_PARAM_CONTROLLER_PRODUCER, "controller_producer", Codec::Serial, Step::RecordOnly},
    {CORVANE_IDX_PARAM_PASSWORD_SET, "password_set", Codec::Flag, Step::RecordOnly},
};

// Whether parameter `index` has a row.
constexpr bool hasRow(std::size_t index)
{
    for (const ConfigurationParam &row : kConfigurationParams) {
        if (row.index == index) {
            return true;
        }
    }
    return false;
}

// The row of parameter `index`; null when the parameter is not simple.
const ConfigurationParam *paramAt(std::size_t index);

// Whether the controller's revision has the row's parameter.
bool present(const ConfigurationParam &row);

// The rows of `step` that the revision has, from the bag into the record; false, with the row's line logged, at
// the first member missing or out of range.
bool stepToRecord(const BaseJsonParam &bag, Step step, RawParams &params);

// Every row the revision has, from the record into the bag.
void rowsToBag(BaseJsonParam &bag, const RawParams &params);

// One parameter's value as the row's member of the bag.
void toBag(BaseJsonParam &bag, const ConfigurationParam &row, std::uint32_t value);

} // namespace Corvane::ConfigurationTable
