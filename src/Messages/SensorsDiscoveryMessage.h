// "sensors_discovery": lists the sensors that answer on the controller's bus, with the number to expect.
#pragma once

#include "SensorsNumMessage.h"

namespace Corvane {

class SensorsDiscoveryMessage : public SensorsNumMessage {
public:
    static constexpr const char kCommand[] = "sensors_discovery";
    static constexpr RequestMembers kRequest = kReads;
};

} // namespace Corvane
