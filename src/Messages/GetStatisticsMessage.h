// "statistics_get": asks for the sensor-bus (CAN) statistics. Any "params", or none, is accepted and ignored.
#pragma once

#include "InputMessage.h"

namespace Corvane {

class GetStatisticsMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "statistics_get";
    ~GetStatisticsMessage() override;
    bool parseParams(const nlohmann::json &params) override;
};

} // namespace Corvane
