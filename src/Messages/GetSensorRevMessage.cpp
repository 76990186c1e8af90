#include "GetSensorRevMessage.h"

namespace Corvane {

GetSensorRevMessage::~GetSensorRevMessage() = default;

bool GetSensorRevMessage::parseParams(const nlohmann::json &params)
{
    toParamMap(params); // raises the type error for anything but an object
    return true;
}

} // namespace Corvane
