#include "SetCipFieldbusParamsMessage.h"

namespace Corvane {

SetCipFieldbusParamsMessage::~SetCipFieldbusParamsMessage() = default;

bool SetCipFieldbusParamsMessage::parseParams(const nlohmann::json &params)
{
    return params_.parse(&params);
}

} // namespace Corvane
