// "device_discovery": lists the controllers that can be reached. Any "params", or none, is accepted and ignored.
#pragma once

#include "NoParamsMessage.h"

namespace Corvane {

class DeviceDiscoveryMessage : public NoParamsMessage<UnreadParams::Any> {
public:
    static constexpr const char kCommand[] = "device_discovery";
    static constexpr RequestMembers kRequest = kReads;
};

} // namespace Corvane
