#include "GetFieldbusParamsReplyMessage.h"

namespace Corvane {

GetFieldbusParamsReplyMessage::~GetFieldbusParamsReplyMessage() = default;

bool GetFieldbusParamsReplyMessage::fillParams(nlohmann::json &params)
{
    nlohmann::json object = nlohmann::json::object();
    params_.toJson(object);
    if (!object.empty()) {
        params = std::move(object);
    }
    return true;
}

} // namespace Corvane
