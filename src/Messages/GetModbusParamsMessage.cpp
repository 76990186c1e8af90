#include "GetModbusParamsMessage.h"

namespace Corvane {

GetModbusParamsMessage::~GetModbusParamsMessage() = default;

bool GetModbusParamsMessage::parseParams(const nlohmann::json &params)
{
    toParamMap(params); // raises the type error for anything but an object
    return true;
}

} // namespace Corvane
