#include "OutputControlMessage.h"

#include "Log.h"

namespace Corvane {

OutputControlMessage::~OutputControlMessage() = default;

bool OutputControlMessage::parseParams(const nlohmann::json &params)
{
    const ParamMap map = toParamMap(params);
    // An id beyond 8 bits is refused rather than wrapped onto another output.
    std::uint32_t requested = 0;
    const Read read = readTarget(map, "id", requested);
    if (read == Read::Missing) {
        return false;
    }
    if (read == Read::OutOfRange || requested >= kOutputs) {
        ZAN_LOG_ERROR("Invalid value %?i for output id", static_cast<std::int64_t>(toNumber(map.at("id")).bits));
        return false;
    }
    id = static_cast<std::uint8_t>(requested);
    return readBool(map, "value", value);
}

} // namespace Corvane
