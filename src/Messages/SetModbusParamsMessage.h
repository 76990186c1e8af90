// "modbus_params_set": writes the controller's Modbus server. The whole "params" object becomes the bag; which keys must be there
// is up to the operation that reads it.
#pragma once

#include "ModbusParams.h"
#include "InputMessage.h"

namespace Corvane {

class SetModbusParamsMessage : public InputMessage {
public:
    ~SetModbusParamsMessage() override;
    bool parseParams(const nlohmann::json &params) override;

    ModbusParams *getParams() { return &params_; }
    const ModbusParams *getParams() const { return &params_; }

private:
    ModbusParams params_;
};

} // namespace Corvane
