#include "SetConfigSessionMessage.h"

namespace Corvane {

SetConfigSessionMessage::~SetConfigSessionMessage() = default;

bool SetConfigSessionMessage::parseParams(const nlohmann::json &params)
{
    return readNumber(toParamMap(params), "value", value);
}

} // namespace Corvane
