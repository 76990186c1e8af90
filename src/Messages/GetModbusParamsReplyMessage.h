// Reply to "modbus_params_get": the bag of the controller's Modbus server as "params".
#pragma once

#include "ModbusParams.h"
#include "OutputMessage.h"

namespace Corvane {

class GetModbusParamsReplyMessage : public OutputMessage {
public:
    ~GetModbusParamsReplyMessage() override;

    void setParams(const ModbusParams &bag) { params_ = bag; }
    const ModbusParams &getParams() const { return params_; }
    bool fillParams(nlohmann::json &params) override;

private:
    ModbusParams params_;
};

} // namespace Corvane
