// "network_params_get": reads the controller's Ethernet configuration interface. Any "params", or none, is accepted and
// ignored.
#pragma once

#include "NoParamsMessage.h"

namespace Corvane {

class GetNetworkParamsMessage : public NoParamsMessage<UnreadParams::Any> {
public:
    static constexpr const char kCommand[] = "network_params_get";
    static constexpr RequestMembers kRequest = kReads;
};

} // namespace Corvane
