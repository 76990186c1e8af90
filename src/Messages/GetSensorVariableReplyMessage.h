// Reply to "sensor_var_get": the sensor, the variable and its value.
#pragma once

#include "OutputMessage.h"

#include <cstdint>

namespace Corvane {

class GetSensorVariableReplyMessage : public OutputMessage {
public:
    ~GetSensorVariableReplyMessage() override;
    bool fillParams(nlohmann::json &params) override;

    void setNodeId(std::uint32_t value) { nodeId = value; }
    void setVarId(std::uint32_t value) { varId = value; }
    void setValue(std::uint32_t number) { value = number; }

private:
    std::uint32_t nodeId = 0;
    std::uint32_t varId = 0;
    std::uint32_t value = 0;
};

} // namespace Corvane
