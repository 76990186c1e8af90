// "nicknames_params_get": reads the nicknames of the controller and its sensors. "params", when present, must be an
// object; its members are ignored.
#pragma once

#include "NoParamsMessage.h"

namespace Corvane {

class GetNicknamesParamsMessage : public NoParamsMessage<UnreadParams::Object> {
public:
    static constexpr const char kCommand[] = "nicknames_params_get";
    static constexpr RequestMembers kRequest = kReads;
};

} // namespace Corvane
