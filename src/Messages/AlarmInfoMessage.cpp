/*
 * Leaves the verdict on the parameters entirely to acceptNoParams.
 */
#include "AlarmInfoMessage.h"

namespace Corvane {

AlarmInfoMessage::~AlarmInfoMessage() = default;

bool AlarmInfoMessage::parseParams(const nlohmann::json &params)
{
    return acceptNoParams(params);
}

} // namespace Corvane
