// A controller announced by DNS-SD.
#pragma once

#include "IDeviceDiscoveryInfo.h"

namespace Corvane {

// Holds what is known of one network controller. Host and port are set at construction, while
// address and reachability change later through the setters. It has no lock of its own:
// DNSSDDiscoveryHelper changes its stored records under its mutex and probes independent copies.
class DeviceDiscoveryInfoEth : public IDeviceDiscoveryInfo {
public:
    DeviceDiscoveryInfoEth(std::string name, std::string host, std::int32_t port, std::int32_t controllerType,
                           std::string address, bool pingable);

    std::string getProtoIdentifier() const override { return _kind == kKindNetwork ? "https" : ""; }
    nlohmann::json toJson() const override;

    const std::string &host() const { return _host; }
    const std::string &address() const { return _address; }
    std::int32_t port() const { return _port; }
    bool pingable() const { return _pingable; }
    void setAddress(std::string address) { _address = std::move(address); }
    void setPingable(bool pingable) { _pingable = pingable; }

private:
    std::string _host;
    std::string _address;
    std::int32_t _port;
    bool _pingable;
};

} // namespace Corvane
