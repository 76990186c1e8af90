// "configurations_log_get": the history of the configurations written to the controller; any "params" is ignored.
#pragma once

#include "NoParamsMessage.h"

namespace Corvane {

class GetConfigurationsLogMessage : public NoParamsMessage<UnreadParams::Any> {
public:
    static constexpr const char kCommand[] = "configurations_log_get";
    static constexpr RequestMembers kRequest = kReads;
};

} // namespace Corvane
