// "alarminfo": takes a snapshot of the alarm information. Any "params", or none, is accepted and ignored.
#pragma once

#include "NoParamsMessage.h"

namespace Corvane {

class AlarmInfoMessage : public NoParamsMessage<UnreadParams::Any> {
public:
    static constexpr const char kCommand[] = "alarminfo";
    static constexpr RequestMembers kRequest = kReads;
};

} // namespace Corvane
