// "users_get": lists the controller's users. "params", when present, must be an object; its members are
// ignored.
#pragma once

#include "NoParamsMessage.h"

namespace Corvane {

class GetUsersMessage : public NoParamsMessage<UnreadParams::Object> {
public:
    static constexpr const char kCommand[] = "users_get";
    static constexpr RequestMembers kRequest = kReads;
};

} // namespace Corvane
