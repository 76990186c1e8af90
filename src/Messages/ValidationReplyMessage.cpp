#include "ValidationReplyMessage.h"

#include "CompactJson.h"

#include <utility>

namespace Corvane {

ValidationReplyMessage::~ValidationReplyMessage() = default;

void ValidationReplyMessage::setSensorsStatus(const std::vector<SensorStatus> &list, ControllerStatus status)
{
    sensorsStatus = list;
    controller = std::move(status);
}

void ValidationReplyMessage::setSensorsStatus(std::vector<SensorStatus> &&list, ControllerStatus status)
{
    sensorsStatus = std::move(list);
    controller = std::move(status);
}

void ValidationReplyMessage::appendParams(std::string &out)
{
    // Six sensors' pictures and statuses with the controller's status come to about 3 KB.
    out.reserve(out.size() + 4096);
    out += R"({"controller":)";
    controller.appendJson(out);
    out += R"(,"sensors_status":[)";
    for (std::size_t i = 0; i < sensorsStatus.size(); ++i) {
        if (i != 0) {
            out += ',';
        }
        sensorsStatus[i].appendJson(out);
    }
    out += R"(],"sensors_validation":[)";
    for (std::size_t i = 0; i < sensorsValidation.size(); ++i) {
        if (i != 0) {
            out += ',';
        }
        sensorsValidation[i].appendJson(out);
    }
    out += "]}";
}

bool ValidationReplyMessage::fillParams(nlohmann::json &params)
{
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
    nlohmann::json controllerObject = nlohmann::json::object();
    controller.toJson(controllerObject);
    params["sensors_validation"] = std::move(validation);
    params["sensors_status"] = std::move(statuses);
    params["controller"] = std::move(controllerObject);
    return true;
}

} // namespace Corvane
