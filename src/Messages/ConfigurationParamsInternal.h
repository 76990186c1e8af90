// What the two halves of ConfigurationParams share (the bag and its record conversions): range checks of the
// stored numbers, the keyed readers that log what is missing, and the one walk over the dynamic-configuration
// tree. Only the configuration bag's own files include it.
#pragma once

#include "BaseJsonParam.h"
#include "CapabilityFlags.h"
#include "ConfigurationParamTable.h"
#include "ConfigurationValueRanges.h"
#include "JsonText.h"
#include "Log.h"
#include "ParserAndFormatters.h"
#include "SensorParam.h"

#include <Poco/Message.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace Corvane::ConfigurationDetail {

using json = nlohmann::json;

constexpr std::uint32_t kFamilyWithCorridors = SensorFamilyJup;
constexpr std::uint32_t kFieldsManagementAll = 0x111111;
constexpr double kU16Max = ValueRanges::kU16Max;

// The revision the capability flags stand for, at the steps the conversions tell apart.
inline std::uint32_t flaggedRevision()
{
    for (std::uint32_t revision : {34u, 33u, 32u, 30u, 29u, 28u, 27u, 26u, 25u, 23u}) {
        if (controllerHas(revision)) {
            return revision;
        }
    }
    return 0;
}

// A present key whose number fits its row of the value-range table; absent keys fail.
inline bool presentAndFits(const BaseJsonParam &bag, std::span<const ValueRanges::ValueRange> table, const char *key)
{
    return bag.has(key) && ValueRanges::fits(bag, table, key);
}

// The range of a sensor id within the configuration's own number of sensors.
inline bool idWithin(const BaseJsonParam &bag, std::uint32_t count)
{
    const ValueRanges::ValueRange range{"id", 1, static_cast<double>(count)};
    const auto &map = bag.getMap();
    const auto found = map.find(std::string_view("id"));
    return found != map.end() && ValueRanges::fits(found->second, range);
}

inline void logOutOfRange(const char *key)
{
    ZAN_LOG_ERROR("Value of %s out of range", std::string(key));
}

// Unsigned 32-bit key of the configuration: false with `missing` logged when absent, or with the range line
// when the number does not fit its row of the value-range table.
inline bool readU32(const BaseJsonParam &bag, const char *key, std::uint32_t &value, const char *missing)
{
    if (!ValueRanges::fits(bag, ValueRanges::kConfigurationKeys, key)) {
        logOutOfRange(key);
        return false;
    }
    if (!bag.getUInt32(key, value)) {
        ZAN_LOG_ERROR(missing);
        return false;
    }
    return true;
}

inline bool readBool(const BaseJsonParam &bag, const char *key, bool &value, const char *missing)
{
    if (!bag.getBool(key, value)) {
        ZAN_LOG_ERROR(missing);
        return false;
    }
    return true;
}

using Parser = bool (*)(std::string, std::int32_t *);

// An absent text does not parse.
inline bool readEnum(const BaseJsonParam &bag, const char *key, Parser parser, std::uint32_t &value,
                     const char *missing)
{
    std::int32_t code = 0;
    if (!bag.has(key) || !parser(bag.getString(key), &code)) {
        ZAN_LOG_ERROR(missing);
        return false;
    }
    value = static_cast<std::uint32_t>(code);
    return true;
}

// A flag that the device keeps as a number: true exactly when the stored number is 1.
inline bool readFlag(const BaseJsonParam &bag, const char *key, bool &value)
{
    std::uint32_t number = 0;
    if (!bag.getUInt32(key, number)) {
        return false;
    }
    value = number == 1;
    return true;
}

inline std::uint32_t accelerometerBits(bool enable, bool pitch, bool roll, bool yaw)
{
    if (!enable) {
        return 0;
    }
    return 1u | (yaw ? 0u : 2u) | (pitch ? 0u : 4u) | (roll ? 0u : 8u);
}

inline void setAccelerometerKeys(SensorParam &sensor, std::uint32_t bits)
{
    sensor.setUInt32("acc_enable", (bits & 1u) != 0 ? 1 : 0);
    sensor.setUInt32("acc_enable_yaw", (bits & 2u) != 0 ? 0 : 1);
    sensor.setUInt32("acc_enable_pitch", (bits & 4u) != 0 ? 0 : 1);
    sensor.setUInt32("acc_enable_roll", (bits & 8u) != 0 ? 0 : 1);
}

// Parameter and half of the masking distance of sensor k (1 to 6).
inline void maskingDistanceSlot(std::uint32_t k, std::size_t &parameter, unsigned &shift)
{
    static constexpr std::size_t parameters[] = {
        ConfigurationTable::kParamMaskingDistance,   ConfigurationTable::kParamMaskingDistance,
        ConfigurationTable::kParamMaskingDistance34, ConfigurationTable::kParamMaskingDistance34,
        ConfigurationTable::kParamMaskingDistance56, ConfigurationTable::kParamMaskingDistance56};
    parameter = parameters[k - 1];
    shift = (k - 1) % 2 == 0 ? 0 : 16;
}

inline const char *const kMutingKinds[] = {"low", "high", "diff"};

inline bool mutingKey(std::uint32_t kind, std::uint32_t index, std::string &key)
{
    if (kind < 1 || kind > 3 || index < 1 || index > 3) {
        return false;
    }
    key = std::string("time_muting_input_") + kMutingKinds[kind - 1] + "_" + std::to_string(index);
    return true;
}

inline std::string outputGroupKey(unsigned field)
{
    return "field" + std::to_string(field + 1) + "_output_group";
}

inline std::uint32_t boundedCount(std::uint32_t count, std::uint32_t limit)
{
    return std::min(count, limit);
}

// ---- The dynamic-configuration tree ----------------------------------------------------------------------
// The tree (configurations, their sensor parts, the parts' fields) is walked in place, one level at a time, with
// the outcome of the bags' child-array readers whatever the log level, and, when trace output is on, their trace
// lines in their order: the scanning text, then for each element its parsing text, the element as its bag's
// parse traces it and "Parsing done"; the next level down follows element by element.

inline constexpr BaseJsonParam::ChildTexts kConfigTexts{"Scanning dynamic configs array", "Parsing dynamic config obj",
                                                        "Adding dynamic config %s"};
inline constexpr BaseJsonParam::ChildTexts kPartTexts{
    "Scanning sensor dynamic configs array", "Parsing sensor dynamic config obj", "Adding sensor dynamic config %s"};
inline constexpr BaseJsonParam::ChildTexts kFieldTexts{nullptr, nullptr, "Adding sensor field %s"};

inline bool tracing()
{
    return Log::passes(Poco::Message::PRIO_TRACE);
}

inline void traceText(const char *text)
{
    if (text != nullptr) {
        Log::write(Poco::Message::PRIO_TRACE, __FILE__, __LINE__, text);
    }
}

// One level: null for an absent or non-array member, else the array. An element that is not an object raises the
// type error 302 of its bag's parse.
inline const json *readLevel(const json *member, const BaseJsonParam::ChildTexts &texts)
{
    if (member == nullptr || !member->is_array()) {
        return nullptr;
    }
    const bool traced = tracing();
    if (traced) {
        traceText(texts.scanning);
    }
    for (const json &element : *member) {
        if (traced) {
            traceText(texts.parsing);
            Log::write(Poco::Message::PRIO_TRACE, __FILE__, __LINE__, "Param to be parsed: %s", toJsonText(element));
        }
        if (!element.is_object()) {
            (void)element.get<json::object_t>();
        }
        if (traced) {
            traceText("Parse ok");
            traceText("Parsing done");
        }
    }
    return member;
}

inline const json *readLevel(const json &object, const char *key, const BaseJsonParam::ChildTexts &texts)
{
    const auto found = object.find(key);
    return readLevel(found == object.end() ? nullptr : &*found, texts);
}

// A bag of the element's members, without the trace of its own parse (the level's walk traced it).
template <class Bag>
Bag bagOf(const json &element)
{
    Bag bag;
    bag.BaseJsonParam::parse(&element);
    return bag;
}

// The trace lines of the bags' writers for a tree built in place: a writer reads each child back to trace its
// text, and that read traces too. Nothing without trace output.
inline void traceAddedField(const json &field)
{
    Log::write(Poco::Message::PRIO_TRACE, __FILE__, __LINE__, kFieldTexts.adding, toJsonText(field));
}

inline void traceAddedPart(const json &part)
{
    readLevel(part, "fields", kFieldTexts);
    Log::write(Poco::Message::PRIO_TRACE, __FILE__, __LINE__, kPartTexts.adding, toJsonText(part));
}

inline void traceAddedConfig(const json &config)
{
    if (const json *parts = readLevel(config, "sensor_configs", kPartTexts)) {
        for (const json &part : *parts) {
            readLevel(part, "fields", kFieldTexts);
        }
    }
    Log::write(Poco::Message::PRIO_TRACE, __FILE__, __LINE__, kConfigTexts.adding, toJsonText(config));
}

} // namespace Corvane::ConfigurationDetail
