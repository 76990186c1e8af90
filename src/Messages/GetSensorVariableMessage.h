// "sensor_var_get": reads one variable ("var_id") of one sensor ("node_id"); both required, 0 to 255.
#pragma once

#include "InputMessage.h"

#include <cstdint>

namespace Corvane {

class GetSensorVariableMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "sensor_var_get";
    static constexpr RequestMembers kRequest = kReads;
    ~GetSensorVariableMessage() override;
    // Node and variable are bytes on the sensor bus: a larger id is refused rather than wrapped onto another.
    bool parseParams(const nlohmann::json &params) override;

    std::uint32_t getNodeId() const { return nodeId; }
    std::uint32_t getVarId() const { return varId; }

private:
    std::uint32_t nodeId = 0;
    std::uint32_t varId = 0;
};

} // namespace Corvane
