#include "GetRevMessage.h"

namespace Corvane {

GetRevMessage::~GetRevMessage() = default;

bool GetRevMessage::parseParams(const nlohmann::json &params)
{
    toParamMap(params); // raises the type error for anything but an object
    return true;
}

} // namespace Corvane
