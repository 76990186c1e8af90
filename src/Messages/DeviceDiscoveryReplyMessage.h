// Device-list line of the discovery mode: {"cmd":"device_discovery_reply","params":{"devices":[...]}}.
#pragma once

#include "IDeviceDiscoveryInfo.h"
#include "OutputMessage.h"

#include <string>
#include <vector>

namespace Corvane {

class DeviceDiscoveryReplyMessage : public OutputMessage {
public:
    // Releases only the list; the device objects belong to the discovery mode.
    ~DeviceDiscoveryReplyMessage() override;

    // Takes the entries in order in place of its own; `list` is left empty, the objects are not copied.
    void setDevices(std::vector<IDeviceDiscoveryInfo *> &list);
    bool toJson(std::string &text) override;

private:
    std::vector<IDeviceDiscoveryInfo *> devices;
};

} // namespace Corvane
