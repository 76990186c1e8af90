/*
 * Turns the stored sensor records into a JSON array, keeping their order.
 */
#include "GetSensorRevReplyMessage.h"

namespace Corvane {

GetSensorRevReplyMessage::~GetSensorRevReplyMessage() = default;

bool GetSensorRevReplyMessage::fillParams(nlohmann::json &params)
{
    nlohmann::json infos = nlohmann::json::array();
    for (const SensorInfo &info : sensorsRevision) {
        // An explicit object keeps a record without members as {} and not null.
        nlohmann::json object = nlohmann::json::object();
        info.toJson(object);
        infos.push_back(std::move(object));
    }
    params["sensors_revision"] = std::move(infos);
    return true;
}

} // namespace Corvane
