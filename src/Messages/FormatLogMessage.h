// "log_format": erases the controller's event log; any "params" is ignored.
#pragma once

#include "NoParamsMessage.h"

namespace Corvane {

class FormatLogMessage : public NoParamsMessage<UnreadParams::Any> {
public:
    static constexpr const char kCommand[] = "log_format";
    static constexpr RequestMembers kRequest = writes();
};

} // namespace Corvane
