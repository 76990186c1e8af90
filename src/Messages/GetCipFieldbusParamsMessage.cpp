#include "GetCipFieldbusParamsMessage.h"

namespace Corvane {

GetCipFieldbusParamsMessage::~GetCipFieldbusParamsMessage() = default;

bool GetCipFieldbusParamsMessage::parseParams(const nlohmann::json &params)
{
    toParamMap(params); // raises the type error for anything but an object
    return true;
}

} // namespace Corvane
