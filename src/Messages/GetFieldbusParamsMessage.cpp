#include "GetFieldbusParamsMessage.h"

namespace Corvane {

GetFieldbusParamsMessage::~GetFieldbusParamsMessage() = default;

bool GetFieldbusParamsMessage::parseParams(const nlohmann::json &params)
{
    toParamMap(params); // raises the type error for anything but an object
    return true;
}

} // namespace Corvane
