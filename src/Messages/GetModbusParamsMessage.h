// "modbus_params_get": reads the controller's Modbus server. "params", when present, must be an object; its members are ignored.
#pragma once

#include "InputMessage.h"

namespace Corvane {

class GetModbusParamsMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "modbus_params_get";
    ~GetModbusParamsMessage() override;
    bool parseParams(const nlohmann::json &params) override;
};

} // namespace Corvane
