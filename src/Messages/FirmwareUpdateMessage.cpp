/*
 * Parses the update request, then lets the target decide whether the sensor mask counts.
 */
#include "FirmwareUpdateMessage.h"

#include "ConfigurationValueRanges.h"

namespace Corvane {

FirmwareUpdateMessage::~FirmwareUpdateMessage() = default;

bool FirmwareUpdateMessage::parseParams(const nlohmann::json &params)
{
    const ParamMap map = toParamMap(params);
    if (!readString(map, "file", file) || !readString(map, "target", target)) {
        return false;
    }
    readNumber(map, "sensorsMask", sensorsMask);
    // An oversized mask does not fail parsing; the result is kept for sensorsMaskFits, since the
    // target may not use the mask.
    sensorsMaskInRange = ValueRanges::memberFits(map, ValueRanges::kSensorsMask);
    readBool(map, "force", force);
    readBool(map, "skip_return_cfg", skipReturnCfg);
    return true;
}

std::uint32_t FirmwareUpdateMessage::getSensorsMask() const
{
    // Target "jup" with mask 5 yields 0.
    return updatesSensors() ? sensorsMask : 0;
}

} // namespace Corvane
