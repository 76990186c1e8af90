// "sensors_add_automatic": gives node ids to sensors that joined the bus and counts them in. "params", when
// present, must be an object; its members are ignored.
#pragma once

#include "NoParamsMessage.h"

namespace Corvane {

class AddSensorsAutomaticMessage : public NoParamsMessage<UnreadParams::Object> {
public:
    static constexpr const char kCommand[] = "sensors_add_automatic";
    static constexpr RequestMembers kRequest = writes();
};

} // namespace Corvane
