/*
 * Reads the sensor count through the discovery message's helper, so a missing number gives 0 here
 * as well.
 */
#include "SetSensorsIdAutomaticMessage.h"

#include "SensorsDiscoveryMessage.h"

namespace Corvane {

SetSensorsIdAutomaticMessage::~SetSensorsIdAutomaticMessage() = default;

bool SetSensorsIdAutomaticMessage::parseParams(const nlohmann::json &params)
{
    return SensorsDiscoveryMessage::readSensorsNum(params, sensorsNum, sensorsNumInRange);
}

} // namespace Corvane
