#include "GetNicknamesParamsReplyMessage.h"

namespace Corvane {

GetNicknamesParamsReplyMessage::~GetNicknamesParamsReplyMessage() = default;

bool GetNicknamesParamsReplyMessage::fillParams(nlohmann::json &params)
{
    nlohmann::json object = nlohmann::json::object();
    params_.toJson(object);
    if (!object.empty()) {
        params = std::move(object);
    }
    return true;
}

} // namespace Corvane
