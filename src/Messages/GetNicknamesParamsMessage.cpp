#include "GetNicknamesParamsMessage.h"

namespace Corvane {

GetNicknamesParamsMessage::~GetNicknamesParamsMessage() = default;

bool GetNicknamesParamsMessage::parseParams(const nlohmann::json &params)
{
    toParamMap(params); // raises the type error for anything but an object
    return true;
}

} // namespace Corvane
