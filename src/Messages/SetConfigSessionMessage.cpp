/*
 * Parses the session switch, failing when "value" cannot be read.
 */
#include "SetConfigSessionMessage.h"

#include "ConfigurationValueRanges.h"

namespace Corvane {

SetConfigSessionMessage::~SetConfigSessionMessage() = default;

bool SetConfigSessionMessage::parseParams(const nlohmann::json &params)
{
    const ParamMap map = toParamMap(params);
    if (!readNumber(map, "value", value)) {
        return false;
    }
    // Judged on the map, because the converted number may have lost bits: 4294967296 has low 32
    // bits of 0.
    valueInRange = ValueRanges::memberFits(map, ValueRanges::kSessionSwitch);
    return true;
}

} // namespace Corvane
