#include "SetNicknamesParamsMessage.h"

namespace Corvane {

SetNicknamesParamsMessage::~SetNicknamesParamsMessage() = default;

bool SetNicknamesParamsMessage::parseParams(const nlohmann::json &params)
{
    return params_.parse(&params);
}

} // namespace Corvane
