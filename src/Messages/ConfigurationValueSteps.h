// The members of a configuration that a controller keeps in coarser steps than a request gives them: such a member
// is taken and read back on the step the controller keeps, not as given. Every other member is read back as given
// or refused. The command reference's table of steps (docs/commands.md, note 3) lists these same rows, and a test
// holds the two together; a test that writes each member reads its expected value from here.
#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace Corvane::ValueSteps {

enum class Rounding {
    Down,     // a whole number of steps, toward zero: the controller divides by the step and drops the rest
    Gain,     // the field's RCS gain: 100 x gain + 2000 kept as a whole number, the fraction dropped
    Decibels, // kept as the whole number round(1000 x 10^(dB / 10)) and read back as the decibels nearest to it
};

struct ValueStep {
    // The member's path, "[]" standing for any element: "sensors[].x".
    const char *member;
    // The step for Down and Gain; none for Decibels, whose steps widen toward the low end.
    double step;
    Rounding rounding;
};

inline constexpr const char kFieldPath[] = "dynamic_configs[].sensor_configs[].fields[].";

// In the order of the reference's table.
inline constexpr ValueStep kValueSteps[] = {
    {"sensors[].x", 10, Rounding::Down},
    {"sensors[].y", 10, Rounding::Down},
    {"sensors[].h", 10, Rounding::Down},
    {"dynamic_configs[].sensor_configs[].fields[].distance", 10, Rounding::Down},
    {"dynamic_configs[].sensor_configs[].fields[].corridor_left", 10, Rounding::Down},
    {"dynamic_configs[].sensor_configs[].fields[].corridor_right", 10, Rounding::Down},
    {"area_size_x", 10, Rounding::Down},
    {"area_size_y", 10, Rounding::Down},
    {"time_muting_input_low_1", 10, Rounding::Down},
    {"time_muting_input_diff_1", 10, Rounding::Down},
    {"time_muting_input_low_2", 10, Rounding::Down},
    {"time_muting_input_diff_2", 10, Rounding::Down},
    {"time_muting_input_high_1", 1000, Rounding::Down},
    {"time_muting_input_high_2", 1000, Rounding::Down},
    {"dynamic_configs[].sensor_configs[].fields[].rcs_gain", 0.01, Rounding::Gain},
    {"sod_sensitivity_db", 0, Rounding::Decibels},
};

// The member's path with every index as "[]": "sensors[2].x" and the JSON pointer "/sensors/2/x" are "sensors[].x".
std::string anyElement(std::string_view path);

// The row of a member's path or JSON pointer (with or without its indexes); none for a member a controller keeps as
// given.
const ValueStep *stepOf(std::string_view path);

// What a controller reads back for a value it takes as `given`; a value that is no number is given back.
nlohmann::json keptAs(const ValueStep &step, const nlohmann::json &given);

} // namespace Corvane::ValueSteps
