/*
 * Passes the value of "params" to acceptNoParams, returning its result.
 */
#include "GetStatusMessage.h"

namespace Corvane {

GetStatusMessage::~GetStatusMessage() = default;

bool GetStatusMessage::parseParams(const nlohmann::json &params)
{
    return acceptNoParams(params);
}

} // namespace Corvane
