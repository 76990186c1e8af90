// "cip_fieldbus_params_get": reads the CIP fieldbus module's settings. "params", when present, must be an object; its
// members are ignored.
#pragma once

#include "NoParamsMessage.h"

namespace Corvane {

class GetCipFieldbusParamsMessage : public NoParamsMessage<UnreadParams::Object> {
public:
    static constexpr const char kCommand[] = "cip_fieldbus_params_get";
    static constexpr RequestMembers kRequest = kReads;
};

} // namespace Corvane
