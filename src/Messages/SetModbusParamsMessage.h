// "modbus_params_set": writes the controller's Modbus server. The whole "params" object becomes the bag.
#pragma once

#include "BagInputMessage.h"
#include "ModbusParams.h"

namespace Corvane {

class SetModbusParamsMessage : public BagInputMessage<ModbusParams> {
public:
    ~SetModbusParamsMessage() override;
};

} // namespace Corvane
