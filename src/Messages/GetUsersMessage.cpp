#include "GetUsersMessage.h"

namespace Corvane {

GetUsersMessage::~GetUsersMessage() = default;

bool GetUsersMessage::parseParams(const nlohmann::json &params)
{
    toParamMap(params); // raises the type error for anything but an object
    return true;
}

} // namespace Corvane
