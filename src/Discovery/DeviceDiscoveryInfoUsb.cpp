#include "DeviceDiscoveryInfoUsb.h"

#include <utility>

namespace Corvane {

DeviceDiscoveryInfoUsb::DeviceDiscoveryInfoUsb(std::string name, std::string usbIdentifier, bool modelAccurate)
    : IDeviceDiscoveryInfo(name, kKindUsb, controllerTypeFromName(name), serialFromName(name), modelAccurate),
      _usbIdentifier(std::move(usbIdentifier))
{
}

nlohmann::json DeviceDiscoveryInfoUsb::toJson() const
{
    nlohmann::json json = IDeviceDiscoveryInfo::toJson();
    const std::string protocol = getProtoIdentifier();
    json["protocol"] = protocol;
    json["proto_identifier"] = _usbIdentifier;
    json["connection_string"] = protocol + "://" + _usbIdentifier;
    return json;
}

} // namespace Corvane
