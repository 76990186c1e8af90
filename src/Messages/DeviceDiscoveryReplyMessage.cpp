#include "DeviceDiscoveryReplyMessage.h"

namespace Corvane {

DeviceDiscoveryReplyMessage::~DeviceDiscoveryReplyMessage() = default;

void DeviceDiscoveryReplyMessage::setDevices(std::vector<IDeviceDiscoveryInfo *> &list)
{
    devices = std::move(list);
    list.clear();
}

bool DeviceDiscoveryReplyMessage::toJson(std::string &text)
{
    nlohmann::json root = {{"cmd", "device_discovery_reply"}};
    nlohmann::json &array = root["params"]["devices"] = nlohmann::json::array();
    for (const IDeviceDiscoveryInfo *device : devices) {
        if (device == nullptr) {
            continue;
        }
        nlohmann::json entry = nlohmann::json::object();
        array.push_back(std::move(device->toJson(entry)));
    }
    // A host name from the network is not trusted to be valid UTF-8; the line must still go out.
    text = writeCompactReplacing(root);
    return true;
}

} // namespace Corvane
