/*
 * Checks the numbers of a request against the rows of the value-range tables before they are cut
 * to the width of a field. The single test is `fits` on one JSON value and one row; the overloads
 * for a bag, an object and a whole configuration find the values and end in it. The configuration
 * walk goes from its own keys to the sensors, then down through field sets, sensor parts and
 * fields, and stops at the first failure. No state is kept between calls, and an empty string
 * means that nothing was out of range.
 */
#include "ConfigurationValueRanges.h"

#include "JsonText.h"
#include "SensorFieldV0Param.h"

#include <cmath>
#include <stdexcept>

namespace Corvane::ValueRanges {

using json = nlohmann::json;

namespace {

// The scaled read of the bags, with the same nudge toward the sign.
double rawOfScaled(double value)
{
    // A gain of 635.35 becomes 65535 and fits 16 bits, while 635.36 becomes 65536 and does not.
    double sum = static_cast<double>(kRcsGainScale) * value + static_cast<double>(kRcsGainOffset);
    // Without the nudge, a product that floating point leaves just under a whole number would be
    // cut to the number below.
    sum += sum < 0.0 ? -1e-6 : 1e-6;
    return std::trunc(sum);
}

const json *memberOf(const json &object, const char *key)
{
    // A null pointer stands for "nothing to check"; a member that is present but null still gives
    // a pointer, and `fits` passes it.
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::string indexed(const std::string &prefix, const char *key, std::size_t index)
{
    // Positions count from 0 and the dot is included, so the key can follow directly:
    // "sensors[2]." for the third sensor.
    return prefix + key + "[" + std::to_string(index) + "].";
}

// The first member of `object` outside its row, as "prefix.key value"; the prefix is made only then.
template <class Prefix>
bool checkObject(const json &object, std::span<const ValueRange> table, const Prefix &prefix, std::string &out)
{
    if (!object.is_object()) {
        return true;
    }
    // The table's order, not the request's, decides which of several bad members is named.
    for (const ValueRange &range : table) {
        const json *value = memberOf(object, range.key);
        if (value != nullptr && !fits(*value, range)) {
            out = prefix() + range.key + " " + toJsonText(*value);
            return false;
        }
    }
    return true;
}

// A field's members, looked up in one walk over the object.
template <class Prefix>
bool checkField(const json &field, const Prefix &partPath, std::size_t index, std::string &out)
{
    if (!field.is_object()) {
        return true;
    }
    const SensorFieldV0Param::JsonView view(field);
    for (std::size_t row = 0; row < std::size(kFieldKeys); ++row) {
        const ValueRange &range = kFieldKeys[row];
        // `kFieldKeyIndexes` is built from `kFieldKeys` row by row, so the same `row` must index
        // both.
        const json *value = view.memberAt(kFieldKeyIndexes[row]);
        if (value != nullptr && !fits(*value, range)) {
            out = indexed(partPath(), "fields", index) + range.key + " " + toJsonText(*value);
            return false;
        }
    }
    return true;
}

} // namespace

const ValueRange &of(std::span<const ValueRange> table, std::string_view key)
{
    for (const ValueRange &range : table) {
        if (key == range.key) {
            return range;
        }
    }
    // A key without a row is a programming error, not bad input, hence the exception.
    throw std::logic_error("no value range for " + std::string(key));
}

bool fits(const json &value, const ValueRange &range)
{
    double number = 0.0;
    if (value.is_boolean()) {
        // Every number getter reads a boolean as 1 or 0, so it is checked as that number: a sensor id false is
        // the id 0, which no slot has.
        number = value.get<bool>() ? 1.0 : 0.0;
    } else if (value.is_number_unsigned()) {
        // Unsigned comes first because the integer test below is true for unsigned numbers too,
        // and reading 18446744073709551615 as signed would give -1, which some rows accept.
        number = static_cast<double>(value.get<std::uint64_t>());
    } else if (value.is_number_integer()) {
        number = static_cast<double>(value.get<std::int64_t>());
    } else if (value.is_number_float()) {
        number = value.get<double>();
        if (!range.scaled && std::trunc(number) != number) {
            return false; // NaN and the infinities too
        }
    } else {
        return true;
    }
    if (range.scaled) {
        number = rawOfScaled(number);
    }
    // 65535 becomes -1, which fits `fov_right` but not `fov_left`, whose low end is 0; 65536 is
    // left alone and fails the upper limit.
    if (range.unsignedForm && number > kI16Max && number <= kU16Max) {
        number -= kU16Max + 1.0;
    }
    // NaN from a scaled row compares false here and is refused.
    return number >= range.low && number <= range.high;
}

bool fits(const BaseJsonParam &bag, std::span<const ValueRange> table, std::string_view key)
{
    const auto &map = bag.getMap();
    const auto found = map.find(key);
    // The row is looked up only for a present key, so one missing from the table throws only once
    // a bag holds that key.
    return found == map.end() || fits(found->second, of(table, key));
}

std::string firstOutOfRange(const BaseJsonParam &bag, std::span<const ValueRange> table)
{
    const auto &map = bag.getMap();
    for (const ValueRange &range : table) {
        const auto found = map.find(std::string_view(range.key));
        if (found != map.end() && !fits(found->second, range)) {
            return std::string(range.key) + " " + toJsonText(found->second);
        }
    }
    return {};
}

std::string firstOutOfRange(const json &object, std::span<const ValueRange> table)
{
    std::string out;
    // The result can be dropped: `out` stays empty unless a member fails.
    checkObject(
        object, table, [] { return std::string(); }, out);
    return out;
}

std::string firstOutOfRange(const BaseJsonParam::Map &configuration)
{
    std::string out;
    for (const ValueRange &range : kConfigurationKeys) {
        const auto found = configuration.find(std::string_view(range.key));
        if (found != configuration.end() && !fits(found->second, range)) {
            return std::string(range.key) + " " + toJsonText(found->second);
        }
    }
    const auto sensors = configuration.find(std::string_view("sensors"));
    if (sensors != configuration.end() && sensors->second.is_array()) {
        for (std::size_t s = 0; s < sensors->second.size(); ++s) {
            if (!checkObject(
                    sensors->second[s], kSensorKeys, [&] { return indexed("", "sensors", s); }, out)) {
                return out;
            }
        }
    }
    const auto configs = configuration.find(std::string_view("dynamic_configs"));
    if (configs == configuration.end() || !configs->second.is_array()) {
        return out;
    }
    for (std::size_t d = 0; d < configs->second.size(); ++d) {
        const json &config = configs->second[d];
        // Paths are made only for the value that is out of range.
        const auto configPath = [d] { return indexed("", "dynamic_configs", d); };
        if (!checkObject(config, kDynamicConfigKeys, configPath, out)) {
            return out;
        }
        const json *parts = memberOf(config, "sensor_configs");
        if (parts == nullptr || !parts->is_array()) {
            continue;
        }
        for (std::size_t p = 0; p < parts->size(); ++p) {
            const json &part = (*parts)[p];
            // Captures `configPath` by reference, so it must be used within this pass of the outer
            // loop.
            const auto partPath = [&configPath, p] { return indexed(configPath(), "sensor_configs", p); };
            if (!checkObject(part, kSensorDynamicConfigKeys, partPath, out)) {
                return out;
            }
            const json *fields = memberOf(part, "fields");
            if (fields == nullptr || !fields->is_array()) {
                continue;
            }
            for (std::size_t f = 0; f < fields->size(); ++f) {
                if (!checkField((*fields)[f], partPath, f, out)) {
                    return out;
                }
            }
        }
    }
    return out;
}

} // namespace Corvane::ValueRanges
