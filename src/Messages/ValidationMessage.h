// "system_validation": runs the validation stream. Any "params", or none, is accepted and ignored.
#pragma once

#include "NoParamsMessage.h"

namespace Corvane {

class ValidationMessage : public NoParamsMessage<UnreadParams::Any> {
public:
    static constexpr const char kCommand[] = "system_validation";
    static constexpr RequestMembers kRequest = kReads;
};

} // namespace Corvane
