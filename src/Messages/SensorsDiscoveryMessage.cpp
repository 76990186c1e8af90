#include "SensorsDiscoveryMessage.h"

namespace Corvane {

SensorsDiscoveryMessage::~SensorsDiscoveryMessage() = default;

bool SensorsDiscoveryMessage::readSensorsNum(const nlohmann::json &params, std::int32_t &sensorsNum)
{
    const ParamMap map = toParamMap(params);
    sensorsNum = 0;
    readNumber(map, "sensors_num", sensorsNum);
    return true;
}

bool SensorsDiscoveryMessage::parseParams(const nlohmann::json &params)
{
    return readSensorsNum(params, sensorsNum);
}

} // namespace Corvane
