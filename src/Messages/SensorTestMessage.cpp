/*
 * Reads the target sensor and the timeout from the request's parameters, refusing the request when
 * either one cannot be read.
 */
#include "SensorTestMessage.h"

namespace Corvane {

SensorTestMessage::~SensorTestMessage() = default;

bool SensorTestMessage::parseParams(const nlohmann::json &params)
{
    const ParamMap map = toParamMap(params);
    if (readTarget(map, "sensor_id", sensorId) != Read::Ok) {
        return false;
    }
    if (!readNumber(map, "timeout", timeout)) {
        return false;
    }
    return true;
}

} // namespace Corvane
