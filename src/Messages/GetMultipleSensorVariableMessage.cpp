/*
 * Parses the variable id through a byte-sized local, so a refused request leaves varId as it was.
 */
#include "GetMultipleSensorVariableMessage.h"

namespace Corvane {

GetMultipleSensorVariableMessage::~GetMultipleSensorVariableMessage() = default;

bool GetMultipleSensorVariableMessage::parseParams(const nlohmann::json &params)
{
    const ParamMap map = toParamMap(params);
    std::uint8_t id = 0;
    if (readTarget(map, "var_id", id) != Read::Ok) {
        return false;
    }
    varId = id;
    return true;
}

} // namespace Corvane
