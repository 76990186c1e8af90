// "close": ends a pipe session. Any "params", or none, is accepted and ignored.
#pragma once

#include "NoParamsMessage.h"

namespace Corvane {

class CloseMessage : public NoParamsMessage<UnreadParams::Any> {
public:
    static constexpr const char kCommand[] = "close";
    static constexpr RequestMembers kRequest = kReads;
};

} // namespace Corvane
