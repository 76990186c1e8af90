// "sensor_factory_reset": factory settings of one sensor ("sensor_id", required), of one of its parameters
// ("param_id", 255 for all) and whether the reset is a hard one ("hard_reset").
#pragma once

#include "InputMessage.h"

#include <cstdint>

namespace Corvane {

class SensorFactoryResetMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "sensor_factory_reset";
    static constexpr MemberOfKind kMemberKinds[] = {
        {"sensor_id", MemberKind::Whole}, {"param_id", MemberKind::Whole}, {"hard_reset", MemberKind::Truth}};
    static constexpr RequestMembers kRequest = writes(kMemberKinds);
    ~SensorFactoryResetMessage() override;
    // A sensor or parameter id that does not fit its byte refuses the request: it would name another one.
    bool parseParams(const nlohmann::json &params) override;

    std::uint8_t getSensorId() const { return sensorId; }
    std::uint8_t getParamId() const { return paramId; }
    bool getHardReset() const { return hardReset; }

private:
    std::uint8_t sensorId = 0;
    std::uint8_t paramId = 255;
    bool hardReset = false;
};

} // namespace Corvane
