// "modbus_params_set": writes the controller's Modbus server. The whole "params" object becomes the bag.
#pragma once

#include "BagInputMessage.h"
#include "ModbusParams.h"

namespace Corvane {

class SetModbusParamsMessage : public BagInputMessage<ModbusParams> {
public:
    static constexpr const char kCommand[] = "modbus_params_set";
    ~SetModbusParamsMessage() override;
};

} // namespace Corvane
