// "sensor_rev_get": reads the identity records of the sensors. "params", when present, must be an object;
// its members are ignored.
#pragma once

#include "NoParamsMessage.h"

namespace Corvane {

class GetSensorRevMessage : public NoParamsMessage<UnreadParams::Object> {
public:
    static constexpr const char kCommand[] = "sensor_rev_get";
    static constexpr RequestMembers kRequest = kReads;
};

} // namespace Corvane
