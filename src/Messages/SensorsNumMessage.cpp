/*
 * Parses the sensor count leniently: a bad fit is only recorded in a flag, for the caller to act
 * on.
 */
#include "SensorsNumMessage.h"

#include "ConfigurationValueRanges.h"

namespace Corvane {

SensorsNumMessage::~SensorsNumMessage() = default;

bool SensorsNumMessage::parseParams(const nlohmann::json &params)
{
    const ParamMap map = toParamMap(params);
    sensorsNum = 0;
    readNumber(map, "sensors_num", sensorsNum);
    sensorsNumInRange = ValueRanges::memberFits(map, ValueRanges::kSensorsNum);
    return true;
}

} // namespace Corvane
