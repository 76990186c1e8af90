// "network_params_get": reads the controller's Ethernet configuration interface. Any "params", or none, is accepted and ignored.
#pragma once

#include "InputMessage.h"

namespace Corvane {

class GetNetworkParamsMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "network_params_get";
    ~GetNetworkParamsMessage() override;
    bool parseParams(const nlohmann::json &params) override;
};

} // namespace Corvane
