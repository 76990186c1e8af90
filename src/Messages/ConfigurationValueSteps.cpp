/*
 * Maps a configuration member and a requested value to the value the controller will report back.
 * stepOf reduces a path to its index-free form with anyElement and looks that up in kValueSteps.
 * The row found then tells keptAs which rounding to apply.
 */
#include "ConfigurationValueSteps.h"

#include "BaseJsonParam.h"
#include "ConfigurationParams.h"
#include "ConfigurationValueRanges.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace Corvane::ValueSteps {

std::string anyElement(std::string_view path)
{
    std::string out;
    out.reserve(path.size());
    if (!path.empty() && path.front() == '/') {
        // A JSON pointer: "/sensors/2/x".
        std::size_t start = 1;
        // The <= lets an empty last token through, and end + 1 passes the size after the last
        // token, which ends the loop.
        while (start <= path.size()) {
            const std::size_t end = std::min(path.find('/', start), path.size());
            const std::string_view token = path.substr(start, end - start);
            const bool index = !token.empty() && token.find_first_not_of("0123456789") == std::string_view::npos;
            if (index) {
                out += "[]";
            } else {
                // An index joins the name before it without a dot, so "/sensors/2/x" grows as
                // "sensors", "sensors[]", "sensors[].x".
                out += out.empty() ? "" : ".";
                out += token;
            }
            start = end + 1;
        }
        return out;
    }
    bool inIndex = false;
    for (const char c : path) {
        if (c == '[') {
            inIndex = true;
            out += "[]";
        } else if (c == ']') {
            inIndex = false;
        } else if (!inIndex) {
            out += c;
        }
    }
    return out;
}

const ValueStep *stepOf(std::string_view path)
{
    const std::string any = anyElement(path);
    for (const ValueStep &step : kValueSteps) {
        if (any == step.member) {
            return &step;
        }
    }
    return nullptr;
}

nlohmann::json keptAs(const ValueStep &step, const nlohmann::json &given)
{
    if (!given.is_number() && !given.is_boolean()) {
        return given;
    }
    // Booleans count as 1 or 0, so true on a step of 10 is kept as 0.
    const double number = given.is_boolean() ? (given.get<bool>() ? 1.0 : 0.0) : given.get<double>();
    switch (step.rounding) {
    // With a step of 10, 127 becomes 120 and -127 becomes -120. Only Down rows divide by the step,
    // so the 0 in the Decibels row is never a divisor.
    case Rounding::Down: return static_cast<std::int64_t>(std::trunc(number / step.step) * step.step);
    case Rounding::Gain:
        return JsonNumber::rawToScaled(
            JsonNumber::scaledToRaw(number, ValueRanges::kRcsGainScale, ValueRanges::kRcsGainOffset),
            ValueRanges::kRcsGainScale, ValueRanges::kRcsGainOffset);
    case Rounding::Decibels: {
        // The configuration's own way to the linear value and back.
        ConfigurationParams bag;
        // The fraction of a decibel is dropped before the conversion.
        bag.setInt32("sod_sensitivity_db", static_cast<std::int32_t>(number));
        std::int32_t linear = 0;
        if (!bag.getSodSensitivityDb(linear)) {
            return given;
        }
        bag.setSodSensitivityDb(static_cast<std::uint32_t>(linear));
        return bag.getMap().at("sod_sensitivity_db");
    }
    }
    return given;
}

} // namespace Corvane::ValueSteps
