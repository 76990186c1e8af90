// "statistics_get": asks for the sensor-bus (CAN) statistics. Any "params", or none, is accepted and ignored.
#pragma once

#include "NoParamsMessage.h"

namespace Corvane {

class GetStatisticsMessage : public NoParamsMessage<UnreadParams::Any> {
public:
    static constexpr const char kCommand[] = "statistics_get";
    static constexpr RequestMembers kRequest = kReads;
};

} // namespace Corvane
