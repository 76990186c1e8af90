#include "SetModbusParamsMessage.h"

namespace Corvane {

SetModbusParamsMessage::~SetModbusParamsMessage() = default;

bool SetModbusParamsMessage::parseParams(const nlohmann::json &params)
{
    return params_.parse(&params);
}

} // namespace Corvane
