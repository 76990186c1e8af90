/*
 * Parses a variable id and the list of values for it, failing on a bad id or when "values" is not
 * an array.
 */
#include "SetMultipleSensorVariableMessage.h"

namespace Corvane {

SetMultipleSensorVariableMessage::~SetMultipleSensorVariableMessage() = default;

bool SetMultipleSensorVariableMessage::parseParams(const nlohmann::json &params)
{
    const ParamMap map = toParamMap(params);
    std::uint8_t id = 0;
    if (readTarget(map, "var_id", id) != Read::Ok) {
        return false;
    }
    varId = id;
    const auto found = map.find("values");
    if (found == map.end() || !found->second.is_array()) {
        return false;
    }
    // Collected in a local list, so an item that raises an error leaves the values held before
    // untouched.
    std::vector<SensorVariableParam> items;
    items.reserve(found->second.size());
    for (const nlohmann::json &element : found->second) {
        SensorVariableParam item;
        item.parse(&element);
        items.push_back(std::move(item));
    }
    values = std::move(items);
    return true;
}

} // namespace Corvane
