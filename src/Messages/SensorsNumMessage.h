// Base of a command whose one parameter is "sensors_num", the number of sensors to expect: 0 when missing, and
// whether the number as given fits the 32 bits of the variable it is written to.
#pragma once

#include "InputMessage.h"

#include <cstdint>

namespace Corvane {

class SensorsNumMessage : public InputMessage {
public:
    ~SensorsNumMessage() override;
    bool parseParams(const nlohmann::json &params) final;

    std::int32_t getSensorsNum() const { return sensorsNum; }
    bool sensorsNumFits() const { return sensorsNumInRange; }

private:
    std::int32_t sensorsNum = 0;
    bool sensorsNumInRange = true;
};

} // namespace Corvane
