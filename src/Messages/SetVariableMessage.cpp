/*
 * Reads the id and the value in turn and stops at the first one refused.
 */
#include "SetVariableMessage.h"

#include "ConfigurationValueRanges.h"

namespace Corvane {

SetVariableMessage::~SetVariableMessage() = default;

bool SetVariableMessage::parseParams(const nlohmann::json &params)
{
    const ParamMap map = toParamMap(params);
    if (readTarget(map, "id", id) != Read::Ok) {
        return false;
    }
    if (!readNumber(map, "value", value)) {
        return false;
    }
    // Checked on the JSON value, because the stored one holds just 32 bits.
    fits = ValueRanges::fits(map.at("value"), ValueRanges::kVariableValue);
    return true;
}

} // namespace Corvane
