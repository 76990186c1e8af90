// A controller on USB, found again by its USB serial-number string.
#pragma once

#include "IDeviceDiscoveryInfo.h"

namespace Corvane {

class DeviceDiscoveryInfoUsb : public IDeviceDiscoveryInfo {
public:
    DeviceDiscoveryInfoUsb(std::string name, std::string usbIdentifier, bool modelAccurate);

    std::string getProtoIdentifier() const override { return _kind == kKindUsb ? "usb" : ""; }
    nlohmann::json toJson() const override;

    const std::string &usbIdentifier() const { return _usbIdentifier; }

private:
    std::string _usbIdentifier;
};

} // namespace Corvane
