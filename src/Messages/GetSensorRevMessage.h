// "sensor_rev_get": reads the identity records of the sensors. "params", when present, must be an object;
// its members are ignored.
#pragma once

#include "InputMessage.h"

namespace Corvane {

class GetSensorRevMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "sensor_rev_get";
    ~GetSensorRevMessage() override;
    bool parseParams(const nlohmann::json &params) override;
};

} // namespace Corvane
