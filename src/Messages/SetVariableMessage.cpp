#include "SetVariableMessage.h"

namespace Corvane {

SetVariableMessage::~SetVariableMessage() = default;

bool SetVariableMessage::parseParams(const nlohmann::json &params)
{
    const ParamMap map = toParamMap(params);
    if (readTarget(map, "id", id) != Read::Ok) {
        return false;
    }
    return readNumber(map, "value", value);
}

} // namespace Corvane
