/*
 * Accepts the configuration read request by passing "params" on to acceptNoParams.
 */
#include "GetConfigurationMessage.h"

namespace Corvane {

GetConfigurationMessage::~GetConfigurationMessage() = default;

bool GetConfigurationMessage::parseParams(const nlohmann::json &params)
{
    return acceptNoParams(params);
}

} // namespace Corvane
