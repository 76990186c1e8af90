// "controller_rev_get": reads the controller's identity and revisions. "params", when present, must be an
// object; its members are ignored.
#pragma once

#include "NoParamsMessage.h"

namespace Corvane {

class GetRevMessage : public NoParamsMessage<UnreadParams::Object> {
public:
    static constexpr const char kCommand[] = "controller_rev_get";
    static constexpr RequestMembers kRequest = kReads;
};

} // namespace Corvane
