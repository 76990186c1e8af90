// Reply to "multiple_sensor_var_get": the variable and one {"sensor_id", "value"} item per sensor.
#pragma once

#include "OutputMessage.h"
#include "SensorVariableParam.h"

#include <cstdint>
#include <vector>

namespace Corvane {

class GetMultipleSensorVariableReplyMessage : public OutputMessage {
public:
    ~GetMultipleSensorVariableReplyMessage() override;
    bool fillParams(nlohmann::json &params) override;

    void setVarId(std::uint32_t value) { varId = value; }
    void setValues(const std::vector<SensorVariableParam> &items) { values = items; }

private:
    std::uint32_t varId = 0;
    std::vector<SensorVariableParam> values;
};

} // namespace Corvane
