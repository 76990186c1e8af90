// "modbus_params_get": reads the controller's Modbus server. "params", when present, must be an object; its members are
// ignored.
#pragma once

#include "NoParamsMessage.h"

namespace Corvane {

class GetModbusParamsMessage : public NoParamsMessage<UnreadParams::Object> {
public:
    static constexpr const char kCommand[] = "modbus_params_get";
    static constexpr RequestMembers kRequest = kReads;
};

} // namespace Corvane
