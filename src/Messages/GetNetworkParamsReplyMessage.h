// Reply to "network_params_get": the bag of the controller's Ethernet configuration interface as "params".
#pragma once

#include "NetworkParams.h"
#include "OutputMessage.h"

namespace Corvane {

class GetNetworkParamsReplyMessage : public OutputMessage {
public:
    ~GetNetworkParamsReplyMessage() override;

    void setParams(const NetworkParams &bag) { params_ = bag; }
    const NetworkParams &getParams() const { return params_; }
    bool fillParams(nlohmann::json &params) override;

private:
    NetworkParams params_;
};

} // namespace Corvane
