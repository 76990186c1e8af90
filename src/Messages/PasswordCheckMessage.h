// "password_check": checks the password given at the request's top level and reports the user's access
// level, state and lock-out. Any "params", or none, is accepted and ignored.
#pragma once

#include "NoParamsMessage.h"

namespace Corvane {

class PasswordCheckMessage : public NoParamsMessage<UnreadParams::Any> {
public:
    static constexpr const char kCommand[] = "password_check";
    static constexpr RequestMembers kRequest = kReads;
};

} // namespace Corvane
