// Reply to "modbus_params_get": the bag of the controller's Modbus server as "params".
#pragma once

#include "BagReplyMessage.h"
#include "ModbusParams.h"

namespace Corvane {

class GetModbusParamsReplyMessage : public BagReplyMessage<ModbusParams> {
public:
    ~GetModbusParamsReplyMessage() override;
};

} // namespace Corvane
