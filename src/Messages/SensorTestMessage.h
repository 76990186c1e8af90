// "sensor_test": runs the test of one sensor ("sensor_id") within "timeout"; both are required.
#pragma once

#include "InputMessage.h"

#include <cstdint>

namespace Corvane {

class SensorTestMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "sensor_test";
    static constexpr RequestMembers kRequest = kReads;
    ~SensorTestMessage() override;
    // A sensor id outside the signed 32-bit range refuses the request rather than naming another sensor.
    bool parseParams(const nlohmann::json &params) override;

    std::int32_t getSensorId() const { return sensorId; }
    std::int32_t getTimeout() const { return timeout; }

private:
    std::int32_t sensorId = 0;
    std::int32_t timeout = 0;
};

} // namespace Corvane
