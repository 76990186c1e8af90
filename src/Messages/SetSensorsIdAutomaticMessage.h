// "sensors_id_assign_automatic": lets the controller give node ids to the sensors that have none.
#pragma once

#include "InputMessage.h"

#include <cstdint>

namespace Corvane {

class SetSensorsIdAutomaticMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "sensors_id_assign_automatic";
    ~SetSensorsIdAutomaticMessage() override;
    bool parseParams(const nlohmann::json &params) override;

    std::int32_t getSensorsNum() const { return sensorsNum; }
    // Whether "sensors_num" as given fits the 32 bits of the variable it is written to.
    bool sensorsNumFits() const { return sensorsNumInRange; }

private:
    std::int32_t sensorsNum = 0;
    bool sensorsNumInRange = true;
};

} // namespace Corvane
