#include "SetNetworkParamsMessage.h"

namespace Corvane {

SetNetworkParamsMessage::~SetNetworkParamsMessage() = default;

bool SetNetworkParamsMessage::parseParams(const nlohmann::json &params)
{
    return params_.parse(&params);
}

} // namespace Corvane
