/*
 * Collects the validation results, sensor statuses and controller status given by the setters, and
 * turns them into reply parameters on request.
 */
#include "ValidationReplyMessage.h"

#include <utility>

namespace Corvane {

ValidationReplyMessage::~ValidationReplyMessage() = default;

void ValidationReplyMessage::setSensorsStatus(const std::vector<SensorStatus> &list, ControllerStatus status)
{
    sensorsStatus = list;
    controller = std::move(status);
}

// Chosen for a temporary or moved list; it takes over the elements, where the other overload
// copies them.
void ValidationReplyMessage::setSensorsStatus(std::vector<SensorStatus> &&list, ControllerStatus status)
{
    sensorsStatus = std::move(list);
    controller = std::move(status);
}

bool ValidationReplyMessage::fillParams(nlohmann::json &params)
{
    // Starts as an explicit array, so an empty list is written as [] and not as null.
    nlohmann::json validation = nlohmann::json::array();
    for (const SensorValidation &sensor : sensorsValidation) {
        nlohmann::json object = nlohmann::json::object();
        sensor.toJson(object);
        validation.push_back(std::move(object));
    }
    nlohmann::json statuses = nlohmann::json::array();
    for (const SensorStatus &status : sensorsStatus) {
        nlohmann::json object = nlohmann::json::object();
        status.toJson(object);
        statuses.push_back(std::move(object));
    }
    // Written in every reply, even when no status was set.
    nlohmann::json controllerObject = nlohmann::json::object();
    controller.toJson(controllerObject);
    params["sensors_validation"] = std::move(validation);
    params["sensors_status"] = std::move(statuses);
    params["controller"] = std::move(controllerObject);
    return true;
}

} // namespace Corvane
