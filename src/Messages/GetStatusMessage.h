// "status_get": reads the status of the controller and its sensors. Any "params", or none, is accepted
// and ignored.
#pragma once

#include "NoParamsMessage.h"

namespace Corvane {

class GetStatusMessage : public NoParamsMessage<UnreadParams::Any> {
public:
    static constexpr const char kCommand[] = "status_get";
    static constexpr RequestMembers kRequest = kReads;
};

} // namespace Corvane
