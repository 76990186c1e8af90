#include "DeviceDiscoveryInfoEth.h"

#include <utility>

namespace Corvane {

// The name is copied into the base rather than moved, because serialFromName reads it in the same
// call and argument order is not fixed.
DeviceDiscoveryInfoEth::DeviceDiscoveryInfoEth(std::string name, std::string host, std::int32_t port,
                                               std::int32_t controllerType, std::string address, bool pingable)
    : IDeviceDiscoveryInfo(name, kKindNetwork, controllerType, serialFromName(name), true), _host(std::move(host)),
      _address(std::move(address)), _port(port), _pingable(pingable)
{
}

nlohmann::json DeviceDiscoveryInfoEth::toJson() const
{
    nlohmann::json json = IDeviceDiscoveryInfo::toJson();
    const std::string protocol = getProtoIdentifier();
    const std::string identifier = _address + ":" + std::to_string(_port);
    json["protocol"] = protocol;
    json["proto_identifier"] = identifier;
    json["connection_string"] = protocol + "://" + identifier;
    json["pingable"] = _pingable;
    json["host"] = _host;
    json["address"] = _address;
    // A port always prints as an unsigned number.
    json["port"] = static_cast<std::uint32_t>(_port < 0 ? 0 : _port);
    return json;
}

} // namespace Corvane
