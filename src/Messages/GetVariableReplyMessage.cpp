/*
 * Writes both members unconditionally; before the setters run, each goes out as 0.
 */
#include "GetVariableReplyMessage.h"

namespace Corvane {

GetVariableReplyMessage::~GetVariableReplyMessage() = default;

bool GetVariableReplyMessage::fillParams(nlohmann::json &params)
{
    params["id"] = id;
    params["value"] = value;
    return true;
}

} // namespace Corvane
