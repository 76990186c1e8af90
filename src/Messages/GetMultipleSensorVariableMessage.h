// "multiple_sensor_var_get": reads one variable ("var_id", required, 0 to 255) from every sensor.
#pragma once

#include "InputMessage.h"

#include <cstdint>

namespace Corvane {

class GetMultipleSensorVariableMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "multiple_sensor_var_get";
    static constexpr RequestMembers kRequest = kReads;
    ~GetMultipleSensorVariableMessage() override;
    // The variable is a byte on the sensor bus: a larger id is refused rather than wrapped onto another.
    bool parseParams(const nlohmann::json &params) override;

    std::int32_t getVarId() const { return varId; }

private:
    std::int32_t varId = 0;
};

} // namespace Corvane
