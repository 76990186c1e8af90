/*
 * Reads the required sensor id of a blink request; parsing fails unless readTarget reports Ok.
 */
#include "BlinkSensorMessage.h"

namespace Corvane {

BlinkSensorMessage::~BlinkSensorMessage() = default;

bool BlinkSensorMessage::parseParams(const nlohmann::json &params)
{
    const ParamMap map = toParamMap(params);
    if (readTarget(map, "sensor_id", sensorId) != Read::Ok) {
        return false;
    }
    return true;
}

} // namespace Corvane
