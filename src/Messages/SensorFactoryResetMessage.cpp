/*
 * Requires a readable sensor id, while the parameter id and the reset kind may be left out.
 */
#include "SensorFactoryResetMessage.h"

namespace Corvane {

SensorFactoryResetMessage::~SensorFactoryResetMessage() = default;

bool SensorFactoryResetMessage::parseParams(const nlohmann::json &params)
{
    const ParamMap map = toParamMap(params);
    if (readTarget(map, "sensor_id", sensorId) != Read::Ok) {
        return false;
    }
    // Only OutOfRange refuses here, whereas the sensor id must give Ok.
    if (readTarget(map, "param_id", paramId) == Read::OutOfRange) {
        return false;
    }
    readBool(map, "hard_reset", hardReset);
    return true;
}

} // namespace Corvane
