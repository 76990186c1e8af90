// Reply to "network_params_get": the bag of the controller's Ethernet configuration interface as "params".
#pragma once

#include "BagReplyMessage.h"
#include "NetworkParams.h"

namespace Corvane {

class GetNetworkParamsReplyMessage : public BagReplyMessage<NetworkParams> {
public:
    ~GetNetworkParamsReplyMessage() override;
};

} // namespace Corvane
