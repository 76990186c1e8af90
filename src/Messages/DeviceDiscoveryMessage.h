// "device_discovery": lists the controllers that can be reached. Any "params", or none, is accepted and ignored.
#pragma once

#include "InputMessage.h"

namespace Corvane {

class DeviceDiscoveryMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "device_discovery";
    ~DeviceDiscoveryMessage() override;
    bool parseParams(const nlohmann::json &params) override;
};

} // namespace Corvane
