/*
 * Parses the two byte-sized ids of a single sensor read, variable first.
 */
#include "GetSensorVariableMessage.h"

namespace Corvane {

GetSensorVariableMessage::~GetSensorVariableMessage() = default;

bool GetSensorVariableMessage::parseParams(const nlohmann::json &params)
{
    const ParamMap map = toParamMap(params);
    std::uint8_t var = 0;
    if (readTarget(map, "var_id", var) != Read::Ok) {
        return false;
    }
    // Stored before the node is read, so a request refused for its node has already changed varId.
    varId = var;
    std::uint8_t node = 0;
    if (readTarget(map, "node_id", node) != Read::Ok) {
        return false;
    }
    nodeId = node;
    return true;
}

} // namespace Corvane
