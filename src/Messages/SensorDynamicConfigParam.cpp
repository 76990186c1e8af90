/*
 * Moves one sensor's part of a dynamic configuration between JSON and a bag. The field list is
 * unpacked into SensorFieldV0Param objects for reading and packed again for writing. A merge works
 * on unpacked copies, so the bag changes only when setSensorsFields stores the finished list.
 */
#include "SensorDynamicConfigParam.h"

namespace Corvane {

namespace {
constexpr BaseJsonParam::ChildTexts kFieldTexts{nullptr, nullptr, "Adding sensor field %s"};
} // namespace

bool SensorDynamicConfigParam::parse(const nlohmann::json *value)
{
    return parseTraced(value, __FILE__, __LINE__);
}

bool SensorDynamicConfigParam::getSensorsFields(std::vector<SensorFieldV0Param> &fields) const
{
    return readChildren("fields", fields, kFieldTexts, __FILE__, __LINE__);
}

void SensorDynamicConfigParam::setSensorsFields(const std::vector<SensorFieldV0Param> &fields)
{
    writeChildren("fields", fields, kFieldTexts, __FILE__, __LINE__);
}

void SensorDynamicConfigParam::toJson(nlohmann::json &object) const
{
    std::uint8_t id = 0;
    if (getSensorId(id)) {
        object["sensor_id"] = id;
    }
    std::vector<SensorFieldV0Param> fields;
    if (getSensorsFields(fields)) {
        object["fields"] = childrenToJson(fields);
    }
}

bool SensorDynamicConfigParam::update(const SensorDynamicConfigParam &other)
{
    std::vector<SensorFieldV0Param> mine;
    std::vector<SensorFieldV0Param> theirs;
    // Both lists must be readable; otherwise the merge ends with this bag unchanged.
    if (!getSensorsFields(mine) || !other.getSensorsFields(theirs)) {
        return false;
    }
    std::vector<SensorFieldV0Param> merged;
    merged.reserve(theirs.size());
    for (const auto &incoming : theirs) {
        bool matched = false;
        for (auto &field : mine) {
            // update refuses a differing or missing id, so the first field with the same id is
            // taken. With ids 1, 2 here and 2, 3 incoming, the result holds 2, 3 and drops 1.
            if (field.update(incoming)) {
                merged.push_back(field);
                matched = true;
                break;
            }
        }
        if (matched) {
            continue;
        }
        // A new field takes what the incoming one lacks from this sensor's first field.
        SensorFieldV0Param added = mine.empty() ? SensorFieldV0Param() : mine.front();
        std::uint8_t id = 0;
        if (incoming.getId(id)) {
            added.setId(id);
        }
        // Needs the id set above, because update copies nothing unless both ids match.
        added.update(incoming);
        merged.push_back(std::move(added));
    }
    setSensorsFields(merged);
    return true;
}

} // namespace Corvane
