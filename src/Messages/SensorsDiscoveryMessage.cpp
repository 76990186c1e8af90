/*
 * Reads the expected number of sensors; SetSensorsIdAutomaticMessage calls readSensorsNum too, so
 * both requests treat the member alike.
 */
#include "SensorsDiscoveryMessage.h"

#include "ConfigurationValueRanges.h"

namespace Corvane {

SensorsDiscoveryMessage::~SensorsDiscoveryMessage() = default;

bool SensorsDiscoveryMessage::readSensorsNum(const nlohmann::json &params, std::int32_t &sensorsNum, bool &fits)
{
    const ParamMap map = toParamMap(params);
    sensorsNum = 0;
    // The result is ignored: without the member the 0 above stands and parsing succeeds.
    readNumber(map, "sensors_num", sensorsNum);
    fits = ValueRanges::memberFits(map, ValueRanges::kSensorsNum);
    return true;
}

bool SensorsDiscoveryMessage::parseParams(const nlohmann::json &params)
{
    return readSensorsNum(params, sensorsNum, sensorsNumInRange);
}

} // namespace Corvane
