/*
 * Reads, writes and merges one dynamic configuration and its list of sensor parts. The list lives
 * in the parameter map, so update reads copies of the parts, merges them and stores the result
 * back as a whole.
 */
#include "DynamicConfigParam.h"

namespace Corvane {

namespace {
constexpr BaseJsonParam::ChildTexts kSensorTexts{
    "Scanning sensor dynamic configs array", "Parsing sensor dynamic config obj", "Adding sensor dynamic config %s"};
} // namespace

bool DynamicConfigParam::parse(const nlohmann::json *value)
{
    return parseTraced(value, __FILE__, __LINE__);
}

bool DynamicConfigParam::getSensorDynamicConfigs(std::vector<SensorDynamicConfigParam> &configs) const
{
    return readChildren("sensor_configs", configs, kSensorTexts, __FILE__, __LINE__);
}

void DynamicConfigParam::setSensorDynamicConfigs(const std::vector<SensorDynamicConfigParam> &configs)
{
    writeChildren("sensor_configs", configs, kSensorTexts, __FILE__, __LINE__);
}

void DynamicConfigParam::toJson(nlohmann::json &object) const
{
    std::uint8_t id = 0;
    if (getId(id)) {
        object["id"] = id;
    }
    std::uint32_t checksum = 0;
    if (getChecksum(checksum)) {
        object["checksum"] = checksum;
    }
    std::vector<SensorDynamicConfigParam> configs;
    if (getSensorDynamicConfigs(configs)) {
        object["sensor_configs"] = childrenToJson(configs);
    }
}

bool DynamicConfigParam::update(const DynamicConfigParam &other)
{
    std::vector<SensorDynamicConfigParam> theirs;
    std::vector<SensorDynamicConfigParam> mine;
    // Both lists are needed, and failing here comes before any change, so this configuration stays
    // as it was.
    if (!other.getSensorDynamicConfigs(theirs) || !getSensorDynamicConfigs(mine)) {
        return false;
    }
    std::uint32_t checksum = 0;
    if (other.getChecksum(checksum)) {
        setChecksum(checksum);
    }
    // Own parts that the other list lacks are dropped. With own sensors 1 and 2 and incoming 2 and
    // 3, the result is the updated 2 and a new 3 based on the part of 1.
    std::vector<SensorDynamicConfigParam> merged;
    merged.reserve(theirs.size());
    for (const auto &incoming : theirs) {
        std::uint8_t incomingId = 0;
        const bool hasIncomingId = incoming.getSensorId(incomingId);
        bool matched = false;
        for (auto &part : mine) {
            std::uint8_t id = 0;
            // The part is updated in place, so a later new sensor that copies the first part also
            // gets changes already merged into it. An incoming part without an id matches nothing
            // and is added as new.
            if (hasIncomingId && part.getSensorId(id) && id == incomingId && part.update(incoming)) {
                merged.push_back(part);
                matched = true;
                break;
            }
        }
        if (matched) {
            continue;
        }
        // A new sensor part takes what the incoming one lacks from the first part; with no part to copy it
        // starts with an empty field list, so the incoming fields are kept rather than dropped.
        SensorDynamicConfigParam added;
        if (mine.empty()) {
            added.setSensorsFields({});
        } else {
            added = mine.front();
        }
        // The copied part still carries the first sensor's id, so it is replaced with the incoming
        // one.
        if (hasIncomingId) {
            added.setSensorId(incomingId);
        }
        added.update(incoming);
        merged.push_back(std::move(added));
    }
    // The merge worked on copies, so nothing reaches this configuration's sensor list until this
    // call.
    setSensorDynamicConfigs(merged);
    return true;
}

} // namespace Corvane
