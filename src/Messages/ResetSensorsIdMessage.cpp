/*
 * Reads two optional parameters and returns true whatever the readers report, so a false from
 * either refuses nothing.
 */
#include "ResetSensorsIdMessage.h"

namespace Corvane {

ResetSensorsIdMessage::~ResetSensorsIdMessage() = default;

bool ResetSensorsIdMessage::parseParams(const nlohmann::json &params)
{
    const ParamMap map = toParamMap(params);
    readBool(map, "skip_return_cfg", skipReturnCfg);
    readNumber(map, "sending_time_number", sendingTimeNumber);
    return true;
}

} // namespace Corvane
