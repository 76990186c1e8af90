// "network_params_set": writes the controller's Ethernet configuration interface. The whole "params" object becomes the bag; which keys must be there
// is up to the operation that reads it.
#pragma once

#include "NetworkParams.h"
#include "InputMessage.h"

namespace Corvane {

class SetNetworkParamsMessage : public InputMessage {
public:
    ~SetNetworkParamsMessage() override;
    bool parseParams(const nlohmann::json &params) override;

    NetworkParams *getParams() { return &params_; }
    const NetworkParams *getParams() const { return &params_; }

private:
    NetworkParams params_;
};

} // namespace Corvane
