/*
 * Accepts the network settings request by passing "params" on to acceptNoParams.
 */
#include "GetNetworkParamsMessage.h"

namespace Corvane {

GetNetworkParamsMessage::~GetNetworkParamsMessage() = default;

bool GetNetworkParamsMessage::parseParams(const nlohmann::json &params)
{
    return acceptNoParams(params);
}

} // namespace Corvane
