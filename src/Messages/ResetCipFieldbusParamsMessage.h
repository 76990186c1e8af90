// "cip_fieldbus_params_reset": writes the CIP fieldbus module's factory settings. Any "params", or none, is accepted
// and ignored.
#pragma once

#include "NoParamsMessage.h"

namespace Corvane {

class ResetCipFieldbusParamsMessage : public NoParamsMessage<UnreadParams::Any> {
public:
    static constexpr const char kCommand[] = "cip_fieldbus_params_reset";
    static constexpr RequestMembers kRequest = writes();
};

} // namespace Corvane
