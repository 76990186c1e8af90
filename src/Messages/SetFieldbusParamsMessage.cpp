#include "SetFieldbusParamsMessage.h"

namespace Corvane {

SetFieldbusParamsMessage::~SetFieldbusParamsMessage() = default;

bool SetFieldbusParamsMessage::parseParams(const nlohmann::json &params)
{
    return params_.parse(&params);
}

} // namespace Corvane
