/*
 * Keeps copies of the controller status and of two per-sensor lists, then turns them into JSON
 * when the reply is written. setStatus has to run first, or the reply carries default values and
 * two empty lists.
 */
#include "GetStatusReplyMessage.h"

namespace Corvane {

GetStatusReplyMessage::~GetStatusReplyMessage() = default;

void GetStatusReplyMessage::setStatus(const ControllerStatus &status, const std::vector<SensorStatus> &sensorStatuses,
                                      const std::vector<SensorInfo> &sensorInfos)
{
    controller = status;
    sensors = sensorStatuses;
    sensorsRevision = sensorInfos;
}

bool GetStatusReplyMessage::fillParams(nlohmann::json &params)
{
    nlohmann::json controllerObject = nlohmann::json::object();
    controller.toJson(controllerObject);
    // Starting from array() makes an empty list read [] instead of null.
    nlohmann::json statuses = nlohmann::json::array();
    for (const SensorStatus &status : sensors) {
        nlohmann::json object = nlohmann::json::object();
        status.toJson(object);
        statuses.push_back(std::move(object));
    }
    nlohmann::json infos = nlohmann::json::array();
    for (const SensorInfo &info : sensorsRevision) {
        nlohmann::json object = nlohmann::json::object();
        info.toJson(object);
        infos.push_back(std::move(object));
    }
    // The keys are written only after every record is converted, so an exception on the way leaves
    // params untouched.
    params["controller"] = std::move(controllerObject);
    params["sensors"] = std::move(statuses);
    params["sensors_revision"] = std::move(infos);
    return true;
}

} // namespace Corvane
