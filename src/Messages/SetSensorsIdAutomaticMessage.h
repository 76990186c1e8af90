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

private:
    std::int32_t sensorsNum = 0;
};

} // namespace Corvane
