// "cip_fieldbus_reset_ownership": releases the CIP connection ownership. Any "params", or none, is accepted and
// ignored.
#pragma once

#include "NoParamsMessage.h"

namespace Corvane {

class CipFieldbusResetOwnershipMessage : public NoParamsMessage<UnreadParams::Any> {
public:
    static constexpr const char kCommand[] = "cip_fieldbus_reset_ownership";
    static constexpr RequestMembers kRequest = writes();
};

} // namespace Corvane
