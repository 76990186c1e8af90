/*
 * Turns the held sensors into the reply's "sensors" array, in list order. With no sensors the
 * member is still written, as an empty array.
 */
#include "SensorsDiscoveryReplyMessage.h"

namespace Corvane {

SensorsDiscoveryReplyMessage::~SensorsDiscoveryReplyMessage() = default;

bool SensorsDiscoveryReplyMessage::fillParams(nlohmann::json &params)
{
    nlohmann::json list = nlohmann::json::array();
    for (const DiscoveredSensorParam &sensor : sensors) {
        nlohmann::json object = nlohmann::json::object();
        sensor.toJson(object);
        list.push_back(std::move(object));
    }
    params["sensors"] = std::move(list);
    return true;
}

} // namespace Corvane
