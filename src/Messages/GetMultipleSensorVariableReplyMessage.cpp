/*
 * Writes the variable id and its per-sensor values, in the order they were set.
 */
#include "GetMultipleSensorVariableReplyMessage.h"

namespace Corvane {

GetMultipleSensorVariableReplyMessage::~GetMultipleSensorVariableReplyMessage() = default;

bool GetMultipleSensorVariableReplyMessage::fillParams(nlohmann::json &params)
{
    nlohmann::json items = nlohmann::json::array();
    for (const SensorVariableParam &value : values) {
        // Starts as an object, because a default json is null and would stay so if toJson wrote
        // nothing.
        nlohmann::json item = nlohmann::json::object();
        value.toJson(item);
        items.push_back(std::move(item));
    }
    params["values"] = std::move(items);
    params["var_id"] = varId;
    return true;
}

} // namespace Corvane
