// "blink_sensor": makes one sensor ("sensor_id", required) blink.
#pragma once

#include "InputMessage.h"

#include <cstdint>

namespace Corvane {

class BlinkSensorMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "blink_sensor";
    static constexpr RequestMembers kRequest = kReads;
    ~BlinkSensorMessage() override;
    // A sensor id outside the signed 32-bit range refuses the request rather than naming another sensor.
    bool parseParams(const nlohmann::json &params) override;

    std::int32_t getSensorId() const { return sensorId; }

private:
    std::int32_t sensorId = -1;
};

} // namespace Corvane
