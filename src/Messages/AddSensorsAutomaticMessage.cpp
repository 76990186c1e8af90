/*
 * Accepts the request whenever toParamMap returns, and uses nothing that it read.
 */
#include "AddSensorsAutomaticMessage.h"

namespace Corvane {

AddSensorsAutomaticMessage::~AddSensorsAutomaticMessage() = default;

bool AddSensorsAutomaticMessage::parseParams(const nlohmann::json &params)
{
    toParamMap(params);
    return true;
}

} // namespace Corvane
