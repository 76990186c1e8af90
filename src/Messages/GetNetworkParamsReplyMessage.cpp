#include "GetNetworkParamsReplyMessage.h"

namespace Corvane {

GetNetworkParamsReplyMessage::~GetNetworkParamsReplyMessage() = default;

bool GetNetworkParamsReplyMessage::fillParams(nlohmann::json &params)
{
    nlohmann::json object = nlohmann::json::object();
    params_.toJson(object);
    if (!object.empty()) {
        params = std::move(object);
    }
    return true;
}

} // namespace Corvane
