/*
 * Copies three stored numbers into the reply; one that was not set goes out as 0.
 */
#include "GetSensorVariableReplyMessage.h"

namespace Corvane {

GetSensorVariableReplyMessage::~GetSensorVariableReplyMessage() = default;

bool GetSensorVariableReplyMessage::fillParams(nlohmann::json &params)
{
    params["node_id"] = nodeId;
    params["value"] = value;
    params["var_id"] = varId;
    return true;
}

} // namespace Corvane
