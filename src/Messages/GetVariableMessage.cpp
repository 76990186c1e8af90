/*
 * Reads the required id; a missing one or 256 gives false, 255 passes.
 */
#include "GetVariableMessage.h"

namespace Corvane {

GetVariableMessage::~GetVariableMessage() = default;

bool GetVariableMessage::parseParams(const nlohmann::json &params)
{
    const ParamMap map = toParamMap(params);
    return readTarget(map, "id", id) == Read::Ok;
}

} // namespace Corvane
