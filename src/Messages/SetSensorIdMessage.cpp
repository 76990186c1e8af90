#include "SetSensorIdMessage.h"

#include "ConfigurationValueRanges.h"

namespace Corvane {

SetSensorIdMessage::~SetSensorIdMessage() = default;

bool SetSensorIdMessage::parseParams(const nlohmann::json &params)
{
    const ParamMap map = toParamMap(params);
    // A node id beyond a byte names no node: refused rather than wrapped onto another sensor's id.
    if (readTarget(map, "new_node_id", newNodeId) != Read::Ok) {
        return false;
    }
    readString(map, "serial_number", serialNumber);
    readNumber(map, "sensors_num", sensorsNum);
    sensorsNumInRange = ValueRanges::memberFits(map, ValueRanges::kSensorsNum);
    readBool(map, "skip_return_cfg", skipReturnCfg);
    return true;
}

} // namespace Corvane
